// Barcode and QR images checked by independent tools: zbarimg decodes every
// readable symbology, zint's module dumps check the bar patterns, and
// qrencode's matrix checks the orientation of the QR image.
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "barcode/barcodeimage.h"
#include "testenv.h"
#include "zbarread.h"

namespace {

// Returns what the program writes to standard output. A program that can't be started or doesn't
// finish in time yields a marker text instead, so the caller's comparison fails and shows the
// reason. The exit code and the error output are not looked at.
QByteArray run(const QString &program, const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(kPkEventCeilingMs))
        return "<not started>";
    process.write(input);
    // Closing the channel tells the child that its input has ended. qrencode reads its text from
    // there and would otherwise wait for more until the time limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(pkWorkCeilingMs()))
        return "<timeout>";
    return process.readAllStandardOutput();
}

// A white border of the given width around the image (the quiet zone).
QImage padded(const QImage &image, int border)
{
    // The border is in pixels and is added on both sides: a border of 20 turns an image of 97 x
    // 150 into 137 x 190.
    QImage result(image.width() + 2 * border, image.height() + 2 * border, QImage::Format_RGB32);
    result.fill(Qt::white);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            result.setPixel(x + border, y + border, image.pixel(x, y));
    return result;
}

// Coloured bars count as dark too if their grey value is below the middle: black gives 0, white
// 255.
bool isDark(QRgb pixel)
{
    return qGray(pixel) < 128;
}

// The module row of a linear image: every second pixel of the top row, as
// '1' and '0', without the light modules at both ends.
QByteArray moduleRow(const QImage &image, int row = 0)
{
    // Linear images use 2 pixels per module, so one sample per pair is enough; an odd last pixel
    // is left out. The 26 pixels of the printed digit before an EAN-13 symbol are an even number,
    // so the samples stay on the module grid.
    QByteArray modules;
    for (int x = 0; x + 1 < image.width(); x += 2)
        modules += isDark(image.pixel(x, row)) ? '1' : '0';
    // Trimming makes rows comparable whatever margins the two programs leave. A row without a dark
    // module gives an empty array, because indexOf returns -1.
    const int first = modules.indexOf('1');
    const int last = modules.lastIndexOf('1');
    return first < 0 ? QByteArray() : modules.mid(first, last - first + 1);
}

// zint --dump rows as bits, without the light modules at both ends.
QList<QByteArray> zintRows(const QStringList &args)
{
    // The dump is hexadecimal, one digit for four modules. Characters that are no hex digits, such
    // as separators, are skipped. Filling up the last digit can add light modules on the right,
    // which the trimming takes off again.
    QList<QByteArray> rows;
    const QByteArray out = run("zint", QStringList{"--dump"} + args);
    for (const QByteArray &line : out.split('\n')) {
        // The newline at the end of the output leaves an empty last part. Skipping it keeps the
        // number of rows equal to the number of dumped lines, which callers check.
        if (line.trimmed().isEmpty())
            continue;
        QByteArray bits;
        for (char c : line) {
            bool ok = false;
            const int nibble = QByteArray(1, c).toInt(&ok, 16);
            if (!ok)
                continue;
            // The highest bit is the leftmost module: A becomes 1010, and 3 becomes 0011.
            for (int b = 3; b >= 0; --b)
                bits += (nibble >> b) & 1 ? '1' : '0';
        }
        const int first = bits.indexOf('1');
        const int last = bits.lastIndexOf('1');
        rows << (first < 0 ? QByteArray() : bits.mid(first, last - first + 1));
    }
    return rows;
}

// Runs of equal modules as N(arrow) or W(ide), leaving out every gapEvery-th
// run (the gap between characters). A run is wide when it is longer than the
// narrowest run of its colour.
QByteArray narrowWide(const QByteArray &modules, int gapEvery)
{
    // First the row is turned into runs of colour and length: 1011001 becomes 1x1, 1x0, 2x1, 2x0,
    // 1x1. With narrow runs of 1 for both colours that reads NNWWN.
    QList<QPair<char, int>> runs;
    for (char m : modules) {
        if (!runs.isEmpty() && runs.last().first == m)
            ++runs.last().second;
        else
            runs.append({m, 1});
    }
    // Bars and spaces have separate references, because a symbology may draw its narrow space
    // wider than its narrow bar. The gaps stay out of the search, or a gap narrower than the
    // spaces inside a character would make all of those look wide.
    int narrowBar = INT_MAX;
    int narrowSpace = INT_MAX;
    for (int i = 0; i < runs.size(); ++i) {
        if ((i + 1) % gapEvery == 0)
            continue;
        int &narrow = runs.at(i).first == '1' ? narrowBar : narrowSpace;
        narrow = qMin(narrow, runs.at(i).second);
    }
    QByteArray result;
    for (int i = 0; i < runs.size(); ++i) {
        if ((i + 1) % gapEvery == 0)
            continue;
        const int narrow = runs.at(i).first == '1' ? narrowBar : narrowSpace;
        result += runs.at(i).second > narrow ? 'W' : 'N';
    }
    return result;
}

} // namespace

// Compares the images of renderBarcodeImage with the output of other programs. A slot ending in
// _data supplies the rows for the slot of the same name; the type column is the barcode type
// number given to the renderer. If initTestCase fails, Qt Test runs none of the other slots.
class TestBarcodeDecode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void zbarReadsWhatWasDrawn_data();
    void zbarReadsWhatWasDrawn();
    void modulesMatchZint_data();
    void modulesMatchZint();
    void narrowWideMatchesZint_data();
    void narrowWideMatchesZint();
    void postnetMatchesZint();
    void qrMatrixMatchesQrencode_data();
    void qrMatrixMatchesQrencode();
    void twoColoursFromTwoThreads_data();
    void twoColoursFromTwoThreads();

private:
    // Holds the PNG files handed to zbar; the folder is removed together with the test object.
    QTemporaryDir m_dir;
};

void TestBarcodeDecode::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Checked once up front, so a missing tool is reported by name and not as a puzzling mismatch
    // in every row.
    for (const char *tool : {"zbarimg", "zint", "qrencode"})
        QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(),
                 qPrintable(QString("%1 is missing: install the packages of packages.txt").arg(tool)));
}

void TestBarcodeDecode::zbarReadsWhatWasDrawn_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");

    // Each text must be exactly what the reader gives back, not merely something the encoder
    // accepts. So EAN and UPC rows carry their check digit, and Codabar rows start with A and end
    // with B, the letters that the encoder puts there.
    QTest::newRow("qr short") << 0 << "Hello, QR";
    QTest::newRow("qr UTF-8") << 0 << QString::fromUtf8("Grüße, 漢字 – ok");
    QTest::newRow("qr version 10") << 0 << QString("0123456789abcdefghijklmnopqrstuvwxyz").repeated(7);
    QTest::newRow("codabar A12+34B") << 1 << "A12+34B";
    QTest::newRow("codabar A0123456789B") << 1 << "A0123456789B";
    QTest::newRow("codabar punctuation") << 1 << "A1-2$3:4/5.6B";
    QTest::newRow("code128 text") << 2 << "Hello, World! 128";
    // The check value is (104 + 94) mod 103 = 95, with 104 for Start B and 94 for the tilde. It
    // lies above the values that printable characters cover.
    QTest::newRow("code128 check 95+") << 2 << "~";
    QTest::newRow("code128 symbols") << 2 << "a{|}~`^_ [\\]@?";
    QTest::newRow("code39") << 3 << "CODE-39 $/+%.";
    QTest::newRow("code39 digits") << 3 << "0123456789";
    QTest::newRow("code93") << 4 << "TEST93";
    QTest::newRow("code93 all") << 4 << "CODE 93-$/+%.XYZ";
    // K counts 20 and 3 counts 3, so the first check value is 3 * 1 + 20 * 2 = 43, which has no
    // ordinary character.
    QTest::newRow("code93 check 43") << 4 << "K3";
    QTest::newRow("ean13") << 5 << "4006381333931";
    QTest::newRow("ean13 isbn") << 5 << "9780201379624";
    QTest::newRow("ean13 +2") << 5 << "400638133393112";
    QTest::newRow("ean13 +5") << 5 << "400638133393152495";
    QTest::newRow("ean8") << 6 << "12345670";
    QTest::newRow("ean8 5") << 6 << "00050005";
    QTest::newRow("i2of5") << 7 << "12345678";
    QTest::newRow("i2of5 2") << 7 << "05";
    QTest::newRow("upca") << 10 << "036000291452";
    QTest::newRow("upca +2") << 10 << "03600029145212";
    QTest::newRow("upca +5") << 10 << "03600029145290000";
}

void TestBarcodeDecode::zbarReadsWhatWasDrawn()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    const QImage image = renderBarcodeImage(text, type, Qt::black);
    QVERIFY(!image.isNull());
    // Pixels per module. The quiet zone of ten modules below is then 100 pixels for QR and 20 for
    // the linear types.
    const int module = type == 0 ? 10 : 2;
    const QString file = m_dir.filePath(QString("%1.png").arg(QTest::currentDataTag()).replace(' ', '_'));
    QVERIFY(padded(image, 10 * module).save(file));
    // The add-on symbologies are switched on explicitly, and UPC-A too, so that it is reported
    // with its own 12 digits. The minimum length is lowered for the row with the two digits 05.
    const QByteArray out = run("zbarimg", {"--raw", "-q", "-Sean2.enable", "-Sean5.enable", "-Supca.enable",
                                           "-Si25.min-length=2", file});
    // zbar reports an EAN/UPC add-on as a symbol of its own: the main
    // symbol followed by the add-on gives the text back.
    QStringList symbols = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    // Longest first puts the main symbol of 12 or 13 digits before its add-on of 2 or 5, in
    // whatever order zbar lists them.
    std::sort(symbols.begin(), symbols.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    // From 14 digits on, an EAN-13 or UPC-A text includes an add-on: 400638133393112 must come
    // back as 4006381333931 and 12. The test on the type keeps long QR and Code 128 texts at one
    // symbol.
    QVERIFY2(symbols.size() == (text.size() >= 14 && type >= 5 ? 2 : 1), out.constData());
    QCOMPARE(symbols.join(QString()), text);
}

void TestBarcodeDecode::modulesMatchZint_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("zintArgs");

    // zint computes the check digit itself, so it gets the 12 digits without it. Where our encoder
    // changes its input, zint gets the result: zeros for "x", 0005000 for the short EAN-8 and
    // upper case for Code 93.
    QTest::newRow("ean13") << 5 << "400638133393" << QStringList{"-b", "13", "-d", "400638133393"};
    QTest::newRow("ean13 zeros") << 5 << "x" << QStringList{"-b", "13", "-d", "000000000000"};
    // The light modules between the main symbol and the add-on are part of the compared row, so
    // zint is told to leave the same gap of 7 modules.
    QTest::newRow("ean13 +2") << 5 << "40063813339312"
                              << QStringList{"-b", "13", "--addongap=7", "-d", "400638133393+12"};
    QTest::newRow("ean13 +5") << 5 << "400638133393152495"
                              << QStringList{"-b", "13", "--addongap=7", "-d", "400638133393+52495"};
    QTest::newRow("ean8") << 6 << "1234567" << QStringList{"-b", "13", "-d", "1234567"};
    QTest::newRow("ean8 short") << 6 << "12" << QStringList{"-b", "13", "-d", "0005000"};
    QTest::newRow("upca") << 10 << "03600029145" << QStringList{"-b", "34", "-d", "03600029145"};
    QTest::newRow("code93") << 4 << "TEST93" << QStringList{"-b", "25", "-d", "TEST93"};
    QTest::newRow("code93 mixed") << 4 << "Code 93-$/+%." << QStringList{"-b", "25", "-d", "CODE 93-$/+%."};
    QTest::newRow("code128") << 2 << "Hello, World! 128" << QStringList{"-b", "60", "-d", "Hello, World! 128"};
    QTest::newRow("code128 check 95+") << 2 << "~" << QStringList{"-b", "60", "-d", "~"};
    QTest::newRow("msi") << 8 << "1234567" << QStringList{"-b", "47", "--vers=1", "-d", "1234567"};
    QTest::newRow("msi all digits") << 8 << "9876543210" << QStringList{"-b", "47", "--vers=1", "-d", "9876543210"};
}

void TestBarcodeDecode::modulesMatchZint()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QStringList, zintArgs);
    const QList<QByteArray> rows = zintRows(zintArgs);
    // A linear symbol without add-on bars of another height is one line in the dump; an error text
    // or a failed start must not pass as a row.
    QCOMPARE(rows.size(), 1);
    // Both sides hold one character per module, so this compares the exact width of each bar and
    // space, not just their order.
    QCOMPARE(moduleRow(renderBarcodeImage(text, type, Qt::black)), rows.first());
}

void TestBarcodeDecode::narrowWideMatchesZint_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("zintArgs");
    QTest::addColumn<int>("gapEvery");

    // The gap number follows from the symbology: a Codabar character has 4 bars and 3 spaces, so
    // every 8th run is a gap; a Code 39 character has 5 bars and 4 spaces, so every 10th is. Our
    // encoder adds the Codabar letters A and B, while zint wants them in its data.
    QTest::newRow("codabar digits") << 1 << "0123456789" << QStringList{"-b", "18", "-d", "A0123456789B"} << 8;
    QTest::newRow("codabar signs") << 1 << "-$:/.+" << QStringList{"-b", "18", "-d", "A-$:/.+B"} << 8;
    QTest::newRow("code39 letters") << 3 << "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                    << QStringList{"-b", "8", "-d", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"} << 10;
    QTest::newRow("code39 digits signs") << 3 << "0123456789 -.$/+%"
                                         << QStringList{"-b", "8", "-d", "0123456789 -.$/+%"} << 10;
}

void TestBarcodeDecode::narrowWideMatchesZint()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QStringList, zintArgs);
    QFETCH(int, gapEvery);
    const QList<QByteArray> rows = zintRows(zintArgs);
    QCOMPARE(rows.size(), 1);
    // Only narrow or wide is compared, because the two programs may draw wide elements and gaps in
    // different proportions.
    const QByteArray ours = narrowWide(moduleRow(renderBarcodeImage(text, type, Qt::black)), gapEvery);
    // Without this, two empty results would count as a match.
    QVERIFY(!ours.isEmpty());
    QCOMPARE(ours, narrowWide(rows.first(), gapEvery));
}

void TestBarcodeDecode::postnetMatchesZint()
{
    for (const QString &digits : {QString("12345"), QString("0123456789"), QString("9")}) {
        const QList<QByteArray> rows = zintRows({"-b", "40", "-d", digits});
        QVERIFY(!rows.isEmpty());
        // zint: one module per bar and one per space; its first row holds the
        // tall bars. Ours: 6 pixels per bar, full bars reach row 0.
        QByteArray zintBars;
        // Every second module is a space, so only even positions are bars: 1010001 gives the bars
        // 1101.
        for (int i = 0; i < rows.first().size(); i += 2)
            zintBars += rows.first().at(i);
        const QImage image = renderBarcodeImage(digits, 9, Qt::black);
        QByteArray ourBars;
        // Bars repeat every 6 pixels and start at pixel 2 of each step. A bar that is dark at row
        // 0 is a tall one, a short one is light there.
        for (int x = 2; x < image.width(); x += 6) {
            QVERIFY(isDark(image.pixel(x, 19))); // every bar reaches the bottom
            ourBars += isDark(image.pixel(x, 0)) ? '1' : '0';
        }
        while (zintBars.size() < ourBars.size())
            zintBars += '0'; // zint's row ends at its last tall bar
        QCOMPARE(ourBars, zintBars);
    }
}

void TestBarcodeDecode::qrMatrixMatchesQrencode_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("one letter") << "A";
    QTest::newRow("asymmetric") << "https://127.0.0.1/item?id=42";
    QTest::newRow("UTF-8") << QString::fromUtf8("Grüße 漢字");
    QTest::newRow("version 10") << QString("x").repeated(250);
}

void TestBarcodeDecode::qrMatrixMatchesQrencode()
{
    QFETCH(QString, text);
    const QImage image = renderBarcodeImage(text, 0, Qt::black);
    QVERIFY(!image.isNull());
    // Level L and no margin, to have the same matrix as the image. The text goes in as UTF-8 bytes
    // through standard input, so no command line encoding can change it.
    const QByteArray ascii = run("qrencode", {"-l", "L", "-t", "ASCII", "-m", "0", "-o", "-"}, text.toUtf8());
    QList<QByteArray> lines = ascii.split('\n');
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // One line per row of modules, so the number of lines is also the side of the square; each
    // module is 10 pixels wide in the image.
    const int n = lines.size();
    QCOMPARE(image.size(), QSize(10 * n, 10 * n));
    for (int y = 0; y < n; ++y) {
        QByteArray expected = lines.at(y);
        QByteArray ours;
        // qrencode prints a module as two characters, so ours does too. Sampling at offset 5 takes
        // a pixel from the middle of the module. A mirrored or turned image would fail here, even
        // though a reader might accept it.
        for (int x = 0; x < n; ++x)
            ours += isDark(image.pixel(10 * x + 5, 10 * y + 5)) ? "##" : "  ";
        // Filling up to 2 * n characters makes up for light modules missing at the end of a line.
        QCOMPARE(ours, expected.leftJustified(2 * n, ' '));
    }
}

void TestBarcodeDecode::twoColoursFromTwoThreads_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    // The texts are ones that zbar returns unchanged, since the test ends by reading the images
    // back; the EAN-13 row therefore has its check digit.
    QTest::newRow("qr") << 0 << "Hello, QR";
    QTest::newRow("code128") << 2 << "Hello, World! 128";
    QTest::newRow("code39") << 3 << "CODE-39";
    QTest::newRow("ean13") << 5 << "4006381333931";
    QTest::newRow("i2of5") << 7 << "12345678";
}

// Two threads render the same symbol at once, each in its own colour: each
// gets exactly what the colour gives alone, and zbar reads both.
void TestBarcodeDecode::twoColoursFromTwoThreads()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    const QVector<QColor> colours = {QColor(200, 0, 0), QColor(0, 0, 160)};
    const int rounds = 20;
    // Made at full size before the threads start. Each thread appends only to its own element, so
    // no lock is needed.
    std::vector<QVector<QImage>> drawn(colours.size());
    std::atomic<int> ready(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < colours.size(); ++t) {
        // The index is captured by value because the loop goes on changing it. The rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            ++ready;
            // Neither thread draws before both are running; otherwise the first could be done with
            // its rounds before the second begins.
            while (ready.load() < colours.size())
                std::this_thread::yield();
            for (int r = 0; r < rounds; ++r)
                drawn[t].append(renderBarcodeImage(text, type, colours.at(t)));
        });
    }
    // The threads are joined before the first check. A failing check returns from the function,
    // and destroying a thread that is still joinable would end the program.
    for (std::thread &thread : threads)
        thread.join();

    for (int t = 0; t < colours.size(); ++t) {
        const QImage alone = renderBarcodeImage(text, type, colours.at(t));
        QVERIFY(!alone.isNull());
        QCOMPARE(drawn[t].size(), rounds);
        for (const QImage &image : drawn[t])
            QCOMPARE(image, alone);
        // The bars are in the colour itself, the rest white or a blend of
        // the colour and white (the text's edges): nothing of the other.
        bool colourSeen = false;
        // Both sides are compared without the alpha byte, so only red, green and blue matter.
        const QRgb own = colours.at(t).rgb();
        for (int y = 0; y < alone.height(); ++y) {
            for (int x = 0; x < alone.width(); ++x) {
                const QRgb pixel = alone.pixel(x, y);
                colourSeen = colourSeen || (pixel & 0xFFFFFF) == (own & 0xFFFFFF);
                // Blending (200, 0, 0) with white raises green and blue by the same amount, so
                // they stay equal; for (0, 0, 160) the same holds for red and green. A pixel with
                // some of the other thread's colour breaks the equality.
                if (t == 0)
                    QVERIFY2(qGreen(pixel) == qBlue(pixel), qPrintable(QString("%1,%2").arg(x).arg(y)));
                else
                    QVERIFY2(qRed(pixel) == qGreen(pixel), qPrintable(QString("%1,%2").arg(x).arg(y)));
            }
        }
        // An entirely white image would pass all the pixel checks above, so the colour itself must
        // have been found.
        QVERIFY(colourSeen);
        const int module = type == 0 ? 10 : 2;
        QCOMPARE(QString::fromUtf8(pkZbarRead(padded(drawn[t].last(), 10 * module), m_dir.path())), text);
    }
}

PK_TEST_MAIN(TestBarcodeDecode)
#include "tst_barcodedecode.moc"
