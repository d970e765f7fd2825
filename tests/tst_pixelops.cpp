// Pixel operations of the picture adjustment: integer HSV conversions, the
// colour adjustments, crop, mirrors and quarter turns; pictures in every
// format Qt loads; sizes that don't fit; and, where ImageMagick computes the
// same operation, agreement with it.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <new>

#include "pictures/ipeffects.h"
#include "pictures/rawimage.h"
#include "testenv.h"

namespace {

// A zero-filled buffer that frees itself.
struct CRaw : CRAWImage
{
    // Starts with no buffer and a size of 0 by 0, the state the tests pass in as an empty picture.
    CRaw() : CRAWImage{nullptr, 0, 0} {}
    // A failing QCOMPARE returns from the test function at once, so the buffer is released here
    // and not at the end of each test.
    ~CRaw() { release(); }
    // A copy would hold the same pixels pointer, and both destructors would release it.
    CRaw(const CRaw &) = delete;
    CRaw &operator=(const CRaw &) = delete;

    // Rows lie back to back with no padding, so in a picture 3 wide the pixel (2, 1) is element 5.
    // The value compares directly with a QRgb (0xAARRGGBB). Nothing is checked: the buffer must
    // exist and x and y must lie inside it.
    quint32 &at(int x, int y) { return reinterpret_cast<quint32 *>(pixels)[y * width + x]; }
};

void fillFrom(CRaw &raw, const QImage &image, bool keepAlpha = true)
{
    raw.fromQImage(&image, keepAlpha);
}

// Returns a picture that may outlive raw, or a null one when raw has no buffer.
QImage toImage(const CRAWImage &raw)
{
    // toQImage hands over a QImage that the caller deletes and that still uses raw's pixels, hence
    // the deep copy before returning.
    QScopedPointer<QImage> shared(raw.toQImage());
    return shared ? shared->copy() : QImage();
}

// A picture in which every pixel differs: colour ramps and a few grey,
// black and saturated pixels.
QImage testPicture(int w = 16, int h = 12)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // Each channel wraps at 256 with steps of its own, so a shifted or swapped row or column
    // shows: (2, 1) is (39, 29, 54). Alpha is 255 throughout, so the later conversion to RGB32
    // loses nothing.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba((x * 17 + y * 5) % 256, (y * 23 + x * 3) % 256,
                                       (x * y * 7 + 40) % 256, 255));
    // These are the edge cases of the HSV conversion: no hue (black, greys), one channel alone at
    // the top, red and blue tied, and a hue that doesn't divide evenly (0, 3, 9).
    const QRgb special[] = {qRgb(0, 0, 0),   qRgb(255, 255, 255), qRgb(128, 128, 128),
                            qRgb(255, 0, 0), qRgb(0, 255, 0),     qRgb(0, 0, 255),
                            qRgb(255, 0, 255), qRgb(0, 3, 9)};
    // They overwrite the start of row 0; a picture narrower than eight pixels gets just the first
    // w of them.
    for (int i = 0; i < 8 && i < w; ++i)
        image.setPixel(i, 0, special[i]);
    return image;
}

// Runs ImageMagick's convert on a picture; a null picture when convert is missing.
QImage magick(const QImage &input, const QStringList &operations, QString *error)
{
    // Looked up on the PATH. The caller turns a null result into a skipped test, so a machine
    // without the tool doesn't fail.
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty()) {
        *error = QStringLiteral("convert is not installed");
        return QImage();
    }
    // The folder and both PNG files go when this object leaves scope; by then the result has been
    // read into memory.
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.png"));
    const QString out = dir.filePath(QStringLiteral("out.png"));
    // RGB32 carries no alpha, so the operations work on three opaque channels.
    if (!input.convertToFormat(QImage::Format_RGB32).save(in)) {
        *error = QStringLiteral("can't write the input");
        return QImage();
    }
    QProcess process;
    // The operations must stand between input and output, because convert applies them in order to
    // what it has read so far. PNG24 and depth 8 keep it from choosing a palette or grey file, or
    // 16 bits a channel, for the result.
    process.start(convert, QStringList{in} + operations + QStringList{QStringLiteral("-depth"),
                                                                       QStringLiteral("8"),
                                                                       QStringLiteral("PNG24:") + out});
    // waitForFinished also returns false when the program could not start or ran past the ceiling;
    // the error text may then be empty.
    if (!process.waitForFinished(pkWorkCeilingMs()) || process.exitCode() != 0) {
        *error = QString::fromLocal8Bit(process.readAllStandardError());
        return QImage();
    }
    QImage result(out);
    // The stand-in some machines have for convert only prints PNGs.
    if (result.isNull())
        *error = QStringLiteral("convert did not write a picture (") + convert + QLatin1Char(')');
    return result.convertToFormat(QImage::Format_RGB32);
}

// Largest channel difference between two pictures of equal size (-1 when sizes differ).
int maxDifference(const QImage &a, const QImage &b)
{
    // The caller must test for -1 before comparing with a tolerance, since -1 would pass as a
    // difference below it.
    if (a.size() != b.size())
        return -1;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // Alpha is left out of the comparison, as both pictures arrive here as RGB32.
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = qMax(worst, qAbs(qRed(p) - qRed(q)));
            worst = qMax(worst, qAbs(qGreen(p) - qGreen(q)));
            worst = qMax(worst, qAbs(qBlue(p) - qBlue(q)));
        }
    return worst;
}

// Comparing texts makes a failed QCOMPARE print the channels: 0xff00807f reads as (0, 128, 127,
// 255).
QString pixelText(QRgb p)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p)).arg(qAlpha(p));
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds. The
// tests share no state: each builds its own pictures and buffers.
class TestPixelOps : public QObject
{
    Q_OBJECT
private slots:
    // Hue is in 1/256 of a degree, so 60 degrees are 15360; saturation runs from 0 to 256 and
    // value from 0 to 255. Black is told apart from grey by its hue of -256.
    void hsvConversion_data()
    {
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("s");
        QTest::addColumn<int>("v");
        QTest::newRow("black has no hue") << 0 << 0 << 0 << -256 << 0 << 0;
        QTest::newRow("grey") << 128 << 128 << 128 << 0 << 0 << 128;
        QTest::newRow("red") << 255 << 0 << 0 << 0 << 256 << 255;
        // 120 degrees * 256 = 30720.
        QTest::newRow("green") << 0 << 255 << 0 << 30720 << 256 << 255;
        QTest::newRow("blue") << 0 << 0 << 255 << 61440 << 256 << 255;
        // Red wins the tie with blue: k = -256, so H = -15360 + 92160.
        QTest::newRow("magenta") << 255 << 0 << 255 << 76800 << 256 << 255;
        // Blue is largest: k = (0 - 3) * 256 / 9 = -85 after truncation, and H = -85 * 60 + 61440
        // = 56340. Without truncation it would be 56320.
        QTest::newRow("truncating sector") << 0 << 3 << 9 << 56340 << 256 << 9;
        // k = (150 - 100) * 256 / 100 = 128, so H = 128 * 60 = 7680; S = 100 * 256 / 200 = 128.
        QTest::newRow("pale orange") << 200 << 150 << 100 << 7680 << 128 << 200;
    }
    void hsvConversion()
    {
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        QFETCH(int, h);
        QFETCH(int, s);
        QFETCH(int, v);
        int hh, ss, vv;
        CIPEffects::RGBtoHSV(r, g, b, hh, ss, vv);
        QCOMPARE(hh, h);
        QCOMPARE(ss, s);
        QCOMPARE(vv, v);
        // Black and grey have saturation 0 and are left out here.
        if (s == 256 && h >= 0) {
            // Fully saturated primaries come back exactly.
            int rr, gg, bb;
            CIPEffects::HSVtoRGB(rr, gg, bb, hh, ss, vv);
            // Whole multiples of 60 degrees lose nothing to truncation. The row with hue 56340
            // does, and its inexact way back is covered by "hsv round trip" in the pixel table.
            if (h % (60 * 256) == 0) {
                QCOMPARE(rr, r);
                QCOMPARE(gg, g);
                QCOMPARE(bb, b);
            }
        }
    }

    // One pixel through one operation.
    void pixelTable_data()
    {
        // The meaning of args depends on op. For rgb they are percentages in the order blue,
        // green, red; for brc brightness and contrast, where 200 is neutral; for hsv hue in
        // degrees, saturation and value in percent, and the colorize flag.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QList<int>>("args");
        QTest::addColumn<uint>("in");
        QTest::addColumn<uint>("out");

        using L = QList<int>;
        QTest::newRow("rgb identity") << "rgb" << L{100, 100, 100} << 0x80123456u << 0x80123456u;
        // 0x80 doubled is 256 and is held at 255, while 0x7f doubled is 254 and still fits.
        QTest::newRow("rgb 200% caps at 255") << "rgb" << L{200, 200, 200} << 0xff80807fu << 0xfffffffeu;
        // Red 100 * 150% = 150 (0x96), green 64 * 50% = 32 (0x20), blue 200 * 0% = 0.
        QTest::newRow("rgb per channel") << "rgb" << L{0, 50, 150} << 0xff6440c8u << 0xff962000u;
        QTest::newRow("rgb keeps alpha") << "rgb" << L{100, 100, 100} << 0x00ffffffu << 0x00ffffffu;

        QTest::newRow("brc identity") << "brc" << L{0, 200} << 0xff00807fu << 0xff00807fu;
        // For channel 0: (0 + 50 - 127) * 300 / 200 = -115 in integer division, plus 127 is 12
        // (0x0c). For 64: -13 * 300 / 200 = -19, which gives 108 (0x6c).
        QTest::newRow("brc 50/300 low") << "brc" << L{50, 300} << 0xff000040u << 0xff0c0c6cu;
        QTest::newRow("brc 50/300 pivot") << "brc" << L{50, 300} << 0xff7f7f7fu << 0xffcacacau;
        // 200 would become 311 and is held at 255.
        QTest::newRow("brc 50/300 high") << "brc" << L{50, 300} << 0xffc8ff00u << 0xffffff0cu;
        QTest::newRow("brc contrast 100") << "brc" << L{0, 100} << 0xff00ff7fu << 0xff40bf7fu;
        // At contrast 200 the brightness is simply added: 255 - 100 = 155 (0x9b), and 0 - 100 is
        // held at 0.
        QTest::newRow("brc darker") << "brc" << L{-100, 200} << 0xff64ff00u << 0xff009b00u;

        // The truncated hue of (0, 3, 9) costs one step of green on the way back, so 2 is the
        // expected value even with neutral settings.
        QTest::newRow("hsv round trip") << "hsv" << L{0, 100, 100, 0} << 0xff000309u << 0xff000209u;
        QTest::newRow("hue red +120 is green") << "hsv" << L{120, 100, 100, 0} << 0xffff0000u << 0xff00ff00u;
        QTest::newRow("hue red -120 is blue") << "hsv" << L{-120, 100, 100, 0} << 0xffff0000u << 0xff0000ffu;
        // 300 + 60 degrees is a full turn and has to wrap round to hue 0.
        QTest::newRow("hue magenta +60 is red") << "hsv" << L{60, 100, 100, 0} << 0xffff00ffu << 0xffff0000u;
        QTest::newRow("hue keeps black") << "hsv" << L{90, 100, 100, 0} << 0xff000000u << 0xff000000u;
        QTest::newRow("colorize keeps black") << "hsv" << L{9, 90, 100, 1} << 0xff000000u << 0xff000000u;
        // The saturation setting scales the pixel's own saturation, and a grey's is 0, so it takes
        // on no colour.
        QTest::newRow("colorize keeps grey") << "hsv" << L{9, 90, 100, 1} << 0xff808080u << 0xff808080u;
        // Sepia: hue 9 degrees, saturation 256 * 230 >> 8 = 230 of 256.
        QTest::newRow("sepia blue") << "hsv" << L{9, 90, 100, 1} << 0xff0000ffu << 0xffff3c19u;
        // Colorizing replaces the hue instead of adding to it: green at 120 degrees becomes red at
        // 0.
        QTest::newRow("colorize at hue 0") << "hsv" << L{0, 100, 100, 1} << 0xff00ff00u << 0xffff0000u;
        QTest::newRow("saturation 0 is grey") << "hsv" << L{0, 0, 100, 0} << 0xffc86432u << 0xffc8c8c8u;
        // The saturation of (200, 100, 50) is 150 * 256 / 200 = 192; doubled it is 384 and is held
        // at 256, which brings blue down to 0.
        QTest::newRow("saturation 200 caps") << "hsv" << L{0, 200, 100, 0} << 0xffc86432u << 0xffc84200u;
        // The value 128 doubled is 256 and is held at 255; hue and saturation stay, so the
        // channels keep their proportions.
        QTest::newRow("value 200 caps") << "hsv" << L{0, 100, 200, 0} << 0xff804020u << 0xffff8040u;
        QTest::newRow("value 50") << "hsv" << L{0, 100, 50, 0} << 0xff804020u << 0xff402010u;
        QTest::newRow("hsv keeps alpha") << "hsv" << L{120, 100, 100, 0} << 0x40ff0000u << 0x4000ff00u;
    }
    void pixelTable()
    {
        QFETCH(QString, op);
        QFETCH(QList<int>, args);
        QFETCH(uint, in);
        QFETCH(uint, out);
        CRaw src, dst;
        // Several columns and rows make the operation's loops count too. Both buffers need the
        // same size, or the operation writes nothing.
        src.New(3, 2);
        dst.New(3, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                src.at(x, y) = in;
        if (op == "rgb")
            CIPEffects::ColorAdj(args[0], args[1], args[2], src, dst);
        else if (op == "brc")
            CIPEffects::BRCColorAdj(args[0], args[1], src, dst);
        else
            CIPEffects::HSVColorAdj(args[0], args[1], args[2], args[3] != 0, src, dst);
        // New fills dst with 0xffffffff, so a pixel the operation missed differs from the expected
        // value; the rows with alpha 0x00, 0x40 and 0x80 show that alpha is written as well.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                QCOMPARE(pixelText(dst.at(x, y)), pixelText(out));
    }

    // ImageMagick computes hue rotation, saturation and value scaling in HSB,
    // brightness/contrast as the same linear map, and channel factors, in
    // floating point: agreement within the integer rounding.
    void agreesWithImageMagick_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QList<int>>("args");
        QTest::addColumn<QStringList>("magickOps");
        QTest::addColumn<int>("tolerance");
        using L = QList<int>;
        // Without this define, -modulate works in HSL, where lightness and saturation differ from
        // the value and saturation used here.
        const QString hsb = QStringLiteral("modulate:colorspace=HSB");
        // The arguments of -modulate are brightness, saturation and hue, where hue 100 means no
        // turn and 100 more means 180 degrees: 100 + 120 * 100 / 180 = 166.67.
        QTest::newRow("hue +120") << "hsv" << L{120, 100, 100} << QStringList{"-define", hsb, "-modulate", "100,100,166.666667"} << 3;
        QTest::newRow("hue -45") << "hsv" << L{-45, 100, 100} << QStringList{"-define", hsb, "-modulate", "100,100,75"} << 3;
        QTest::newRow("saturation 40%") << "hsv" << L{0, 40, 100} << QStringList{"-define", hsb, "-modulate", "100,40,100"} << 3;
        QTest::newRow("saturation 0%") << "hsv" << L{0, 0, 100} << QStringList{"-define", hsb, "-modulate", "100,0,100"} << 1;
        QTest::newRow("value 60%") << "hsv" << L{0, 100, 60} << QStringList{"-define", hsb, "-modulate", "60,100,100"} << 3;
        // The three factors are again blue, green, red, which is why the B channel gets 0.5 and R
        // gets 1.2.
        QTest::newRow("rgb factors") << "rgb" << L{50, 150, 120}
                                     << QStringList{"-channel", "B", "-evaluate", "multiply", "0.5",
                                                    "-channel", "G", "-evaluate", "multiply", "1.5",
                                                    "-channel", "R", "-evaluate", "multiply", "1.2", "+channel"}
                                     << 1;
        // (i + b - 127) * c / 200 + 127 with b = 30, c = 260.
        QTest::newRow("brightness contrast") << "brc" << L{30, 260}
                                             << QStringList{"-fx", "(u*255 + 30 - 127)*260/200/255 + 127/255"} << 1;
        QTest::newRow("mirror") << "flipH" << L{} << QStringList{"-flop"} << 0;
        QTest::newRow("upside down") << "flipV" << L{} << QStringList{"-flip"} << 0;
        QTest::newRow("clockwise") << "cw" << L{} << QStringList{"-rotate", "90"} << 0;
        QTest::newRow("counter-clockwise") << "ccw" << L{} << QStringList{"-rotate", "-90"} << 0;
        // args are x, y, width and height. +repage drops the offset that -crop would otherwise
        // keep with the picture.
        QTest::newRow("crop") << "crop" << L{3, 2, 9, 7} << QStringList{"-crop", "9x7+3+2", "+repage"} << 0;
    }
    void agreesWithImageMagick()
    {
        QFETCH(QString, op);
        QFETCH(QList<int>, args);
        QFETCH(QStringList, magickOps);
        QFETCH(int, tolerance);
        // Width and height differ, so a turn that forgot to exchange them is caught by the size
        // check.
        const QImage picture = testPicture(24, 18);
        QString error;
        const QImage expected = magick(picture, magickOps, &error);
        if (expected.isNull())
            QSKIP(qPrintable(QStringLiteral("no ImageMagick result: ") + error));

        CRaw src, dst;
        fillFrom(src, picture);
        if (op == "crop") {
            // Crop takes the size of the cut from dst, so dst must be made first; note that dst
            // comes before src in its arguments.
            dst.New(args[2], args[3]);
            CIPEffects::Crop(args[0], args[1], dst, src);
        } else if (op == "cw" || op == "ccw") {
            // Rotate90 gives dst its size itself, so no New is needed.
            CIPEffects::Rotate90(src, dst, op == "cw");
        } else {
            // The remaining operations need a destination that already has the source's size.
            dst.New(src.width, src.height);
            if (op == "hsv")
                CIPEffects::HSVColorAdj(args[0], args[1], args[2], false, src, dst);
            else if (op == "rgb")
                CIPEffects::ColorAdj(args[0], args[1], args[2], src, dst);
            else if (op == "brc")
                CIPEffects::BRCColorAdj(args[0], args[1], src, dst);
            else if (op == "flipH")
                CIPEffects::FlipH(src, dst);
            else if (op == "flipV")
                CIPEffects::FlipW(src, dst);
        }
        const QImage ours = toImage(dst).convertToFormat(QImage::Format_RGB32);
        const int difference = maxDifference(ours, expected);
        // This check has to come first: different sizes give -1, which the tolerance check below
        // would accept.
        QVERIFY2(difference >= 0, "sizes differ");
        QVERIFY2(difference <= tolerance,
                 qPrintable(QStringLiteral("largest difference %1").arg(difference)));
    }

    void colorAdjIdentityOnWholePicture()
    {
        CRaw src, dst;
        const QImage picture = testPicture();
        fillFrom(src, picture);
        dst.New(src.width, src.height);
        CIPEffects::ColorAdj(100, 100, 100, src, dst);
        QCOMPARE(toImage(dst), toImage(src));
        // Contrast 200 is the factor 200 / 200 = 1, so (i + 0 - 127) * 1 + 127 gives i back.
        CIPEffects::BRCColorAdj(0, 200, src, dst);
        QCOMPARE(toImage(dst), toImage(src));
    }

    // Rotations and flips: sizes, corners and round trips.
    void quarterTurns()
    {
        CRaw src, turned, back;
        // Six distinct values in rows 1 2 3 and 4 5 6 make each position recognisable. A clockwise
        // turn gives the rows 4 1, 5 2 and 6 3.
        QImage picture(3, 2, QImage::Format_ARGB32);
        const QRgb colours[6] = {0xff010101, 0xff020202, 0xff030303,
                                 0xff040404, 0xff050505, 0xff060606};
        for (int i = 0; i < 6; ++i)
            picture.setPixel(i % 3, i / 3, colours[i]);
        fillFrom(src, picture);

        CIPEffects::Rotate90(src, turned, true);
        QCOMPARE(turned.width, 2);
        QCOMPARE(turned.height, 3);
        // The top-left corner goes to the top right.
        QCOMPARE(turned.at(1, 0), colours[0]);
        QCOMPARE(turned.at(0, 0), colours[3]);
        QCOMPARE(turned.at(0, 2), colours[5]);

        // The opposite turn must undo the first one, the size included.
        CIPEffects::Rotate90(turned, back, false);
        QCOMPARE(toImage(back), picture);

        CIPEffects::Rotate90(src, turned, false);
        // Counter-clockwise the top-left corner goes to the bottom left.
        QCOMPARE(turned.at(0, 2), colours[0]);

        CRaw a, b;
        a.CopyFrom(&src);
        // Four quarter turns are the identity. The size alternates between 2 by 3 and 3 by 2, so b
        // is resized on the way.
        for (int i = 0; i < 4; ++i) {
            CIPEffects::Rotate90(a, b, true);
            a.CopyFrom(&b);
        }
        QCOMPARE(toImage(a), picture);

        CRaw mirrored;
        mirrored.New(3, 2);
        // FlipH exchanges left and right: the rows become 3 2 1 and 6 5 4.
        CIPEffects::FlipH(src, mirrored);
        QCOMPARE(mirrored.at(0, 0), colours[2]);
        QCOMPARE(mirrored.at(2, 1), colours[3]);
        // FlipW exchanges top and bottom: the rows become 4 5 6 and 1 2 3.
        CIPEffects::FlipW(src, mirrored);
        QCOMPARE(mirrored.at(0, 0), colours[3]);
        QCOMPARE(mirrored.at(2, 1), colours[2]);

        // An empty source leaves the destination alone.
        CRaw empty;
        CIPEffects::Rotate90(empty, mirrored, true);
        QCOMPARE(mirrored.width, 3);
    }

    void cropPastTheEdges_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("copiedWidth");
        QTest::addColumn<int>("copiedHeight");
        QTest::newRow("inside") << 2 << 3 << 5 << 4;
        // The picture is 16 by 12 and the cut 5 by 4, so from (13, 10) there remain 16 - 13 = 3
        // columns and 12 - 10 = 2 rows.
        QTest::newRow("past right and bottom") << 13 << 10 << 3 << 2;
        // A negative start isn't clipped to the part that overlaps: nothing at all is copied.
        QTest::newRow("negative x copies nothing") << -1 << 0 << 0 << 0;
        QTest::newRow("negative y copies nothing") << 0 << -3 << 0 << 0;
        QTest::newRow("outside") << 40 << 40 << 0 << 0;
    }
    void cropPastTheEdges()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, copiedWidth);
        QFETCH(int, copiedHeight);
        const QImage picture = testPicture(16, 12);
        CRaw src, dst;
        fillFrom(src, picture);
        dst.New(5, 4);
        CIPEffects::Crop(x, y, dst, src);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 5; ++c) {
                const bool copied = c < copiedWidth && r < copiedHeight;
                // What Crop doesn't copy keeps the opaque white that New filled in. The source
                // pixel is read just where it exists.
                const QRgb expected = copied ? picture.pixel(x + c, y + r) : 0xffffffffu;
                QCOMPARE(pixelText(dst.at(c, r)), pixelText(expected));
            }
    }

    // Qt loads grey, 1-bit, palette and 16-bit pictures in formats of their
    // own; all of them become 32-bit ARGB, colours intact.
    void everyPictureFormat_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("grey 8") << int(QImage::Format_Grayscale8);
        QTest::newRow("1-bit") << int(QImage::Format_Mono);
        QTest::newRow("1-bit LSB") << int(QImage::Format_MonoLSB);
        QTest::newRow("palette") << int(QImage::Format_Indexed8);
        QTest::newRow("premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("16-bit") << int(QImage::Format_RGB16);
        QTest::newRow("24-bit") << int(QImage::Format_RGB888);
        QTest::newRow("RGBA 64") << int(QImage::Format_RGBA64);
        QTest::newRow("RGB 32") << int(QImage::Format_RGB32);
    }
    void everyPictureFormat()
    {
        QFETCH(int, format);
        // 13 pixels don't fill whole 32-bit words in the 1-, 8-, 16- and 24-bit formats, so Qt
        // pads their rows (39 bytes to 40 in RGB888). A conversion that ignored the padding would
        // go wrong from the second row on.
        QImage source = testPicture(13, 7);
        // Half-transparent pixels, to see that alpha is kept or dropped.
        source.setPixel(8, 3, qRgba(200, 100, 50, 128));
        // A premultiplied picture can't hold the colour of a pixel with alpha 0.
        source.setPixel(9, 3, qRgba(10, 20, 30, 0));
        const QImage picture = source.convertToFormat(QImage::Format(format));
        QVERIFY(!picture.isNull());
        // The reference comes from the converted picture and not from source, so colours the
        // format itself lost don't count as errors.
        const QImage reference = picture.convertToFormat(QImage::Format_ARGB32);

        CRaw kept, opaque;
        kept.fromQImage(&picture, true);
        opaque.fromQImage(&picture, false);
        QCOMPARE(kept.width, 13);
        QCOMPARE(kept.height, 7);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) {
                const QRgb want = reference.pixel(x, y);
                QCOMPARE(pixelText(kept.at(x, y)), pixelText(want));
                // Without keepAlpha just the alpha byte is raised to 255; the colour stays that of
                // the unpremultiplied reference.
                QCOMPARE(pixelText(opaque.at(x, y)), pixelText(want | 0xff000000u));
            }
        // The buffer is reused for a picture of the same size.
        unsigned char *before = kept.pixels;
        kept.fromQImage(&picture, false);
        QCOMPARE(kept.pixels, before);
    }

    void emptyAndNullPictures()
    {
        CRaw raw;
        QVERIFY(raw.toQImage() == nullptr);
        const QImage null;
        // A null picture and a null pointer are both ignored, and no buffer is allocated.
        raw.fromQImage(&null, false);
        raw.fromQImage(nullptr, false);
        QVERIFY(!raw.pixels);

        const QImage picture = testPicture(4, 4);
        raw.fromQImage(&picture, true);
        unsigned char *kept = raw.pixels;
        // A null picture doesn't clear a buffer that already holds one.
        raw.fromQImage(&null, false);
        QCOMPARE(raw.pixels, kept);
        QCOMPARE(raw.width, 4);

        // A zero side is a request that does nothing, unlike a negative one, which throws (see
        // oversizedBuffers).
        raw.New(0, 9); // nothing
        QCOMPARE(raw.width, 4);
        raw.New(2, 3);
        QCOMPARE(raw.width, 2);
        // New fills the buffer with opaque white; the crop and size-mismatch tests rely on this to
        // spot untouched pixels.
        QCOMPARE(raw.at(1, 2), 0xffffffffu);

        CRaw empty, copy;
        copy.CopyFrom(&empty); // nothing
        QVERIFY(!copy.pixels);
        copy.CopyFrom(&raw);
        QCOMPARE(toImage(copy), toImage(raw));

        // toQImage shares the buffer.
        QScopedPointer<QImage> shared(raw.toQImage());
        // The QImage doesn't own these pixels, so it must not be used after raw releases them.
        // Here it is destroyed first, being declared later.
        QCOMPARE(shared->constBits(), (const uchar *)raw.pixels);
        QCOMPARE(shared->format(), QImage::Format_ARGB32);
    }

    // A size whose byte count doesn't fit 32 bits is an allocation failure:
    // reported by std::bad_alloc, the buffer left as it was.
    void oversizedBuffers()
    {
        QCOMPARE(CRAWImage::byteCount(100, 200), qint64(80000));
        // The limit is the largest signed 32-bit number, 2147483647: 23170 * 23170 * 4 =
        // 2147395600 still fits, and one pixel more on each side gives 2147580964, which doesn't.
        QCOMPARE(CRAWImage::byteCount(23170, 23170), qint64(2147395600));
        QCOMPARE(CRAWImage::byteCount(23171, 23171), qint64(-1));
        QCOMPARE(CRAWImage::byteCount(70000, 70000), qint64(-1));
        // Here the byte count would overflow even 64 bits, so a plain qint64 product compared with
        // the limit isn't enough.
        QCOMPARE(CRAWImage::byteCount(2147483647, 2147483647), qint64(-1));
        QCOMPARE(CRAWImage::byteCount(-1, 10), qint64(-1));

        CRaw raw;
        raw.New(5, 5);
        unsigned char *kept = raw.pixels;
        bool thrown = false;
        try {
            // 50000 * 50000 * 4 is 10,000,000,000 bytes, far past the limit.
            raw.New(50000, 50000);
        } catch (const std::bad_alloc &) {
            thrown = true;
        }
        QVERIFY(thrown);
        // The same pointer and width show that the size is judged before the old buffer is given
        // up.
        QCOMPARE(raw.pixels, kept);
        QCOMPARE(raw.width, 5);

        thrown = false;
        try {
            raw.New(-4, 4);
        } catch (const std::bad_alloc &) {
            thrown = true;
        }
        QVERIFY(thrown);
        QCOMPARE(raw.width, 5);

        // A turned picture of a size that can't be had.
        CRaw big;
        big.pixels = new unsigned char[4];
        big.width = 1;
        big.height = 1;
        CRaw dst;
        CIPEffects::Rotate90(big, dst, true);
        QCOMPARE(dst.width, 1);
    }

    // Operations given a destination of another size write nothing.
    void mismatchedDestination()
    {
        CRaw src, dst;
        const QImage picture = testPicture(6, 4);
        fillFrom(src, picture);
        dst.New(3, 3);
        // The settings are far from neutral, so a write would leave something other than New's
        // white. Crop and Rotate90 are not in this list, because the one takes its size from dst
        // and the other sets it.
        CIPEffects::ColorAdj(0, 0, 0, src, dst);
        CIPEffects::HSVColorAdj(90, 10, 10, true, src, dst);
        CIPEffects::BRCColorAdj(100, 100, src, dst);
        CIPEffects::FlipH(src, dst);
        CIPEffects::FlipW(src, dst);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                QCOMPARE(dst.at(x, y), 0xffffffffu);
    }
};

PK_TEST_MAIN(TestPixelOps)
#include "tst_pixelops.moc"
