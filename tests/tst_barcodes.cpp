// Barcode symbol tables, encoders and images: the symbol strings and check
// characters of every symbology, the image geometry, bad input and the
// image cache.
#include <QApplication>
#include <QtTest>

#include <memory>

#include "barcode/barcodeencoders.h"
#include "barcode/barcodeimage.h"
#include "barcode/barcoderenderers.h"
#include "barcode/symboltables.h"
#include "settings/translate.h"
#include "testenv.h"

namespace {

using Encoder = int (*)(const char *, char *&, qint64 &);

// Encoders by barcode type (0 = QR has none).
Encoder encoderOf(int type)
{
    // The position in the array is the barcode type, so the order must follow the type numbers.
    // There is no range check: callers pass 1 to 10, as entry 0 is null.
    static const Encoder encoders[] = {nullptr, Codabar, Code128b, Code39, Code93, EAN13,
                                       EAN8, Interleaved2of5, MSI, Postnet, UPCa};
    return encoders[type];
}

// The symbol string of an encoder, or "<status n>" when it fails.
QByteArray encode(int type, const QByteArray &text)
{
    // The encoder allocates the result with new[] and the caller owns it, hence the unique_ptr of
    // an array. On failure nothing has been allocated, so returning early leaks nothing.
    char *out = nullptr;
    qint64 length = -1;
    const int status = encoderOf(type)(text.constData(), out, length);
    if (status != 0)
        return "<status " + QByteArray::number(status) + ">";
    const std::unique_ptr<char[]> owned(out);
    // The length is passed explicitly, because Interleaved 2 of 5 returns module values and its
    // zero bytes would end a C string.
    return QByteArray(out, static_cast<int>(length));
}

// Writes the expected Interleaved 2 of 5 output legibly: "101" becomes the bytes 1, 0, 1, not the
// characters.
QByteArray modules(const char *ones)
{
    QByteArray result;
    for (const char *p = ones; *p; ++p)
        result += *p == '1' ? '\1' : '\0';
    return result;
}

// Reads the pattern up to its module count, but no further than the given number of stored
// modules, so a larger count can't lead past the array. A null entry gives an empty pattern, which
// fails the comparison without a crash.
template <typename Record>
QByteArray patternOf(const Record *entry, int stored)
{
    QByteArray result;
    for (int i = 0; entry && i < qMin<int>(entry->moduleCount, stored); ++i)
        result += entry->modules[i] == 1 ? '1' : '0';
    return result;
}

// Takes all the modules the entry holds, so the length comes from the table: 12 for Code 39, 16
// for the Codabar plus sign. Unlike patternOf it needs an entry that is not null.
QByteArray universalPattern(const symbolUniversal *entry)
{
    QByteArray result;
    for (unsigned char m : entry->modules)
        result += m == 1 ? '1' : '0';
    return result;
}

// The test colour (200, 0, 0) has a grey value of 68 and so counts as dark like black.
bool isDark(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// bottom() and right() of a QRect are still inside it, so the loops include them: a height of 130
// from row 0 covers rows 0 to 129. The area must lie within the image.
int darkIn(const QImage &image, const QRect &area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += isDark(image, x, y) ? 1 : 0;
    return dark;
}

} // namespace

// Tests the encoders on their own, then the tables, then whole images and the cache. The symbol
// tables are built in initTestCase, before any slot looks up a symbol. Each slot ending in _data
// supplies the rows of the slot it is named after.
class TestBarcodes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initializeSymbolMap(); }

    void encoders_data();
    void encoders();
    void emptyTextFails();
    void tables();
    void imageSizes_data();
    void imageSizes();
    void eanGuardsAndColour();
    void codabarAndCode39SkipUnknownCharacters();
    void sizedCanvasMatchesFixedCanvas();
    void badInput_data();
    void badInput();
    void longTextsDrawWhole();
    void cacheGivesIdenticalImages();
    void typeNames();
};

void TestBarcodes::encoders_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("symbols");

    // Code 128 set B: Start B, data (space as 194), check, Stop.
    QTest::newRow("code128 A") << 2 << QByteArray("A") << QByteArray("\xCC" "AB\xCE");
    // 104 for Start B plus 94 for the tilde is 198, and 198 mod 103 = 95, which the encoder writes
    // as byte 240 (F0).
    QTest::newRow("code128 check 95 uses 240") << 2 << QByteArray("~") << QByteArray("\xCC~\xF0\xCE");
    // The space counts 0 and S counts 51 at position 2: 104 + 0 + 102 = 206, and 206 mod 103 = 0.
    // Value 0 is written as 194 (C2), just like the space in the data.
    QTest::newRow("code128 check 0 and space") << 2 << QByteArray(" S") << QByteArray("\xCC\xC2S\xC2\xCE");
    QTest::newRow("code128 UTF-8 bytes pass") << 2 << QByteArray("\xC3\xA9") << QByteArray("\xCC\xC3\xA9<\xCE");
    // Code 39: space as "=", upper-cased, "*" around, foreign bytes kept.
    QTest::newRow("code39") << 3 << QByteArray("a b-1") << QByteArray("*A=B-1*");
    QTest::newRow("code39 keeps #") << 3 << QByteArray("A#B") << QByteArray("*A#B*");
    // Code 93: C and K modulo 47.
    QTest::newRow("code93 TEST93") << 4 << QByteArray("TEST93") << QByteArray("(TEST93+6)");
    // The values of TEST93 weighted from the right give 464, and 464 mod 47 = 41, the plus sign.
    // With that included the second sum is 617, and 617 mod 47 = 6.
    QTest::newRow("code93 lower case") << 4 << QByteArray("test93") << QByteArray("(TEST93+6)");
    QTest::newRow("code93 drops # and !") << 4 << QByteArray("TE#ST!93") << QByteArray("(TEST93+6)");
    // First check: 3 * 1 + 20 * 2 = 43, written as an exclamation mark. Second: 43 * 1 + 3 * 2 +
    // 20 * 3 = 109, and 109 mod 47 = 15, the letter F.
    QTest::newRow("code93 check 43 as !") << 4 << QByteArray("K3") << QByteArray("(K3!F)");
    // With no characters left both sums are 0, so two zeros remain as check characters.
    QTest::newRow("code93 keeps nothing") << 4 << QByteArray("#!") << QByteArray("(00)");
    // Only the first four symbols are fixed here, with the space as an equals sign; the check
    // characters and the end are taken from the encoder's own result.
    QTest::newRow("code93 space") << 4 << QByteArray("A B") << QByteArray("(A=B") + encode(4, "A B").mid(4);
    // Codabar: fixed start A and stop B, letters dropped.
    QTest::newRow("codabar A12+34B") << 1 << QByteArray("A12+34B") << QByteArray("A12+34B");
    QTest::newRow("codabar digits") << 1 << QByteArray("A0123456789B") << QByteArray("A0123456789B");
    // The start C and the stop D of the input are dropped like any letter, and A and B are put in
    // their place.
    QTest::newRow("codabar punctuation") << 1 << QByteArray("C1-2$3:4/5.6D") << QByteArray("A1-2$3:4/5.6B");
    QTest::newRow("codabar keeps nothing") << 1 << QByteArray("xyz") << QByteArray("AB");
    // Interleaved 2 of 5: module values; an odd count gets a leading 0.
    QTest::newRow("i2of5 5") << 7 << QByteArray("5") << modules("1010" "10010110011010" "1101");
    // Only the start pattern 1010 and the stop pattern 1101 are left.
    QTest::newRow("i2of5 keeps nothing") << 7 << QByteArray("abc") << modules("10101101");
    // The hyphen is dropped, leaving the pair 12. The digit 1 sets the bars (wide, narrow, narrow,
    // narrow, wide) and the digit 2 the spaces between them (narrow, wide, narrow, narrow, wide):
    // 11 0 1 00 1 0 1 0 11 00.
    QTest::newRow("i2of5 12") << 7 << QByteArray("1-2") << modules("1010" "11010010101100" "1101");
    // MSI modulo 10, Postnet modulo 10.
    QTest::newRow("msi 1234567") << 8 << QByteArray("1234567") << QByteArray("(12345674)");
    QTest::newRow("msi keeps nothing") << 8 << QByteArray("x") << QByteArray("(0)");
    // 1 + 2 + 3 + 4 + 5 = 15, and 5 more makes the next multiple of ten.
    QTest::newRow("postnet 12345") << 9 << QByteArray("12345") << QByteArray("(123455)");
    QTest::newRow("postnet keeps nothing") << 9 << QByteArray("x") << QByteArray("(0)");
    // EAN-8: 7 digits, else 0005000.
    QTest::newRow("ean8 1234567") << 6 << QByteArray("1234567") << QByteArray("(1234*PQRK(");
    // The eighth digit is replaced by the computed one. With weights 3 and 1 in turn, 1234567 sums
    // to 60, so the check digit is 0, whose right-hand symbol is K, even though the input ends in
    // 9.
    QTest::newRow("ean8 supplied check ignored") << 6 << QByteArray("12345679") << QByteArray("(1234*PQRK(");
    // The 5 stands at a place of weight 1, so the sum is 5 and the check digit is 5, the P at the
    // end.
    QTest::newRow("ean8 too short") << 6 << QByteArray("12") << QByteArray("(0005*KKKP(");
    // EAN-13 and its add-ons.
    QTest::newRow("ean13 12 digits") << 5 << QByteArray("400638133393") << QByteArray("Y(0A63IB*NNNTNL(");
    // Y stands for the first digit 4, which is only printed but chooses the pattern set of each
    // left digit: 006381 becomes 0, A, 6, 3, I, B, with letters for set G. The right half 333931
    // uses K to T for 0 to 9, hence N, N, N, T, N, L.
    QTest::newRow("ean13 published 4006381333931") << 5 << QByteArray("4006381333931") << QByteArray("Y(0A63IB*NNNTNL(");
    QTest::newRow("ean13 wrong check ignored") << 5 << QByteArray("4006381333930") << QByteArray("Y(0A63IB*NNNTNL(");
    // Lengths that fit neither 12 or 13 digits nor these plus an add-on of 2 or 5 give a symbol of
    // zeros. The same goes for 16 and 19 digits below.
    QTest::newRow("ean13 11 digits") << 5 << QByteArray("40063813339") << QByteArray("U(000000*KKKKKK(");
    QTest::newRow("ean13 16 digits") << 5 << QByteArray("4006381333931123") << QByteArray("U(000000*KKKKKK(");
    QTest::newRow("ean13 19 digits") << 5 << QByteArray("4006381333931123456") << QByteArray("U(000000*KKKKKK(");
    QTest::newRow("ean13 keeps nothing") << 5 << QByteArray("abc") << QByteArray("U(000000*KKKKKK(");
    QTest::newRow("ean13 add-on 2 of 14") << 5 << QByteArray("40063813339312") << QByteArray("Y(0A63IB*NNNTNL( +#!$");
    // 15 digits are 13 plus 2, so the supplied check digit is skipped before the add-on 12; with
    // 14 digits the add-on follows the twelfth directly.
    QTest::newRow("ean13 add-on 2 of 15") << 5 << QByteArray("400638133393112") << QByteArray("Y(0A63IB*NNNTNL( +#!$");
    // The remainder of the two-digit add-on divided by 4 chooses the pattern sets: 12 leaves 0 and
    // uses set L twice, 15 leaves 3 and uses set G twice. So the digits have other symbols here
    // than in the rows above.
    QTest::newRow("ean13 add-on 2 GG") << 5 << QByteArray("40063813339315") << QByteArray("Y(0A63IB*NNNTNL( +=!\\");
    // For five digits a weighted sum chooses the sets: 3 * (9 + 0 + 0) + 9 * (0 + 0) = 27, and its
    // last digit 7 means L, G, L, G, L. That is why the zeros alternate between two symbols.
    QTest::newRow("ean13 add-on 5 of 17") << 5 << QByteArray("40063813339390000")
                                          << QByteArray("Y(0A63IB*NNNTNL( +;!z!\"!z!\"");
    // 3 * (5 + 4 + 5) + 9 * (2 + 9) = 141, last digit 1: G, L, G, L, L. The first and the last 5
    // therefore get different symbols.
    QTest::newRow("ean13 add-on 5 of 18") << 5 << QByteArray("400638133393152495")
                                          << QByteArray("Y(0A63IB*NNNTNL( +\\!$![!;!,");
    // UPC-A.
    QTest::newRow("upca 11 digits") << 10 << QByteArray("03600029145") << QByteArray("U(a36000*MTLOPm(W");
    // The outer digits have symbols of their own, here a for the leading 0 and m for the check
    // digit 2. U and W at the ends print the same two digits beside the bars.
    QTest::newRow("upca published 036000291452") << 10 << QByteArray("036000291452") << QByteArray("U(a36000*MTLOPm(W");
    QTest::newRow("upca 15 digits") << 10 << QByteArray("036000291451234") << QByteArray("U(a00000*KKKKKk(U");
    QTest::newRow("upca keeps nothing") << 10 << QByteArray("-") << QByteArray("U(a00000*KKKKKk(U");
    // 13 digits are 11 plus an add-on of 2, and 14 are 12 plus 2. Unlike EAN-13, no space comes
    // before the plus sign.
    QTest::newRow("upca add-on 2 of 13") << 10 << QByteArray("0360002914512") << QByteArray("U(a36000*MTLOPm(W+#!$");
    QTest::newRow("upca add-on 2 of 14") << 10 << QByteArray("03600029145212") << QByteArray("U(a36000*MTLOPm(W+#!$");
    QTest::newRow("upca add-on 5 of 16") << 10 << QByteArray("0360002914590000")
                                         << QByteArray("U(a36000*MTLOPm(W+;!z!\"!z!\"");
}

void TestBarcodes::encoders()
{
    QFETCH(int, type);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, symbols);
    QCOMPARE(encode(type, text), symbols);
}

void TestBarcodes::emptyTextFails()
{
    // Starts at 1 because QR has no encoder. The output pointer begins with a recognisable address
    // that is never freed, so any write to it by a failing encoder shows.
    for (int type = 1; type < kBarcodeTypeCount; ++type) {
        char *out = reinterpret_cast<char *>(this);
        qint64 length = 7;
        QCOMPARE(encoderOf(type)("", out, length), 1);
        QCOMPARE(encoderOf(type)(nullptr, out, length), 1);
        QCOMPARE(out, reinterpret_cast<char *>(this)); // nothing allocated
    }
    // Doubling every second digit from the right and adding the digits of the products gives 5 + 6
    // + 1 + 4 + 6 + 2 + 2 = 26, and 4 more reaches 30.
    QCOMPARE(Calc_MSI_Check_Digit("1234567"), '4');
    // A writable array, not a literal, because str_upr takes a buffer it may change. Only ASCII
    // letters are raised; the byte E9 has to stay as it is.
    char text[] = "ab-Yz\xE9";
    QCOMPARE(QByteArray(str_upr(text)), QByteArray("AB-YZ\xE9"));
}

void TestBarcodes::tables()
{
    initializeSymbolMap(); // rebuilding keeps one entry per character
    // A second build that appended its entries again would double these counts.
    QCOMPARE(symbUPCEANList.size(), 6 + 10 * 8);
    QCOMPARE(symbUNIList.size(), 12);
    QCOMPARE(symbPostNetList.size(), 12);
    QCOMPARE(symbolTo93CodeList.size(), 50);
    QCOMPARE(symbolToCodabarList.size(), 20);
    QCOMPARE(symbolTo39CodeList.size(), 44);

    // If the guard were missing, the pattern comparison would fail and return before the pointer
    // is used in the line after it.
    const symbolToEAN *guard = findSymbol(symbUPCEANList, '(');
    QCOMPARE(patternOf(guard, 7), QByteArray("101"));
    QCOMPARE(int(guard->textValue), 254);
    // The three sets are related: G is R read backwards, so 0100111 and the 1110010 below mirror
    // each other.
    QCOMPARE(patternOf(findSymbol(symbUPCEANList, 'A'), 7), QByteArray("0100111")); // G of 0
    QCOMPARE(patternOf(findSymbol(symbUPCEANList, 'K'), 7), QByteArray("1110010")); // R of 0
    QCOMPARE(int(findSymbol(symbUPCEANList, 'y')->moduleCount), 13);
    QCOMPARE(int(findSymbol(symbUPCEANList, 'y')->textValue), 9);
    QCOMPARE(int(findSymbol(symbUPCEANList, 'k')->textValue), 254);
    QCOMPARE(patternOf(findSymbol(symbUPCEANList, '}'), 7), patternOf(findSymbol(symbUPCEANList, 'J'), 7));
    // Add-on digits have codes of their own with the same bars as the ordinary digit: the
    // semicolon in the add-on strings is a 9 from set L.
    QCOMPARE(patternOf(findSymbol(symbUPCEANList, ';'), 7), patternOf(findSymbol(symbUPCEANList, '9'), 7));

    // Each bit of an MSI digit takes three modules, 100 for 0 and 110 for 1, so 5 = 0101 becomes
    // 100 110 100 110.
    QCOMPARE(patternOf(findSymbol(symbUNIList, '5'), 12), QByteArray("100110100110"));
    QCOMPARE(patternOf(findSymbol(symbUNIList, ')'), 12), QByteArray("1001"));

    // The stop has 13 modules where data characters have 11, so all these lookups allow for 13 and
    // the entry's own count decides.
    QCOMPARE(patternOf(findSymbol(symbolTo128CodeList, 206), 13), QByteArray("1100011101011"));
    QCOMPARE(patternOf(findSymbol(symbolTo128CodeList, 255), 13), QByteArray("11010111000"));
    QCOMPARE(int(findSymbol(symbolTo128CodeList, 255)->textChar), 0);
    QCOMPARE(patternOf(findSymbol(symbolTo128CodeList, 204), 13), QByteArray("11010010000"));
    QCOMPARE(patternOf(findSymbol(symbolTo128CodeList, 251), 13), QByteArray("1100011101011"));
    // The encoder writes a space as 194, so that code must draw the same bars as the real space.
    QCOMPARE(patternOf(findSymbol(symbolTo128CodeList, 194), 13), patternOf(findSymbol(symbolTo128CodeList, ' '), 13));
    // These codes need to stay without an entry. 195 (C3), for instance, is the first UTF-8 byte
    // of é and must not draw anything.
    for (int c = 195; c <= 199; ++c)
        QVERIFY(!findSymbol(symbolTo128CodeList, static_cast<unsigned char>(c)));

    QCOMPARE(patternOf(findSymbol(symbolTo93CodeList, '='), 10), patternOf(findSymbol(symbolTo93CodeList, ' '), 10));
    // The Code 93 stop is the start pattern 101011110 and one more dark module, which makes it 10
    // modules and not 9.
    QCOMPARE(patternOf(findSymbol(symbolTo93CodeList, ')'), 10), QByteArray("1010111101"));
    QCOMPARE(int(findSymbol(symbolTo93CodeList, '!')->textChar), int('$'));

    QCOMPARE(universalPattern(findSymbol(symbolTo39CodeList, '0')), QByteArray("101001101101"));
    QCOMPARE(int(findSymbol(symbolTo39CodeList, '*')->textChar), int(' '));
    QVERIFY(!findSymbol(symbolTo39CodeList, '#'));
    // The Codabar patterns use bars of 1 or 3 modules and spaces of 2 or 4: the plus sign reads 1
    // 00 111 00 111 00 111, and B begins with 1 0000 1.
    QCOMPARE(universalPattern(findSymbol(symbolToCodabarList, '+')), QByteArray("1001110011100111"));
    QCOMPARE(universalPattern(findSymbol(symbolToCodabarList, 'B')), QByteArray("1000010000100111"));
    QCOMPARE(universalPattern(findSymbol(symbolToCodabarList, 'C')), QByteArray("1001000010000111"));
    QVERIFY(!findSymbol(symbolToCodabarList, 'a'));
}

void TestBarcodes::imageSizes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");

    // Table renderers: 2 pixels per module plus 5, 150 high.
    QTest::newRow("code128 A: 46 modules") << 2 << "A" << QSize(97, 150);
    // The encoder adds an asterisk on each side, which makes four characters. Each takes 12
    // modules of 2 pixels and a gap of 4 pixels, together 28.
    QTest::newRow("code39 AB: 4 characters and gaps") << 3 << "AB" << QSize(4 * 28 + 5, 150);
    // The # is in the encoder's symbol string but has no pattern, so it must not take up any
    // width.
    QTest::newRow("code39 A#B as wide as AB") << 3 << "A#B" << QSize(4 * 28 + 5, 150);
    // The start, six characters and two check characters have 9 modules each, the stop has 10: 81
    // + 10 = 91 modules, or 187 pixels.
    QTest::newRow("code93 TEST93") << 4 << "TEST93" << QSize(2 * (9 * 9 + 10) + 5, 150);
    // Nothing of the text is kept, so only A and B are drawn, each with 16 modules (32 pixels) and
    // a gap of 4 pixels.
    QTest::newRow("codabar AB") << 1 << "x" << QSize(2 * 32 + 8 + 5, 150);
    // In order: the printed first digit, start guard, six digits of 7 modules, middle guard, six
    // digits and end guard, 108 modules in all.
    QTest::newRow("ean13") << 5 << "400638133393" << QSize(2 * (13 + 3 + 42 + 5 + 42 + 3) + 5, 150);
    QTest::newRow("ean8") << 6 << "1234567" << QSize(2 * 67 + 5, 150);
    QTest::newRow("upca") << 10 << "03600029145" << QSize(2 * (13 + 95 + 13) + 5, 150);
    // The digit and its check digit take 12 modules each, between a start of 3 and a stop of 4.
    QTest::newRow("msi 1") << 8 << "1" << QSize(2 * (3 + 24 + 4) + 5, 150);
    // Start and stop of 4 modules each and one pair of 14 make 22 modules, so 44 pixels, with 2
    // more at the right edge.
    QTest::newRow("i2of5 5") << 7 << "5" << QSize(46, 80);
    // Five digits and the check digit have 5 bars each, with one frame bar at either end: 6 * 5 +
    // 2 = 32.
    QTest::newRow("postnet 12345: 32 bars") << 9 << "12345" << QSize(32 * 6, 20);
    QTest::newRow("qr version 1") << 0 << "A" << QSize(210, 210);
    // Version 10 has 17 + 4 * 10 = 57 modules on a side, at 10 pixels each.
    QTest::newRow("qr version 10") << 0 << QString(250, 'x') << QSize(570, 570);
}

void TestBarcodes::imageSizes()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QSize, size);
    const QImage image = renderBarcodeImage(text, type, Qt::black);
    QCOMPARE(image.size(), size);
}

void TestBarcodes::eanGuardsAndColour()
{
    const QImage image = renderBarcodeImage("400638133393", 5, QColor(200, 0, 0));
    // The start guard follows the 26 pixels of the printed first digit and
    // reaches row 140; the first data bar stops at row 130.
    QVERIFY(!isDark(image, 25, 0));
    QCOMPARE(image.pixel(26, 0), QColor(200, 0, 0).rgba());
    QCOMPARE(image.pixel(26, 140), QColor(200, 0, 0).rgba());
    QCOMPARE(image.pixel(27, 140), QColor(200, 0, 0).rgba());
    QCOMPARE(image.pixel(26, 141), qRgb(255, 255, 255));
    // First data digit 0 in L (0001101): its first dark module is the fourth.
    QCOMPARE(image.pixel(32 + 6, 130), QColor(200, 0, 0).rgba());
    // The data starts at 26 + 3 * 2 = 32, so the fourth module of 0001101 begins at 32 + 3 * 2 =
    // 38 and the third, still light, at 36.
    QCOMPARE(image.pixel(32 + 6, 0), QColor(200, 0, 0).rgba());
    QCOMPARE(image.pixel(32 + 4, 0), qRgb(255, 255, 255));
    // The first digit 4 is printed left of the start guard.
    bool textLeft = false;
    // Rows from 131 on lie below the data bars, and the columns left of 26 belong to no bar, so
    // anything dark here can only be the printed digit.
    for (int y = 131; y < 150; ++y)
        for (int x = 0; x < 26; ++x)
            textLeft = textLeft || isDark(image, x, y);
    QVERIFY(textLeft);

    const QImage postnet = renderBarcodeImage("1", 9, Qt::black); // "(" "1" "9" ")": 1 + 5 + 5 + 1 bars
    QCOMPARE(postnet.size(), QSize(72, 20));
    // Of each 6 pixels only the third and fourth are dark; pixels 1 and 4 check both edges of the
    // first bar.
    QVERIFY(isDark(postnet, 2, 0) && isDark(postnet, 3, 19) && !isDark(postnet, 4, 10) && !isDark(postnet, 1, 10));
    QVERIFY(!isDark(postnet, 8, 9) && isDark(postnet, 8, 10)); // half bar of digit 1 ("00011")

    const QImage i25 = renderBarcodeImage("5", 7, Qt::black);
    // Bars cover rows 0 to 60, with the text below. Columns 44 and 45 are the free 2 pixels at the
    // right end.
    QVERIFY(isDark(i25, 0, 60) && !isDark(i25, 0, 61));
    QVERIFY(!isDark(i25, 44, 0) && !isDark(i25, 45, 0));
}

void TestBarcodes::codabarAndCode39SkipUnknownCharacters()
{
    // Comparing whole images shows that a skipped character leaves neither bars nor a gap behind.
    QCOMPARE(renderBarcodeImage("A#B", 3, Qt::black), renderBarcodeImage("AB", 3, Qt::black));
    QCOMPARE(renderBarcodeImage("12ab", 1, Qt::black), renderBarcodeImage("12", 1, Qt::black));
    // UTF-8 bytes have no Code 39 pattern; in Code 128 they count in the
    // check value but draw nothing: start, check and stop remain.
    QCOMPARE(renderBarcodeImage(QString::fromUtf8("é1"), 3, Qt::black), renderBarcodeImage("1", 3, Qt::black));
    QCOMPARE(renderBarcodeImage(QString::fromUtf8("é"), 2, Qt::black).width(), 2 * (11 + 11 + 13) + 5);
}

void TestBarcodes::sizedCanvasMatchesFixedCanvas()
{
    // Between them these cases cover the types drawn from the symbol tables, including add-ons and
    // a character without a pattern.
    const QList<QPair<int, QByteArray>> cases = {
        {1, "A12+34B"}, {2, "Hello, World 128!"}, {3, "CODE 39*X"}, {4, "TEST93"},
        {5, "40063813339390000"}, {6, "1234567"}, {8, "1234567"}, {10, "0360002914512"}};
    for (const auto &c : cases) {
        const QByteArray symbols = encode(c.first, c.second);
        // The same symbols are drawn on a canvas of fixed width. Equality includes the image size,
        // so a computed width that cuts off or adds even one pixel column fails.
        const QImage fixed = renderTableBarcodeOnCanvas(c.first, symbols.constData(), symbols.size(), 5000,
                                                        QColor(0, 0, 160));
        QCOMPARE(renderBarcodeImage(QString::fromLatin1(c.second), c.first, QColor(0, 0, 160)), fixed);
    }
}

void TestBarcodes::badInput_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("drawn");

    for (int type = 0; type < kBarcodeTypeCount; ++type) {
        QTest::addRow("empty, type %d", type) << type << QString() << false;
        QTest::addRow("non-ASCII, type %d", type) << type << QString::fromUtf8("é€漢 1") << true;
        // The encoders take a C string, so a leading NUL makes the text look empty although the
        // QString holds three characters.
        QTest::addRow("NUL first, type %d", type) << type << QString(QChar(0)) + "12" << false;
        // Types that keep none of these characters still draw their symbol for no data, such as AB
        // for Codabar or a single 0 for MSI.
        QTest::addRow("controls, type %d", type) << type << QString("\x01\x02\x03\x04\x7f") << true;
    }
    QTest::newRow("type -1") << -1 << "123" << false;
    QTest::newRow("type 11") << 11 << "123" << false;
    QTest::newRow("qr beyond version 40") << 0 << QString(3000, 'x') << false;
    // 2953 bytes is the most that version 40 holds at level L.
    QTest::newRow("qr at version 40") << 0 << QString(2953, 'x') << true;
}

void TestBarcodes::badInput()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(bool, drawn);
    const QImage image = drawBarcodeImage(text, type, Qt::green);
    QCOMPARE(!image.isNull(), drawn);
}

void TestBarcodes::longTextsDrawWhole()
{
    const QString text = QString("0123456789").repeated(1000);
    for (int type = 0; type < kBarcodeTypeCount; ++type) {
        const QImage image = renderBarcodeImage(text, type, Qt::black);
        QCOMPARE(image.isNull(), type == 0); // 10,000 digits are beyond QR version 40 at level L
    }
    // Code 128: Start, 10,000 data, check (11 modules each) and Stop (13):
    // far beyond the old 5000-pixel canvas, drawn up to the stop's last bar.
    const QImage code128 = renderBarcodeImage(QString(10000, 'A'), 2, Qt::black);
    QCOMPARE(code128.width(), 2 * (11 * 10002 + 13) + 5);
    // The 5 free pixels come last, so the stop's closing bar of two modules lies at width - 9 to
    // width - 6. Before it come a space of one module and a bar of one module, at width - 12 and
    // width - 13.
    QVERIFY(isDark(code128, code128.width() - 6, 0) && isDark(code128, code128.width() - 7, 0));
    QVERIFY(!isDark(code128, code128.width() - 10, 0)); // the stop ends 11 0 11
    QVERIFY(isDark(code128, code128.width() - 12, 0));
    // An A is 10100011000, four dark modules in 11. As the character repeats every 22 pixels, a
    // window of that width holds 8 dark columns wherever it starts.
    for (int x : {1000, 40000, 100000, 200000}) // every stretch has its bars and its text
        QCOMPARE(darkIn(code128, QRect(x, 0, 22, 130)), 8 * 130);
    QVERIFY(darkIn(code128, QRect(200000, 131, 2000, 19)) > 200);
    const QImage postnet = renderBarcodeImage(text, 9, Qt::black);
    // 10,000 digits and the check digit with 5 bars each, and the two frame bars. The last bar
    // begins at pixel 2 of its 6, hence width - 4 below.
    QCOMPARE(postnet.width(), (2 + 5 * 10001) * 6);
    QVERIFY(isDark(postnet, postnet.width() - 4, 0));
    const QImage i25 = renderBarcodeImage(text, 7, Qt::black);
    // 10,000 digits are 5,000 pairs of 14 modules; the 8 are start and stop, and the last 2 pixels
    // stay free.
    QCOMPARE(i25.width(), 2 * (8 + 5000 * 14) + 2);
    QVERIFY(isDark(i25, i25.width() - 4, 0));
    for (int x : {20000, 70000, 117000}) // the long text of digits below
        QVERIFY(darkIn(i25, QRect(x, 61, 2000, 19)) > 200);
    // EAN texts of a wrong length draw the fixed digits.
    QCOMPARE(renderBarcodeImage(text, 5, Qt::black), renderBarcodeImage("0", 5, Qt::black));
    // EAN-8 does not fall back for long input: it takes the first seven digits, here 0123456,
    // while EAN-13 accepts only certain lengths.
    QCOMPARE(renderBarcodeImage(text, 6, Qt::black), renderBarcodeImage("0123456", 6, Qt::black));
}

void TestBarcodes::cacheGivesIdenticalImages()
{
    // Starting from an empty cache makes the first drawing of each type a real rendering.
    clearBarcodeImageCache();
    for (int type = 0; type < kBarcodeTypeCount; ++type) {
        const QString text = type == 1 ? "A12+34B" : "0360002914512";
        const QImage first = drawBarcodeImage(text, type, Qt::darkBlue);
        QVERIFY(!first.isNull());
        QCOMPARE(first, renderBarcodeImage(text, type, Qt::darkBlue));
        const QImage again = drawBarcodeImage(text, type, Qt::darkBlue);
        // Copies of a QImage share their data and have the same cache key, while a new rendering
        // gets a new key even if its pixels are equal.
        QCOMPARE(again.cacheKey(), first.cacheKey()); // a hit hands out the kept image
        const QImage otherColour = drawBarcodeImage(text, type, Qt::darkRed);
        QVERIFY(otherColour.cacheKey() != first.cacheKey());
        QVERIFY(otherColour != first);
        QCOMPARE(otherColour, renderBarcodeImage(text, type, Qt::darkRed));
        const QImage otherText = drawBarcodeImage(text + "9", type, Qt::darkBlue);
        // Only the keys must differ here, not the pixels: EAN-8 ignores digits after the seventh,
        // so the added 9 doesn't change its image, yet it is a separate entry.
        QVERIFY(otherText.cacheKey() != first.cacheKey());
        QCOMPARE(otherText, renderBarcodeImage(text + "9", type, Qt::darkBlue));
    }
    // Both functions share one entry, so a QR image drawn through either is found by the other.
    QCOMPARE(qrCodeImage("A", Qt::black).cacheKey(), drawBarcodeImage("A", 0, Qt::black).cacheKey());
    clearBarcodeImageCache();
    const QImage before = drawBarcodeImage("A", 0, Qt::black);
    clearBarcodeImageCache();
    // The old image is still held in a variable, so a matching key could only mean that the cache
    // had kept it.
    QVERIFY(drawBarcodeImage("A", 0, Qt::black).cacheKey() != before.cacheKey());
}

void TestBarcodes::typeNames()
{
    const QStringList names = barcodeTypeNames();
    QCOMPARE(names.size(), kBarcodeTypeCount);
    QCOMPARE(names.first(), QString("QR Code"));
    QCOMPARE(names.at(7), QString("Interleaved 2 of 5"));
    QCOMPARE(names.last(), QString("UPC"));

    // Through the language table as shipped: each name is its translation.
    CTranslate table;
    // The active table is global, so the previous one is remembered and put back.
    CTranslate *previous = CTranslate::active();
    CTranslate::setActive(&table);
    table.setLang(pkTestDataFolder() + "languages/deutsch.lng");
    QVERIFY(!table.entries.isEmpty());
    // Adds a translation that differs from the English name, so the test can't pass merely because
    // names are returned untranslated.
    table.entries.append(CTranslate::stext{"Postnet", "Postnet (US)"});
    const QStringList translated = barcodeTypeNames();
    QStringList expected;
    // The expected names have to be looked up while the table is still active.
    for (const QString &name : names)
        expected << CTranslate::t(name);
    // Put back before the comparisons, which return on failure; the table is a local variable and
    // must not stay active after the function ends.
    CTranslate::setActive(previous);
    QCOMPARE(translated.at(9), QString("Postnet (US)"));
    QCOMPARE(translated, expected);
}

PK_TEST_MAIN(TestBarcodes)
#include "tst_barcodes.moc"
