// Collection files made to hurt the reader: NaNs with payloads beside a
// Formula field, small files that ask for gigabytes, and icons that name
// files on this disk or carry entry names and sizes.

#include "testenv.h"
#include "testbuilders.h"
#include "collectionfiles.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "collection/collectionreader.h"
#include "collection/constructbasefile.h"
#include "collection/datafile.h"

namespace {

double fromBits(quint64 bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

quint64 toBits(double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

const quint64 kQuietNaN = 0x7FF8000000000000ull;
const quint64 kNegativeQuietNaN = 0xFFF8000000000000ull;

QByteArray saveToBytes(CDataFile &data)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_4_6);
    if (!data.save(out, QString(), QString(), false, false))
        return QByteArray();
    return bytes;
}

int loadFromBytes(CDataFile &data, const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_6);
    return data.load(in, QString(), QString(), nullptr);
}

int loadFromFile(CDataFile &data, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 99;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_4_6);
    return data.load(in, QString(), QString(), nullptr);
}

// Runs work in a child process whose address space may grow by at most
// extraBytes; gives the child's exit code, or -signal when it was killed
// (an allocation beyond the limit aborts).
int runWithMemoryLimit(qint64 extraBytes, const std::function<int()> &work)
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1000;
    const qint64 pages = statm.readAll().split(' ').value(0).toLongLong();
    const qint64 current = pages * sysconf(_SC_PAGESIZE);
    const pid_t pid = fork();
    if (pid < 0)
        return -1001;
    if (pid == 0) {
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = rlim_t(current + extraBytes);
        setrlimit(RLIMIT_AS, &limit);
        _exit(work());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

QImage filledImage(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// An icon in the toolkit's stream form with two picture entries that carry a
// file name and a size other than the picture's.
QByteArray namedIconBytes()
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    out << QStringLiteral("QPixmapIconEngine") << qint32(2);
    out << QPixmap::fromImage(filledImage(16, 16, Qt::red)) << QStringLiteral("x.png")
        << QSize(32, 32) << quint32(QIcon::Normal) << quint32(QIcon::Off);
    out << QPixmap::fromImage(filledImage(24, 24, Qt::blue)) << QString(QLatin1String(""))
        << QSize(48, 48) << quint32(QIcon::Disabled) << quint32(QIcon::On);
    return bytes;
}

QByteArray iconBytes(const QIcon &icon)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    out << icon;
    return bytes;
}

QIcon readIconFrom(const QByteArray &bytes, bool *readerOk = nullptr)
{
    QDataStream in(bytes);
    CCollectionReader reader(in);
    const QIcon icon = reader.readIcon();
    if (readerOk)
        *readerOk = reader.ok();
    return icon;
}

} // namespace

class TestDamagedFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFile::exists(QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/gen_heavy_qvd.py")));
    }

    void nanNumbersOpenBesideAFormula_data()
    {
        QTest::addColumn<quint64>("bits");
        QTest::newRow("negative NaN with payload") << quint64(0xFFFF000000000001ull);
        QTest::newRow("signalling NaN") << quint64(0x7FF0000000000001ull);
        QTest::newRow("NaN with high payload") << quint64(0x7FFFFFFFFFFFFFFFull);
        QTest::newRow("negative quiet NaN") << kNegativeQuietNaN;
        QTest::newRow("negative NaN with low payload") << quint64(0xFFF8000000000001ull);
        QTest::newRow("quiet NaN with low payload") << quint64(0x7FF8000000000001ull);
        QTest::newRow("all ones") << quint64(0xFFFFFFFFFFFFFFFFull);
        QTest::newRow("quiet NaN") << kQuietNaN;
        QTest::newRow("infinity") << quint64(0x7FF0000000000000ull);
        QTest::newRow("minus infinity") << quint64(0xFFF0000000000000ull);
    }

    // A damaged Number, Location or stored formula result goes into the
    // script engine at opening: a NaN with a payload must arrive as the one
    // quiet NaN; the two plain quiet NaNs arrive as they are stored.
    void nanNumbersOpenBesideAFormula()
    {
        QFETCH(quint64, bits);
        const double value = fromBits(bits);

        CDataFile written(nullptr, nullptr);
        written.doc.fields = {makeField(CDataFile::DT_NUMBER, "price"),
                              makeField(CDataFile::DT_LOCATION, "place"),
                              makeField(CDataFile::DT_FORMULA, "three"),
                              makeField(CDataFile::DT_FORMULA, "twice")};
        addItems(written, 2);
        for (CDataFile::slinedata *item : written.doc.items) {
            *item->values[0].number() = value;
            item->values[1].location()->latitude = value;
            item->values[1].location()->longitude = value;
            item->values[2].formula()->formula = QStringLiteral("1+2");
            item->values[2].formula()->number = value;
            item->values[3].formula()->formula = QStringLiteral("f_price*2");
            item->values[3].formula()->number = value;
        }
        const QByteArray bytes = saveToBytes(written);
        QVERIFY(!bytes.isEmpty());

        CDataFile read(nullptr, nullptr);
        QCOMPARE(loadFromBytes(read, bytes), CDataFile::kLoadOk);
        QCOMPARE(read.doc.items.size(), 2);
        for (const CDataFile::slinedata *item : read.doc.items) {
            QCOMPARE(item->values.at(2).formula()->number, 3.0);
            const double price = *item->values.at(0).number();
            const double twice = item->values.at(3).formula()->number;
            if (std::isnan(value)) {
                const bool plain = bits == kQuietNaN || bits == kNegativeQuietNaN;
                QCOMPARE(toBits(price), plain ? bits : kQuietNaN);
                QCOMPARE(toBits(item->values.at(1).location()->latitude), plain ? bits : kQuietNaN);
                QVERIFY(std::isnan(twice));
            } else {
                QCOMPARE(toBits(price), bits);
                QCOMPARE(twice, value * 2);
            }
        }
    }

    void plainQuietNaNsKeepTheirBytes_data()
    {
        QTest::addColumn<quint64>("bits");
        QTest::newRow("FFF8...") << kNegativeQuietNaN;
        QTest::newRow("7FF8...") << kQuietNaN;
    }

    // The standard collection as shipped, with a Formula field: Number,
    // Location and formula results that hold a plain quiet NaN (what failed
    // formulas leave and existing files hold) open and save again byte for
    // byte, and the formulas that read them still run.
    void plainQuietNaNsKeepTheirBytes()
    {
        QFETCH(quint64, bits);
        const double nan = fromBits(bits);
        CDataFile written(nullptr, nullptr);
        constructBaseFile(&written, QStringLiteral("Books"), QImage(),
                          pkTestDataFolder() + QStringLiteral("images/"));
        written.doc.fields.append(makeField(CDataFile::DT_FORMULA, QStringLiteral("worth")));
        written.doc.fields.append(makeField(CDataFile::DT_FORMULA, QStringLiteral("broken")));
        written.doc.fields.append(makeField(CDataFile::DT_LOCATION, QStringLiteral("where")));
        addItems(written, 3);
        const int price = written.indexByFieldID(QStringLiteral("price"));
        const int value = written.indexByFieldID(QStringLiteral("value"));
        const int worth = written.indexByFieldID(QStringLiteral("worth"));
        const int broken = written.indexByFieldID(QStringLiteral("broken"));
        const int where = written.indexByFieldID(QStringLiteral("where"));
        QVERIFY(price >= 0 && value >= 0);
        for (CDataFile::slinedata *item : written.doc.items) {
            *item->values[price].number() = nan;
            *item->values[value].number() = 12.5;
            item->values[worth].formula()->formula = QStringLiteral("f_price * 2");
            item->values[worth].formula()->number = nan;
            item->values[broken].formula()->formula = QStringLiteral("f_nosuch + 1");
            item->values[broken].formula()->number = nan;
            item->values[where].location()->latitude = nan;
            item->values[where].location()->longitude = 7.25;
        }
        // As the program leaves them: every formula computed once (the
        // default values' formulas give NaN, the items' keep theirs).
        written.calcFormula(written.doc.defaultLine, 0);
        for (int i = 0; i < written.doc.items.size(); ++i)
            written.calcFormula(written.doc.items.at(i), i);
        const QByteArray file = saveToBytes(written);
        QVERIFY(!file.isEmpty());

        CDataFile read(nullptr, nullptr);
        QCOMPARE(loadFromBytes(read, file), CDataFile::kLoadOk);
        QCOMPARE(read.doc.items.size(), 3);
        for (const CDataFile::slinedata *item : read.doc.items) {
            QCOMPARE(toBits(*item->values.at(price).number()), bits);
            QCOMPARE(toBits(item->values.at(worth).formula()->number), bits);
            QCOMPARE(toBits(item->values.at(broken).formula()->number), bits);
            QCOMPARE(toBits(item->values.at(where).location()->latitude), bits);
        }
        QCOMPARE(saveToBytes(read), file);

        // A formula that gives a number again replaces the stored NaN.
        for (CDataFile::slinedata *item : read.doc.items)
            *item->values[price].number() = 4;
        read.calcFormula(read.doc.items.first(), 0);
        QCOMPARE(read.doc.items.first()->values.at(worth).formula()->number, 8.0);
    }

    void smallFilesThatAskForGigabytes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("small");
        QTest::newRow("2,000 empty fields x 50,000 items") << QStringLiteral("nonefields")
                                                             << QStringLiteral("20");
        QTest::newRow("page icon of three 8,000 x 8,000 pictures") << QStringLiteral("bigicons")
                                                                    << QStringLiteral("64");
    }

    // Refused as damaged within 1 GB more address space, and the collection
    // open before stays as it was.
    void smallFilesThatAskForGigabytes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, small);
        QTemporaryDir dir;
        const QString generator = QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/gen_heavy_qvd.py");
        const QString path = dir.filePath(kind + QStringLiteral(".qvd"));
        QCOMPARE(QProcess::execute(QStringLiteral("python3"), {generator, kind, path}), 0);
        QVERIFY(QFileInfo(path).size() < 2 * 1024 * 1024);

        // The same shape at a size the file can justify opens.
        const QString smallPath = dir.filePath(QStringLiteral("small.qvd"));
        QCOMPARE(QProcess::execute(QStringLiteral("python3"), {generator, kind, smallPath, small}), 0);
        {
            // Closed before the fork below, so that the worker freeing what
            // its open replaced is not inside the allocator when the child is
            // copied: the sanitizer's allocator is not made safe across a fork.
            CDataFile opened(nullptr, nullptr);
            QCOMPARE(loadFromFile(opened, smallPath), CDataFile::kLoadOk);
        }

        const QString good = dir.filePath(QStringLiteral("good.qvd"));
        QVERIFY(writeTitleCollection(good, QStringLiteral("Kept"), QStringLiteral("id"), 3));

        const int code = runWithMemoryLimit(qint64(1) << 30, [&]() {
            CDataFile data(nullptr, nullptr);
            if (loadFromFile(data, good) != CDataFile::kLoadOk)
                return 10;
            const int result = loadFromFile(data, path);
            if (result != CDataFile::kLoadDamaged)
                return 11;
            if (data.doc.title != QLatin1String("Kept") || data.doc.items.size() != 3
                || *data.doc.items.at(2)->values.at(0).text() != QLatin1String("Item 2"))
                return 12;
            return 0;
        });
        QCOMPARE(code, 0);
    }

    // Entry file names and sizes survive reading, so reading and writing an
    // icon gives back the same bytes, in the reader and through a whole file.
    void iconRoundTripKeepsNamesAndSizes()
    {
        const QByteArray stored = namedIconBytes();
        bool ok = false;
        const QIcon icon = readIconFrom(stored, &ok);
        QVERIFY(ok);
        QVERIFY(!icon.isNull());
        QCOMPARE(iconBytes(icon), stored);

        CDataFile written(nullptr, nullptr);
        CDataFile::sentryform page;
        page.title = QStringLiteral("Page");
        page.icon = icon;
        written.doc.pages.append(page);
        addItems(written, 0);
        const QByteArray file = saveToBytes(written);
        QVERIFY(file.contains(stored));
        CDataFile read(nullptr, nullptr);
        QCOMPARE(loadFromBytes(read, file), CDataFile::kLoadOk);
        QCOMPARE(read.doc.pages.size(), 1);
        QCOMPARE(iconBytes(read.doc.pages.at(0).icon), stored);
        QCOMPARE(saveToBytes(read), file);
    }

    // The standard collection with the page icons as shipped reads and
    // writes back byte for byte.
    void shippedCollectionRoundTrip()
    {
        CDataFile written(nullptr, nullptr);
        constructBaseFile(&written, QStringLiteral("Books"), QImage(),
                          pkTestDataFolder() + QStringLiteral("images/"));
        QVERIFY(!written.doc.pages.isEmpty());
        QVERIFY(!written.doc.pages.at(0).icon.isNull());
        addItems(written, 2);
        const QByteArray file = saveToBytes(written);
        QVERIFY(!file.isEmpty());
        CDataFile read(nullptr, nullptr);
        QCOMPARE(loadFromBytes(read, file), CDataFile::kLoadOk);
        QCOMPARE(read.doc.pages.size(), written.doc.pages.size());
        for (int i = 0; i < read.doc.pages.size(); ++i)
            QCOMPARE(iconBytes(read.doc.pages.at(i).icon), iconBytes(written.doc.pages.at(i).icon));
        QCOMPARE(saveToBytes(read), file);
    }

    void iconsNeverPickFilesOnThisDisk_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readerOk");

        const QString picture = m_dir.filePath(QStringLiteral("planted.png"));
        QVERIFY(filledImage(8, 8, Qt::green).save(picture));
        // The toolkit would load this file for the theme name as it stands.
        QVERIFY(!QIcon::fromTheme(picture).isNull());

        QByteArray theme;
        {
            QDataStream out(&theme, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_4_6);
            out << QStringLiteral("QIconLoaderEngine") << picture;
        }
        QTest::newRow("absolute theme name") << theme << true;

        QByteArray relative;
        {
            QDataStream out(&relative, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_4_6);
            out << QStringLiteral("QIconLoaderEngine")
                << (QStringLiteral("../../../../..") + picture);
        }
        QTest::newRow("relative theme path") << relative << true;

        QByteArray entry;
        {
            QDataStream out(&entry, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_4_6);
            out << QStringLiteral("QPixmapIconEngine") << qint32(1) << qint32(0) << picture
                << QSize(8, 8) << quint32(0) << quint32(0);
        }
        QTest::newRow("entry without a picture names a file") << entry << true;
    }

    void iconsNeverPickFilesOnThisDisk()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readerOk);
        bool ok = false;
        const QIcon icon = readIconFrom(bytes, &ok);
        QCOMPARE(ok, readerOk);
        QVERIFY(icon.isNull());
        QVERIFY(icon.availableSizes().isEmpty());
    }
};

PK_TEST_MAIN(TestDamagedFiles)
#include "tst_damagedfiles.moc"
