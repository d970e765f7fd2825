// The JPEG frame-header reader: sizes agree with the toolkit's decoder on
// files its writer makes and on the program's own picture, and crafted
// headers (truncated, lying, endless) give no size without reading far.
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

#include "collection/jpegheader.h"
#include "testenv.h"

namespace {

// High byte first, as JPEG stores its numbers: 300 is 0x012C and gives 01 2C. Only the low 16 bits
// are kept, so a value above 65535 would wrap.
QByteArray word(int value)
{
    QByteArray bytes(2, '\0');
    bytes[0] = char((value >> 8) & 0xFF);
    bytes[1] = char(value & 0xFF);
    return bytes;
}

// A segment: marker code, length, payload.
QByteArray segment(uchar code, const QByteArray &payload)
{
    // The length counts its own two bytes but not the marker: an empty payload gives 2, and 65533
    // bytes give 65535, the most that word() can hold.
    return QByteArray("\xFF") + char(code) + word(payload.size() + 2) + payload;
}

// A frame header's payload: precision, lines, samples per line, one component.
QByteArray frame(int width, int height)
{
    // Lines go before samples per line, the reverse of the parameters. The literal needs its
    // explicit length of 4 because it ends in a zero byte; the payload is 9 bytes in all.
    return QByteArray(1, char(8)) + word(height) + word(width) + QByteArray("\x01\x01\x11\x00", 4);
}

const QByteArray kStart("\xFF\xD8", 2);
const QByteArray kScan = segment(0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6));

// The result of write() is not looked at here; agreesWithTheDecoder() notices a failed write
// because the toolkit then finds no size in the bytes.
QByteArray written(const QImage &image, bool progressive, bool optimized, const QString &text = QString())
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.setOptimizedWrite(optimized);
    if (!text.isEmpty())
        writer.setText(QStringLiteral("Description"), text);
    writer.write(image);
    return bytes;
}

// QBuffer takes a pointer to a non-const array, hence the copy.
QSize sizeOf(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return CJpegHeader::size(&buffer);
}

QSize decoderSize(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "jpeg").size();
}

} // namespace

class TestJpegHeader : public QObject
{
    Q_OBJECT

private slots:
    void agreesWithTheDecoder_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QImage colour(384, 268, QImage::Format_RGB32);
        colour.fill(Qt::darkCyan);
        // 3000 is 0x0BB8, so both bytes of the height count, and a swap of width and height shows
        // at once.
        QImage grey(17, 3000, QImage::Format_Grayscale8);
        grey.fill(90);
        QTest::newRow("baseline") << written(colour, false, false);
        QTest::newRow("progressive") << written(colour, true, false);
        QTest::newRow("optimized") << written(colour, false, true);
        QTest::newRow("grey, tall") << written(grey, false, false);
        // The pixels are never filled in: only the size is compared.
        QTest::newRow("one pixel") << written(QImage(1, 1, QImage::Format_RGB32), false, false);
        QTest::newRow("wide") << written(QImage(4000, 2, QImage::Format_RGB32), false, false);
        // The long text makes the reader pass about 30000 bytes before it meets the frame.
        QTest::newRow("comment before the frame")
            << written(colour, false, false, QString(30000, QLatin1Char('x')));
        // A thumbnail cache file holds its pictures one after another: the
        // first one's size counts.
        QTest::newRow("two pictures")
            << written(colour, false, false) + written(QImage(50, 60, QImage::Format_RGB32), false, false);
    }
    void agreesWithTheDecoder()
    {
        QFETCH(QByteArray, bytes);
        const QSize expected = decoderSize(bytes);
        // Without this check two invalid sizes would compare equal and a row could pass having
        // tested nothing.
        QVERIFY(expected.isValid());
        QCOMPARE(sizeOf(bytes), expected);
    }

    void shippedPicturesAndFiles()
    {
        // Every JPEG the program ships, read from its file.
        int seen = 0;
        QDirIterator it(pkTestDataFolder(), {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QSize expected = QImageReader(path, "jpeg").size();
            QVERIFY2(expected.isValid(), qPrintable(path));
            QCOMPARE(CJpegHeader::size(path), expected);
            ++seen;
        }
        // A folder without any JPEG would skip the loop and pass unnoticed.
        QVERIFY(seen > 0);
        QVERIFY(!CJpegHeader::size(QStringLiteral("/no/such/file.jpg")).isValid());
        QTemporaryDir folder;
        // A folder's path exists but holds no picture data, so it must give an invalid size like
        // the missing file above.
        QVERIFY(!CJpegHeader::size(folder.path()).isValid());
    }

    void craftedHeaders_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size"); // invalid: none

        // The explicit length keeps the zero bytes inside the literal; without it the payload
        // would end after "JFIF".
        const QByteArray app = segment(0xE0, QByteArray("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
        const QByteArray sof = segment(0xC0, frame(300, 200));
        QTest::newRow("plain") << kStart + app + sof + kScan << QSize(300, 200);
        // mid(1) drops the frame's own 0xFF, so three 0xFF bytes stand before the code instead of
        // one.
        QTest::newRow("fill bytes before the code") << kStart + QByteArray("\xFF\xFF\xFF") + sof.mid(1) << QSize(300, 200);
        QTest::newRow("stray bytes between segments") << kStart + app + QByteArray("\x00\x12\x34\xFF\x00", 5) + sof
                                                    << QSize(300, 200);
        // These two markers have no length. A reader that expected one after 0xD3 would take FF 01
        // as 65281 and jump past the frame.
        QTest::newRow("restart and temporary markers") << kStart + QByteArray("\xFF\xD3\xFF\x01", 4) + sof
                                                     << QSize(300, 200);
        QTest::newRow("extended") << kStart + segment(0xC1, frame(7, 9)) << QSize(7, 9);
        QTest::newRow("progressive") << kStart + segment(0xC2, frame(640, 1)) << QSize(640, 1);
        QTest::newRow("arithmetic") << kStart + segment(0xC9, frame(65535, 65535)) << QSize(65535, 65535);
        // Of the frame codes tried here, 0xC0, 0xC1, 0xC2 and 0xC9 give a size; 0xC3 and 0xC5 give
        // none although their payload is well formed.
        QTest::newRow("lossless") << kStart + segment(0xC3, frame(300, 200)) << QSize();
        QTest::newRow("hierarchical") << kStart + segment(0xC5, frame(300, 200)) << QSize();
        QTest::newRow("no width") << kStart + segment(0xC0, frame(0, 200)) << QSize();
        QTest::newRow("lines given later") << kStart + segment(0xC0, frame(300, 0)) << QSize();
        QTest::newRow("scan before frame") << kStart + app + kScan + sof << QSize();
        QTest::newRow("end before frame") << kStart + app + QByteArray("\xFF\xD9", 2) + sof << QSize();
        QTest::newRow("second start") << kStart + kStart + sof << QSize();
        // A length of 1 is less than the length field itself, so there is no sensible place to go
        // on from.
        QTest::newRow("length below two") << kStart + QByteArray("\xFF\xE1\x00\x01", 4) + sof << QSize();
        // Length 5 leaves three payload bytes: the precision and 200 lines, but no width.
        QTest::newRow("short frame") << kStart + QByteArray("\xFF\xC0\x00\x05\x08\x00\xC8", 7) << QSize();
        // The segment claims 0x7FFF bytes, so the good frame behind it lies inside the claimed
        // payload and must not be found.
        QTest::newRow("segment past the end") << kStart + QByteArray("\xFF\xE1\x7F\xFF", 4) + sof << QSize();
        QTest::newRow("not a JPEG") << QByteArray("\x89PNG\r\n\x1A\n", 8) + sof << QSize();
        QTest::newRow("frame not at the start") << QByteArray("\x00", 1) + kStart + sof << QSize();
        QTest::newRow("empty") << QByteArray() << QSize();
        QTest::newRow("start only") << kStart << QSize();
        QTest::newRow("fill bytes to the end") << kStart + QByteArray(5000, '\xFF') << QSize();
        // Every cut of a good header.
        const QByteArray whole = kStart + app + sof;
        // The whole header is 2 + 18 + 13 = 33 bytes and the cuts run from 0 to 31. The loop
        // leaves out the cut that loses only the last byte.
        for (int cut = 0; cut < whole.size() - 1; ++cut)
            QTest::newRow(qPrintable(QStringLiteral("cut at %1").arg(cut))) << whole.left(cut) << QSize();

        // Large segments are passed over by seeking, up to the scan limit.
        const QByteArray big = segment(0xE1, QByteArray(65533, 'e'));
        // Each big segment takes 65537 bytes. One fewer than fit leaves room for the start marker
        // and the frame; two more than that go past the limit.
        const int within = int(CJpegHeader::kMaxScan / big.size()) - 1;
        QTest::newRow("large segments within the limit") << kStart + big.repeated(within) + sof << QSize(300, 200);
        QTest::newRow("large segments past the limit") << kStart + big.repeated(within + 2) + sof << QSize();
        const QByteArray tiny = segment(0xFE, QByteArray());
        // The frame counts as a segment too: kMaxSegments - 1 empty comments before it are
        // accepted, one more is not.
        QTest::newRow("most segments") << kStart + tiny.repeated(CJpegHeader::kMaxSegments - 1) + sof
                                       << QSize(300, 200);
        QTest::newRow("too many segments") << kStart + tiny.repeated(CJpegHeader::kMaxSegments) + sof << QSize();
        QTest::newRow("garbage past the limit") << kStart + QByteArray(int(CJpegHeader::kMaxScan), 'g') + sof
                                                << QSize();
    }
    void craftedHeaders()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QCOMPARE(sizeOf(bytes), size);
        // Where the decoder gives a size too, it is the same.
        const QSize decoder = decoderSize(bytes);
        // The toolkit may refuse a crafted header that this reader accepts, so the two are
        // compared only when both give a size.
        if (size.isValid() && decoder.isValid())
            QCOMPARE(decoder, size);
    }

    void deviceNotReadable()
    {
        QByteArray bytes = kStart + segment(0xC0, frame(3, 4));
        QBuffer closed(&bytes);
        QVERIFY(!CJpegHeader::size(&closed).isValid());
        // The cast picks the overload for devices, since size() also takes a path.
        QVERIFY(!CJpegHeader::size(static_cast<QIODevice *>(nullptr)).isValid());
        QBuffer open(&bytes);
        open.open(QIODevice::ReadOnly);
        // Position 3 is the frame's code byte, behind the start marker; a reader that began there
        // would find no JPEG.
        open.seek(3); // read from the start whatever the position
        QCOMPARE(CJpegHeader::size(&open), QSize(3, 4));
    }
};

PK_TEST_MAIN(TestJpegHeader)
#include "tst_jpegheader.moc"
