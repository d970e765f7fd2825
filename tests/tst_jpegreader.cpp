// Decoding JPEG files at a size straight through the JPEG library: the same
// pictures as the toolkit's reader at the same sizes, nothing for files that
// are not JPEGs or claim too many pixels, and colour spaces it leaves to the
// toolkit still decoded through the thumbnail cache's reader.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <thread>

#include "collection/jpegreader.h"
#include "collection/storage.h"
#include "testenv.h"

namespace {

// The thumbnail cache's own limit, so ordinary pictures are read here under the same cap.
const qint64 kMaxPixels = CStorage::kMaxPicturePixels;

// A picture with detail in both directions, so that a wrong scale, a turned
// picture or swapped colour channels show.
QImage scene(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, Qt::red);
    gradient.setColorAt(1, Qt::blue);
    // Later fills cover earlier ones: the gradient from red to blue lies beneath, the top third
    // becomes a green band and the lower right quarter yellow. Other tests rely on this layout
    // when they probe single pixels.
    painter.fillRect(image.rect(), gradient);
    painter.fillRect(QRect(0, 0, width, height / 3), QColor(20, 200, 40));
    painter.fillRect(QRect(width / 2, height / 2, width / 2, height / 2), Qt::yellow);
    return image;
}

bool writeJpeg(const QString &path, const QImage &image, bool progressive = false)
{
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(image);
}

QImage toolkitAt(const QString &path, const QSize &size)
{
    QImageReader reader(path, "jpeg");
    reader.setScaledSize(size);
    reader.setQuality(75);
    // When read() already returns the size asked for, scaled() changes nothing; otherwise it makes
    // the size exact, so that the pictures can be compared pixel by pixel.
    return reader.read().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Mean difference of the colour channels, 0 to 255.
double meanDifference(const QImage &a, const QImage &b)
{
    // Different sizes count as the greatest possible difference. That fails the callers' limit of
    // 3 and keeps the loops below from reading past the smaller picture.
    if (a.size() != b.size())
        return 255;
    // Both become 32 bits a pixel, so that their lines can be read as QRgb whatever format came
    // in.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += qAbs(qRed(p[col]) - qRed(q[col])) + qAbs(qGreen(p[col]) - qGreen(q[col]))
                   + qAbs(qBlue(p[col]) - qBlue(q[col]));
    }
    // The sum covers three channels of each pixel: two pictures that differ by 3 in red alone,
    // everywhere, give 1.
    return sum / (3.0 * x.width() * x.height());
}

} // namespace

class TestJpegReader : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so a p.jpg written for one row is gone
    // before the next; replacing the old QTemporaryDir deletes its folder.
    void init() { m_dir.reset(new QTemporaryDir); }

    void sameAsTheToolkit_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<bool>("grey");
        QTest::addColumn<QSize>("size");
        // 268 * 80 / 384 is 55.8, rounded to 56: the aspect is kept only to the nearest pixel.
        QTest::newRow("thumbnail to print size") << QSize(268, 384) << false << false << QSize(56, 80);
        QTest::newRow("landscape") << QSize(384, 268) << false << false << QSize(80, 56);
        QTest::newRow("progressive") << QSize(384, 268) << true << false << QSize(80, 56);
        QTest::newRow("grey") << QSize(300, 200) << false << true << QSize(75, 50);
        QTest::newRow("whole size") << QSize(120, 90) << false << false << QSize(120, 90);
        QTest::newRow("enlarged") << QSize(40, 30) << false << false << QSize(80, 60);
        // A square squeezed to 90 x 20: the two directions need different scales, so fitting
        // inside the box would give the wrong size.
        QTest::newRow("aspect not kept") << QSize(300, 300) << false << false << QSize(90, 20);
        QTest::newRow("one pixel") << QSize(500, 400) << false << false << QSize(1, 1);
    }
    void sameAsTheToolkit()
    {
        QFETCH(QSize, picture);
        QFETCH(bool, progressive);
        QFETCH(bool, grey);
        QFETCH(QSize, size);
        QImage image = scene(picture.width(), picture.height());
        if (grey)
            image = image.convertToFormat(QImage::Format_Grayscale8);
        const QString path = m_dir->filePath(QStringLiteral("p.jpg"));
        QVERIFY(writeJpeg(path, image, progressive));

        const QImage decoded = CJpegReader::read(path, size, kMaxPixels);
        QCOMPARE(decoded.size(), size);
        // The format is the same for every row, the grey one included.
        QCOMPARE(decoded.format(), QImage::Format_RGB32);
        const QImage expected = toolkitAt(path, size);
        // The limit leaves room for two ways of scaling but not for swapped channels: red and blue
        // exchanged in the green band, 20 and 40, give 40 / 3 = 13 there, or over 4 across a
        // picture whose top third it fills.
        QVERIFY2(meanDifference(decoded, expected) < 3,
                 qPrintable(QString::number(meanDifference(decoded, expected))));
        // Opaque, as a picture for the page must be.
        QCOMPARE(qAlpha(decoded.pixel(0, 0)), 255);
    }

    void sizeFromTheHeaderInOneRead()
    {
        // The size asked for follows from the picture's own, read on the way.
        const QString path = m_dir->filePath(QStringLiteral("p.jpg"));
        QVERIFY(writeJpeg(path, scene(300, 200)));
        QSize whole;
        // This form hands the header's size to the function and decodes to the size it returns:
        // 300 x 200 fitted into 60 x 60 gives 60 x 40.
        const QImage fitted = CJpegReader::read(
            path,
            [&whole](const QSize &size) {
                whole = size;
                return size.scaled(60, 60, Qt::KeepAspectRatio);
            },
            kMaxPixels);
        QCOMPARE(whole, QSize(300, 200));
        QCOMPARE(fitted.size(), QSize(60, 40));
        QVERIFY(meanDifference(fitted, toolkitAt(path, QSize(60, 40))) < 3);
        // No size for it: nothing decoded.
        QVERIFY(CJpegReader::read(path, [](const QSize &) { return QSize(); }, kMaxPixels).isNull());
        // A picture over the limit is not asked about.
        bool asked = false;
        // The limit of 59999 is one pixel below the picture's 60000, so it is refused before the
        // function is called.
        QVERIFY(CJpegReader::read(
                    path,
                    [&asked](const QSize &size) {
                        asked = true;
                        return size;
                    },
                    300 * 200 - 1)
                    .isNull());
        QVERIFY(!asked);
    }

    void firstPictureOfACacheFile()
    {
        // A cache file holds its pictures one after another.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        scene(200, 100).save(&buffer, "jpeg");
        // Only the presence of a second picture matters, so its pixels are not filled in.
        QImage(50, 50, QImage::Format_RGB32).save(&buffer, "jpeg");
        // The name has no extension, so nothing in it tells that the content is JPEG.
        QFile file(m_dir->filePath(QStringLiteral("cache")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const QImage decoded = CJpegReader::read(file.fileName(), QSize(100, 50), kMaxPixels);
        QCOMPARE(decoded.size(), QSize(100, 50));
        QVERIFY(meanDifference(decoded, toolkitAt(file.fileName(), QSize(100, 50))) < 3);
    }

    void nothingFromBadFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        scene(64, 48).save(&buffer, "jpeg");
        QByteArray bomb = jpeg;
        // Finds the frame marker of the baseline file just written. The check below matters
        // because a result of -1 would make the two writes land elsewhere.
        const int sof = bomb.indexOf("\xff\xc0");
        QVERIFY(sof > 0);
        // Two bytes of marker, two of length and one of precision come first, so the height is at
        // offset 5 and the width at 7. 20000 x 20000 makes 400 million pixels. data() detaches the
        // copy, so jpeg stays intact for the row cut at 100 bytes.
        qToBigEndian(quint16(20000), bomb.data() + sof + 5);
        qToBigEndian(quint16(20000), bomb.data() + sof + 7);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a JPEG") << QByteArray("\x89PNG\r\n\x1A\n....", 12);
        QTest::newRow("header cut") << jpeg.left(100);
        QTest::newRow("claims 400 megapixels") << bomb;
    }
    void nothingFromBadFiles()
    {
        QFETCH(QByteArray, bytes);
        QFile file(m_dir->filePath(QStringLiteral("bad.jpg")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QVERIFY(CJpegReader::read(file.fileName(), QSize(32, 24), kMaxPixels).isNull());
    }

    void damagedDataDecodesAsFarAsItGoes()
    {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        scene(256, 256).save(&buffer, "jpeg");
        QFile file(m_dir->filePath(QStringLiteral("cut.jpg")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The header and the first rows survive and the rest of the data is missing; the picture
        // must still come back at its full size.
        file.write(jpeg.left(jpeg.size() * 2 / 3));
        file.close();
        const QImage decoded = CJpegReader::read(file.fileName(), QSize(64, 64), kMaxPixels);
        QCOMPARE(decoded.size(), QSize(64, 64));
        // The top, decoded before the cut, shows the green band.
        const QColor top = decoded.pixelColor(32, 4);
        // The band covers 85 of 256 rows, about 21 of 64, so row 4 is well inside it. The painted
        // colour has green 200 and red 20; the limits allow for compression.
        QVERIFY2(top.green() > 150 && top.red() < 80, qPrintable(top.name()));
    }

    void argumentsOutOfRange()
    {
        const QString path = m_dir->filePath(QStringLiteral("p.jpg"));
        QVERIFY(writeJpeg(path, scene(40, 30)));
        QVERIFY(CJpegReader::read(path, QSize(), kMaxPixels).isNull());
        QVERIFY(CJpegReader::read(path, QSize(0, 10), kMaxPixels).isNull());
        // The limit applies to the picture in the file, not to the size asked for: 1199 refuses 40
        // x 30 although only 20 x 15 is wanted, and 1200, the exact count, accepts it.
        QVERIFY(CJpegReader::read(path, QSize(20, 15), 40 * 30 - 1).isNull());
        QCOMPARE(CJpegReader::read(path, QSize(20, 15), 40 * 30).size(), QSize(20, 15));
        QVERIFY(CJpegReader::read(m_dir->filePath(QStringLiteral("none.jpg")), QSize(20, 15), kMaxPixels).isNull());
        QVERIFY(CJpegReader::read(m_dir->path(), QSize(20, 15), kMaxPixels).isNull());
    }

    void cmykLeftToTheToolkit()
    {
        // A CMYK JPEG from an independent writer: this reader declines it,
        // the thumbnail cache's reader still decodes it.
        const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
        if (convert.isEmpty())
            QSKIP("ImageMagick's convert is not installed");
        const QString rgb = m_dir->filePath(QStringLiteral("rgb.png"));
        const QString cmyk = m_dir->filePath(QStringLiteral("cmyk.jpg"));
        QVERIFY(scene(90, 60).save(rgb));
        // execute() waits for the program, so the file is complete when the result is compared;
        // any exit code but 0 fails the test.
        QCOMPARE(QProcess::execute(convert, {rgb, QStringLiteral("-colorspace"), QStringLiteral("CMYK"), cmyk}), 0);
        QVERIFY(CJpegReader::read(cmyk, QSize(45, 30), kMaxPixels).isNull());
        const QImage decoded = CStorage::readThumbAt(cmyk, QSize(45, 30));
        QCOMPARE(decoded.size(), QSize(45, 30));
        // In 45 x 30 the yellow quarter starts near column 22 and row 15, so this pixel is inside
        // it. The limits are wide because the colour went through CMYK and back.
        const QColor corner = decoded.pixelColor(40, 26);
        QVERIFY2(corner.red() > 180 && corner.green() > 180 && corner.blue() < 90, qPrintable(corner.name()));
    }

    void manyThreadsAtOnce()
    {
        // Each thread its own decoder: the same pictures as one by one.
        QStringList paths;
        for (int i = 0; i < 48; ++i) {
            paths << m_dir->filePath(QStringLiteral("t%1.jpg").arg(i));
            // Every file has its own size, from 200 x 150 to 247 x 244, so a decoder that mixed up
            // state between threads would give a different picture.
            QVERIFY(writeJpeg(paths.last(), scene(200 + i, 150 + 2 * i)));
        }
        QVector<QImage> single;
        // The reference pictures are decoded on one thread, before any other starts.
        for (const QString &path : qAsConst(paths))
            single << CJpegReader::read(path, QSize(64, 48), kMaxPixels);
        // Sized in full before the threads start, so that each writes only to elements of its own
        // and the vector never grows under them.
        QVector<QImage> parallel(paths.size());
        std::atomic<int> next(0);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&]() {
                // The atomic increment gives each index to exactly one thread; a thread ends when
                // it draws an index past the last path.
                for (int i = next++; i < paths.size(); i = next++)
                    parallel[i] = CJpegReader::read(paths.at(i), QSize(64, 48), kMaxPixels);
            });
        }
        // The threads use local variables by reference, so all must have ended before the results
        // are compared or the function returns.
        for (std::thread &thread : threads)
            thread.join();
        for (int i = 0; i < paths.size(); ++i)
            QVERIFY2(parallel.at(i) == single.at(i), qPrintable(paths.at(i)));
    }

private:
    // Owns the folder; deleting the object removes the folder with the files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

PK_TEST_MAIN(TestJpegReader)
#include "tst_jpegreader.moc"
