// The thumbnail cache of the picture store: cache file names, registering
// items, stale-file removal, the bound on decoded thumbnails and renumbering
// after a delete.
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <utime.h>

#include "platform/progresssink.h"
#include "collection/renumberabove.h"
#include "collection/storage.h"
#include "testenv.h"
#include "thumbcachefiles.h"

namespace {

// Cache names contain a hash of the picture's modification time in seconds, so the tests pin that
// time. Moving a file from kTime1 to kTime2 must change its cache name.
const QDateTime kTime1(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC);
const QDateTime kTime2(QDate(2021, 6, 1), QTime(8, 30), Qt::UTC);
const QString kTableFolder = QStringLiteral("/collections/Books.cch/");

QImage picture(int w, int h, QColor colour = Qt::darkCyan)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Gives the last 16 characters of a cache name: the picture id in lower-case hex, padded with
// zeros, so 26 becomes 000000000000001a.
QString hex16(int id)
{
    return QStringLiteral("%1").arg(id, 16, 16, QLatin1Char('0'));
}

// QDir::System also brings in links whose target is gone, and sorting by name lets two listings
// taken at different moments be compared directly.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

// A real JPEG whose frame header claims 20000 x 20000 pixels (400
// megapixels): a reader learns the size without decoding anything.
QByteArray jpegClaimingHugeSize()
{
    return pkJpegClaiming(QSize(20000, 20000), false);
}

// Keeps the reported values in order, so a test can check the whole course of the progress and not
// just where it ended. Before the first report the current value reads as 0.
class CRecordingSink : public CProgressSink
{
public:
    void setProgressValue(int value) override { values.append(value); }
    int progressValue() const override { return values.isEmpty() ? 0 : values.last(); }
    QList<int> values;
};

} // namespace

// Each test works on a store of its own, with a picture folder and a cache folder inside a
// temporary folder. The usual path is addPicture, then loadThumbIcon to register the picture under
// an item position, then a check of the cache files, of thumbFileNames (paths per item) or of
// thumbImages (decoded pictures per item).
class TestThumbCache : public QObject
{
    Q_OBJECT
private:
    // Both pointers are set in init and released in cleanup. Qt Test runs a _data function before
    // init, so rows must not use the store or the two folder helpers below.
    QTemporaryDir *m_dir = nullptr;
    CStorage *m_store = nullptr;

    // The trailing slash matters here and in thumbFolder: the tests append file names directly,
    // and the folder text, slash included, goes into the hash of the cache name.
    QString imageFolder() const { return m_dir->path() + QStringLiteral("/books/"); }
    QString thumbFolder() const { return m_dir->path() + QStringLiteral("/cache.cch/"); }

    // Writes picture id into the picture folder with a fixed modification time.
    void addPicture(int id, const QImage &image, const QDateTime &time = kTime1)
    {
        const QString path = m_store->getNamebyID(id, false);
        QVERIFY(image.save(path, "JPG"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The time is set last because writing the picture would stamp it with the current time.
        // setFileTime needs an open file, hence the reopening after the save.
        QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
    }

    // The name given to each picture is just its id as text; the checks go by the id.
    QList<idNameImg> ids(std::initializer_list<int> list)
    {
        QList<idNameImg> result;
        for (const int id : list)
            result.append(idNameImg(id, QString::number(id)));
        return result;
    }

private slots:
    // Runs before each test function and before each data row, so no cache file or table entry
    // carries over from one row to the next. The temporary folder comes first because the store's
    // two paths are built from it.
    void init()
    {
        m_dir = new QTemporaryDir();
        QVERIFY(m_dir->isValid());
        m_store = pkMakeThumbStore(imageFolder(), thumbFolder());
        QVERIFY(m_store);
    }
    void cleanup()
    {
        // The store goes before the folder it works in, since deleting the QTemporaryDir removes
        // the files from disk.
        delete m_store;
        m_store = nullptr;
        delete m_dir;
        m_dir = nullptr;
    }

    // ---- names ----

    void cacheFileName()
    {
        addPicture(26, picture(10, 10));
        const QString name = QFileInfo(m_store->genNamebyID(26)).fileName();
        // 2 characters for "ij", 32 for the MD5 in hex and 16 for the id make 50.
        QCOMPARE(name.size(), 50);
        // The hash covers the cache folder's path followed by the time as decimal seconds.
        // Pictures with the same modification time therefore share these 32 characters, and the id
        // at the end is what tells them apart.
        const QString key = QString::fromLatin1(
            QCryptographicHash::hash((thumbFolder() + QString::number(kTime1.toSecsSinceEpoch())).toUtf8(),
                                     QCryptographicHash::Md5)
                .toHex());
        QCOMPARE(name, QStringLiteral("ij") + key + QStringLiteral("000000000000001a"));
        QCOMPARE(m_store->genNamebyID(26, 12345), thumbFolder() + name); // stamp unused
        QVERIFY(CStorage::isThumbFileName(name));

        // A missing picture file counts as time 4294967295.
        const QString missingKey = QString::fromLatin1(
            QCryptographicHash::hash((thumbFolder() + QStringLiteral("4294967295")).toUtf8(),
                                     QCryptographicHash::Md5)
                .toHex());
        // Picture 27 was not written, yet asking for its name still gives a well-formed one,
        // ending in 1b.
        QCOMPARE(m_store->genNamebyID(27), thumbFolder() + QStringLiteral("ij") + missingKey + hex16(27));

        // A changed picture file gets a new cache name.
        QFile file(m_store->getNamebyID(26, false));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(kTime2, QFileDevice::FileModificationTime));
        file.close();
        // The id is still 26, so the difference can come only from the hash of the new time.
        QVERIFY(QFileInfo(m_store->genNamebyID(26)).fileName() != name);
    }

    // An identity made of up to 64 hex digits is used as it stands, case included; other text is
    // replaced by its MD5 in hex.
    void cacheFolderOfACollection_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("folderPart");
        const auto md5 = [](const QString &s) {
            return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Md5).toHex());
        };
        QTest::newRow("hex") << QStringLiteral("0123abcdef") << QStringLiteral("0123abcdef");
        QTest::newRow("upper-case hex") << QStringLiteral("ABCDEF12") << QStringLiteral("ABCDEF12");
        // This row and the next mark the limit: 64 digits pass unchanged, 65 are hashed although
        // they are all hex.
        QTest::newRow("64 digits") << QString(64, QLatin1Char('f')) << QString(64, QLatin1Char('f'));
        QTest::newRow("65 digits") << QString(65, QLatin1Char('f')) << md5(QString(65, QLatin1Char('f')));
        // Hashing keeps dots and slashes from an identity out of the path, so it cannot lead to
        // another folder.
        QTest::newRow("path") << QStringLiteral("../../etc") << md5(QStringLiteral("../../etc"));
        QTest::newRow("slash") << QStringLiteral("ab/cd") << md5(QStringLiteral("ab/cd"));
        QTest::newRow("empty") << QString() << md5(QString());
    }
    void cacheFolderOfACollection()
    {
        QFETCH(QString, identity);
        QFETCH(QString, folderPart);
        // The folder part and the collection name are joined without a separator: 0123abcdef and
        // Books give 0123abcdefBooks.cch.
        QCOMPARE(CStorage::thumbFolderFor(QStringLiteral("/home/u/.local/share"), identity,
                                          QStringLiteral("Books")),
                 QStringLiteral("/home/u/.local/share/OstrelPK/") + folderPart
                     + QStringLiteral("Books.cch/"));
    }

    // The way back from a cache path to its picture: the 16 hex digits give the id, which the
    // picture's name carries as 8 digits, so ...001a becomes img0000001a.jpg.
    void pictureOfACachePath_data()
    {
        QTest::addColumn<QString>("cachePath");
        QTest::addColumn<QString>("pictureName");
        QTest::newRow("id 26") << QStringLiteral("/x/ij0123456789abcdef0123456789abcdef000000000000001a")
                               << QStringLiteral("img0000001a.jpg");
        // The digits are found although .jpg.html follows them, and a name without the 32 hash
        // characters is enough.
        QTest::newRow("with suffix") << QStringLiteral("/x/ij00000000000000ff.jpg.html")
                                     << QStringLiteral("img000000ff.jpg");
        // Text that is no hex number gives id 0 and not an error.
        QTest::newRow("not hex") << QStringLiteral("/x/ijzzzzzzzzzzzzzzzz")
                                 << QStringLiteral("img00000000.jpg");
        // The digits stand for 4294967295, which is above the largest int, so the result is id 0
        // as for unreadable digits.
        QTest::newRow("beyond 32 bits") << QStringLiteral("/x/ij00000000ffffffff")
                                        << QStringLiteral("img00000000.jpg");
    }
    void pictureOfACachePath()
    {
        QFETCH(QString, cachePath);
        QFETCH(QString, pictureName);
        // The folder of the cache path, /x/, plays no part in the result, and neither file has to
        // exist.
        QCOMPARE(m_store->getNamebyPreview(cachePath), imageFolder() + pictureName);
    }

    void previewFileOfAPicture()
    {
        addPicture(26, picture(10, 10));
        const QString expected = m_store->genNamebyID(26);
        // No cache file has been written yet: the name is returned whether or not the file is
        // there.
        QCOMPARE(m_store->getNamePreviewbyID(26, false), expected);
        // With true as the second argument the call gives the cache folder in place of a file.
        QCOMPARE(m_store->getNamePreviewbyID(26, true), thumbFolder());
        // An entry 17 characters longer than the cache name is preferred.
        QFile longer(expected + QStringLiteral(".0123456789abcdef"));
        // Opening for writing is enough to create the entry; it stays empty because its name alone
        // decides. The suffix is a dot and 16 characters, 17 in all.
        QVERIFY(longer.open(QIODevice::WriteOnly));
        longer.close();
        // This suffix has 18 characters. Both entries exist at the last check, so the exact length
        // has to decide between them.
        QFile tooLong(expected + QStringLiteral(".0123456789abcdefg"));
        QVERIFY(tooLong.open(QIODevice::WriteOnly));
        tooLong.close();
        QCOMPARE(m_store->getNamePreviewbyID(26, false), longer.fileName());
    }

    // The folder's listing is kept while the folder stays as it was: a
    // longer entry added, replaced or removed later is seen at the next look,
    // also when the folder looked settled before.
    void previewFileFollowsTheFolder()
    {
        addPicture(26, picture(10, 10));
        addPicture(27, picture(10, 10));
        const QString expected = m_store->genNamebyID(26);
        const QString folder = thumbFolder();
        // A folder last changed long ago: its listing is kept.
        auto ageFolder = [&folder] {
            // One minute back is far enough from now that the folder no longer counts as just
            // changed.
            const time_t old = time_t(QDateTime::currentSecsSinceEpoch() - 60);
            // The two fields are access time and modification time. Adding or removing an entry
            // later sets the folder's modification time to the present again, which undoes the
            // ageing.
            struct utimbuf times = {old, old};
            QCOMPARE(::utime(QFile::encodeName(folder).constData(), &times), 0);
        };
        ageFolder();
        QCOMPARE(m_store->getNamePreviewbyID(26, false), expected);
        // The same question twice on an aged folder: the second answer may come from the kept
        // listing and has to agree with the first.
        QCOMPARE(m_store->getNamePreviewbyID(26, false), expected);

        QFile longer(expected + QStringLiteral(".0123456789abcdef"));
        // Creating the file changes the folder's modification time, so the listing kept a moment
        // ago no longer fits and the next look must find the new entry.
        QVERIFY(longer.open(QIODevice::WriteOnly));
        longer.close();
        QCOMPARE(m_store->getNamePreviewbyID(26, false), longer.fileName());
        // Ageing the folder again lets the listing that now holds the longer entry be kept in its
        // turn.
        ageFolder();
        QCOMPARE(m_store->getNamePreviewbyID(26, false), longer.fileName());
        // Another picture's name is not taken for this one.
        QCOMPARE(m_store->getNamePreviewbyID(27, false), m_store->genNamebyID(27));

        // An earlier name by the folder's order wins, as the listing gives it.
        QFile earlier(expected + QStringLiteral(".0000000000000000"));
        // Both entries have the right length; .0000000000000000 sorts before .0123456789abcdef and
        // is therefore taken.
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.close();
        QCOMPARE(m_store->getNamePreviewbyID(26, false), earlier.fileName());

        QVERIFY(earlier.remove());
        QVERIFY(longer.remove());
        // With both longer entries gone the answer falls back to the plain cache name, so a
        // removed file is not handed out from an old listing.
        QCOMPARE(m_store->getNamePreviewbyID(26, false), expected);
        ageFolder();
        QCOMPARE(m_store->getNamePreviewbyID(26, false), expected);
    }

    // ---- registering items ----

    void thumbnailSize_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<QSize>("thumbSize"); // invalid: empty cache file
        // The longer side is 128 * (quality + 1): 256, 384 and 512 for qualities 1 to 3. The
        // picture is 2000 x 1000, so the height is half of that.
        QTest::newRow("1") << 1 << QSize(256, 128);
        QTest::newRow("2") << 2 << QSize(384, 192);
        QTest::newRow("3") << 3 << QSize(512, 256);
        // Qualities 0 and 4 lie just outside the range of 1 to 3 and have no thumbnail size.
        QTest::newRow("0") << 0 << QSize();
        QTest::newRow("4") << 4 << QSize();
    }
    void thumbnailSize()
    {
        QFETCH(int, quality);
        QFETCH(QSize, thumbSize);
        m_store->settings.previewQuality = quality;
        // getImageSize gives the square that thumbnails are fitted into, 256 x 256 for quality 1,
        // and an invalid size for a quality out of range.
        QCOMPARE(m_store->getImageSize(), thumbSize.isValid() ? QSize(thumbSize.width(), thumbSize.width())
                                                              : QSize(-1, -1));
        addPicture(1, picture(2000, 1000, Qt::red));
        // The first argument is the item's position, and the ids are its pictures. The last two
        // flags stand for editing, which drops the item's decoded thumbnails, and for loading,
        // which accepts an existing cache file unchecked.
        m_store->loadThumbIcon(0, QList<QImage>(), 0, ids({1}), false, false);
        const QString cache = m_store->genNamebyID(1);
        QVERIFY(QFileInfo::exists(cache));
        if (!thumbSize.isValid()) {
            // The cache file is made even without a thumbnail size, but with no bytes. Reading it
            // gives one null image, so the list still has an entry for the picture.
            QCOMPARE(QFileInfo(cache).size(), qint64(0));
            QCOMPARE(m_store->getThumbImage(0).size(), 1);
            QVERIFY(m_store->getThumbImage(0).at(0).isNull());
            return;
        }
        const QImage thumb(cache, "JPG");
        QCOMPARE(thumb.size(), thumbSize);
        // JPEG does not keep colours exactly, so the centre is held to limits around red and not
        // compared for equality.
        const QColor centre = thumb.pixelColor(thumb.width() / 2, thumb.height() / 2);
        QVERIFY(centre.red() > 200 && centre.green() < 60 && centre.blue() < 60);
    }

    void onlyFirstPicturesAreListed()
    {
        for (int id = 1; id <= 3; ++id)
            addPicture(id, picture(40, 30));
        // previewPictures limits how many paths are registered for an item, not how many cache
        // files are written. The store starts with a limit of one, so three files are made and one
        // path is listed.
        m_store->loadThumbIcon(7, QList<QImage>(), 0, ids({1, 2, 3}), false, true);
        QCOMPARE(filesIn(thumbFolder()).size(), 3); // a cache file for every picture
        QCOMPARE(m_store->thumbFileNames.values(7), QList<QString>{m_store->genNamebyID(1)});

        m_store->settings.previewPictures = 5;
        // Registering item 7 again replaces its entries: the count is 3, not 4. The limit of 5 is
        // above the number of pictures and has no effect.
        m_store->loadThumbIcon(7, QList<QImage>(), 0, ids({1, 2, 3}), false, true);
        QCOMPARE(m_store->thumbFileNames.values(7).size(), 3);

        // An empty picture list forgets the item and writes nothing.
        m_store->loadThumbIcon(7, QList<QImage>(), 0, QList<idNameImg>(), false, false);
        QVERIFY(!m_store->thumbFileNames.contains(7));
        QCOMPARE(filesIn(thumbFolder()).size(), 3);
    }

    // An empty file is placed under the right cache name, and the same item is then registered
    // twice, the last flag being the only difference.
    void checkOnlyTrustsExistingFiles()
    {
        addPicture(1, picture(40, 30));
        const QString cache = m_store->genNamebyID(1);
        QFile empty(cache);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        m_store->loadThumbIcon(0, QList<QImage>(), 0, ids({1}), false, true);
        QCOMPARE(QFileInfo(cache).size(), qint64(0)); // taken as good while loading
        m_store->loadThumbIcon(0, QList<QImage>(), 0, ids({1}), false, false);
        QVERIFY(QFileInfo(cache).size() > 0); // rebuilt when checked
        // Small pictures are enlarged to the thumbnail size: 40 x 30 becomes 256 wide and 256 * 30
        // / 40 = 192 high.
        QCOMPARE(QImage(cache, "JPG").size(), QSize(256, 192));
    }

    void unreadablePicturesLeaveEmptyCacheFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("garbage") << QByteArray("not a picture");
        QTest::newRow("decompression bomb") << jpegClaimingHugeSize();
    }
    void unreadablePicturesLeaveEmptyCacheFiles()
    {
        QFETCH(QByteArray, bytes);
        // The bytes go straight to the path where the store looks for picture 5, because
        // addPicture can write only real pictures.
        QFile file(m_store->getNamebyID(5, false));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // The garbage row has 13 bytes, so this length check picks out the other row.
        if (bytes.size() > 100) // the bomb's header really claims 400 megapixels
            QCOMPARE(QImageReader(file.fileName()).size(), QSize(20000, 20000));

        m_store->loadThumbIcon(0, QList<QImage>(), 0, ids({5}), false, false);
        // A picture that is not decoded still gets its cache file, with size 0, and asking for a
        // scaled thumbnail then gives a null image.
        QCOMPARE(QFileInfo(m_store->genNamebyID(5)).size(), qint64(0));
        QVERIFY(m_store->getScaledThumbImage(5, 0, 100, 100).isNull());
    }

    void scaledThumbnail()
    {
        addPicture(3, picture(2000, 1000));
        // Nothing was registered before this call, so it has to make the cache file itself. 2000 x
        // 1000 fitted into 100 x 100 keeps its shape and gives 100 x 50.
        const QImage scaled = m_store->getScaledThumbImage(3, 0, 100, 100);
        QCOMPARE(scaled.size(), QSize(100, 50));
        QCOMPARE(QImage(m_store->genNamebyID(3), "JPG").size(), QSize(256, 128)); // cached on the way
        QCOMPARE(m_store->getScaledThumbImage(3, 0, 64, 64).size(), QSize(64, 32)); // from the cache

        // No picture: nothing is cached.
        QVERIFY(m_store->getScaledThumbImage(4, 0, 100, 100).isNull());
        QVERIFY(!QFileInfo::exists(m_store->genNamebyID(4)));
    }

    void thumbnailSizeForPrinting()
    {
        // Read from the cache file's head, fitted into the printed square.
        addPicture(3, picture(2000, 1000));
        m_store->loadThumbIcon(0, QList<QImage>(), 0, ids({3}), false, false);
        const QString cache = m_store->genNamebyID(3);
        // The cached thumbnail is 256 x 128, so the longer side becomes 80 and the other 80 * 128
        // / 256 = 40.
        QCOMPARE(CStorage::fittedThumbSize(cache, 80), QSize(80, 40));
        // readThumbAt is given the final size, while readThumbFitted works it out from the
        // square's side; both must arrive at the same picture size.
        QCOMPARE(CStorage::readThumbAt(cache, QSize(80, 40)).size(), QSize(80, 40));
        QCOMPARE(CStorage::readThumbFitted(cache, 80).size(), QSize(80, 40));

        // An empty cache file, one that claims 400 megapixels, none at all.
        QFile empty(m_dir->path() + QStringLiteral("/empty"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QVERIFY(CStorage::fittedThumbSize(empty.fileName(), 80).isEmpty());
        QFile bomb(m_dir->path() + QStringLiteral("/bomb"));
        QVERIFY(bomb.open(QIODevice::WriteOnly));
        bomb.write(jpegClaimingHugeSize());
        bomb.close();
        // The header can be read here, as its claimed size shows elsewhere, so the empty result is
        // a refusal of the size and not a failure to read it.
        QVERIFY(CStorage::fittedThumbSize(bomb.fileName(), 80).isEmpty());
        QVERIFY(CStorage::readThumbFitted(bomb.fileName(), 80).isNull());
        QVERIFY(CStorage::readThumbFitted(empty.fileName(), 80).isNull());
        QVERIFY(CStorage::fittedThumbSize(m_dir->path() + QStringLiteral("/none"), 80).isEmpty());
    }

    void neverWritesThroughALink()
    {
        addPicture(1, picture(40, 30));
        const QString outside = m_dir->path() + QStringLiteral("/outside.txt");
        QFile target(outside);
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write("keep");
        target.close();
        // The link stands exactly where the cache file of picture 1 belongs. Writing to that name
        // without regard to the link would overwrite outside.txt.
        QVERIFY(QFile::link(outside, m_store->genNamebyID(1)));
        m_store->loadThumbIcon(0, QList<QImage>(), 0, ids({1}), false, false);
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), QByteArray("keep"));
    }

    // ---- decoded thumbnails ----

    void decodedThumbnailsInPictureOrder()
    {
        m_store->settings.previewPictures = 3;
        // The three shapes differ so that the size alone shows which picture came back in which
        // place: 300 x 100 gives 256 x 85, since 256 / 3 is cut to 85.
        addPicture(1, picture(300, 100, Qt::red));
        addPicture(2, picture(100, 300, Qt::green));
        addPicture(3, picture(200, 200, Qt::blue));
        m_store->loadThumbIcon(0, QList<QImage>(), 0, ids({1, 2, 3}), false, false);
        const QList<QImage> thumbs = m_store->getThumbImage(0);
        QCOMPARE(thumbs.size(), 3);
        QCOMPARE(thumbs.at(0).size(), QSize(256, 85));
        QCOMPARE(thumbs.at(1).size(), QSize(85, 256));
        QCOMPARE(thumbs.at(2).size(), QSize(256, 256));
        QCOMPARE(m_store->getThumbImage(0).at(2).size(), QSize(256, 256)); // served from the table

        // No registered paths: nothing comes back and nothing is cached.
        QVERIFY(m_store->getThumbImage(1).isEmpty());
        // An item without paths must not leave an empty entry behind in the table of decoded
        // pictures.
        QVERIFY(!m_store->thumbImages.contains(1));
    }

    void decodedThumbnailsAreBounded_data()
    {
        QTest::addColumn<int>("perItem");
        QTest::newRow("one picture per item") << 1;
        QTest::newRow("three pictures per item") << 3;
    }
    // The 200 items share the same few pictures, but each item gets its own entry in thumbImages.
    // The limit counts pictures and not items, hence the row with three per item.
    void decodedThumbnailsAreBounded()
    {
        QFETCH(int, perItem);
        m_store->settings.previewPictures = perItem;
        for (int id = 1; id <= perItem; ++id)
            addPicture(id, picture(50, 50, QColor(40 * id, 0, 0)));
        QList<idNameImg> pictures;
        for (int id = 1; id <= perItem; ++id)
            pictures.append(idNameImg(id, QString()));

        // Holds copies of the first item's images. QImage shares its pixels between copies, so
        // they must outlive the table's own entry.
        QList<QImage> kept;
        for (int item = 0; item < 200; ++item) {
            m_store->loadThumbIcon(item, QList<QImage>(), 0, pictures, false, true);
            const QList<QImage> thumbs = m_store->getThumbImage(item);
            QCOMPARE(thumbs.size(), perItem);
            if (item == 0)
                kept = thumbs;
            // The bound leaves room for one item's pictures above the limit, because an item's
            // pictures are added together.
            QVERIFY2(m_store->thumbImages.count() <= CCashThumbImages::kMaxPictures + perItem,
                     qPrintable(QString::number(m_store->thumbImages.count())));
        }
        // After 200 items the table must still be nearly full, which a table that emptied itself
        // on reaching the limit would not guarantee.
        QVERIFY(m_store->thumbImages.count() > CCashThumbImages::kMaxPictures - perItem);
        // Pictures handed out earlier stay valid after their item was evicted.
        QCOMPARE(kept.size(), perItem);
        QCOMPARE(kept.at(0).size(), QSize(256, 256));
        // Picture 1 was filled with red 40; a limit of 20 allows for JPEG loss while proving that
        // the pixels can still be read.
        QVERIFY(qRed(kept.at(0).pixel(128, 128)) > 20);
    }

    void deleteRenumbersBothTables()
    {
        // Widths of 20 to 100 at height 20 give each picture its own shape, so a thumbnail's size
        // reveals its picture: the heights are 256, 128, 85, 64 and 51.
        for (int id = 1; id <= 5; ++id)
            addPicture(id, picture(20 * id, 20));
        for (int item = 0; item < 5; ++item) {
            m_store->loadThumbIcon(item, QList<QImage>(), 0, ids({item + 1}), false, false);
            QCOMPARE(m_store->getThumbImage(item).size(), 1);
        }
        // The paths of items 3 and 4 are noted before the delete, to be found again one position
        // lower.
        const QString third = m_store->thumbFileNames.value(3);
        const QString fourth = m_store->thumbFileNames.value(4);

        // The argument is the item's position, not a picture id: item 2, which shows picture 3,
        // goes, and items 3 and 4 become 2 and 3.
        m_store->delImageId(2);
        QCOMPARE(m_store->thumbFileNames.size(), 4);
        QCOMPARE(m_store->thumbFileNames.value(2), third);
        QCOMPARE(m_store->thumbFileNames.value(3), fourth);
        QVERIFY(!m_store->thumbFileNames.contains(4));
        // The decoded pictures are looked at before getThumbImage is called again, since that call
        // could fill a missing entry from the cache files and hide a wrong move.
        QVERIFY(m_store->thumbImages.contains(3) && !m_store->thumbImages.contains(4));
        QCOMPARE(m_store->thumbImages.count(), 4);
        // The decoded picture moved with its item (picture 4 is 80 wide).
        QCOMPARE(m_store->getThumbImage(2).at(0).size(), QSize(256, 64));
        // Picture 5 is 100 x 20, and 256 * 20 / 100 = 51.2 is cut to 51.
        QCOMPARE(m_store->getThumbImage(3).at(0).size(), QSize(256, 51));
    }

    void renumberingKeepsPictureOrder()
    {
        m_store->settings.previewPictures = 3;
        addPicture(1, picture(300, 100));
        addPicture(2, picture(100, 300));
        addPicture(3, picture(200, 200));
        m_store->loadThumbIcon(0, QList<QImage>(), 0, ids({3}), false, false);
        m_store->loadThumbIcon(1, QList<QImage>(), 0, ids({1, 2, 3}), false, false);
        // The order is noted before the delete. Moving several entries of one item by plain
        // reinsertion into a multi-hash would reverse them, since the newest comes first.
        const QList<QString> paths = m_store->thumbFileNames.values(1);
        // Decoding now puts the three images into the table, so the delete has to move them as
        // well as the paths.
        QCOMPARE(m_store->getThumbImage(1).size(), 3);
        m_store->delImageId(0);
        QCOMPARE(m_store->thumbFileNames.values(0), paths);
        const QList<QImage> thumbs = m_store->getThumbImage(0);
        QCOMPARE(thumbs.size(), 3);
        QCOMPARE(thumbs.at(0).size(), QSize(256, 85));
        QCOMPARE(thumbs.at(2).size(), QSize(256, 256));
    }

    // The table keeps a cache path as its shared prefix and the picture id:
    // every path comes back exactly as registered, whatever its form, in
    // the order of the registrations (newest first), also after a delete
    // renumbered the items.
    void thumbTableGivesBackEachPath_data()
    {
        QTest::addColumn<QString>("path");
        // Only strings: the folder need not exist (and the test's folder
        // is made after the rows).
        const QString usual = kTableFolder + QStringLiteral("ij") + QString(32, QLatin1Char('a'));
        QTest::newRow("cache path") << usual + hex16(0x1f57);
        // This is 4294967295, the largest number a quint32 holds, so it must survive without a
        // sign or an overflow.
        QTest::newRow("largest id") << usual + QStringLiteral("00000000ffffffff");
        QTest::newRow("id zero") << usual + hex16(0);
        // The lower 32 bits of this number are just 1. A table that cut the id to 32 bits would
        // give back a path ending in ...00000001.
        QTest::newRow("id beyond 32 bits") << usual + QStringLiteral("0000000100000001");
        // The same number as in the first row, but rebuilding the path from the number would give
        // lower-case digits, so this spelling has to be preserved.
        QTest::newRow("upper-case digits") << usual + QStringLiteral("0000000000001F57");
        QTest::newRow("no digits at the end") << kTableFolder + QStringLiteral("picture.jpg");
        // Three characters are fewer than the 16 an id takes, so splitting off the digits must
        // allow for short text.
        QTest::newRow("shorter than an id") << QStringLiteral("abc");
        QTest::newRow("empty") << QString();
    }

    void thumbTableGivesBackEachPath()
    {
        QFETCH(QString, path);
        const QString other = kTableFolder + QStringLiteral("ij") + QString(32, QLatin1Char('b')) + hex16(7);
        CThumbNames table;
        // Item 5 gets a second path of ordinary form first, so a path of unusual form has to share
        // an item with it and come out ahead of it.
        table.insert(5, other);
        table.insert(5, path);
        table.insert(9, path);
        QCOMPARE(table.values(5), (QList<QString>{path, other}));
        QCOMPARE(table.value(9), path);
        QCOMPARE(table.count(5), 2);
        QCOMPARE(table.size(), 3);
        // Items above 6 move down by one: 9 becomes 8, while 5 stays where it is.
        table.renumberAbove(6);
        QVERIFY(!table.contains(9));
        QCOMPARE(table.values(8), QList<QString>{path});
        QCOMPARE(table.values(5), (QList<QString>{path, other}));
        // Removing an item drops both of its paths at once, which leaves the single entry of item
        // 8.
        table.remove(5);
        QCOMPARE(table.size(), 1);
        QVERIFY(table.value(5).isNull());

        // Registered by prefix and id, as the open does, a cache path is the
        // same string.
        quint32 id = 0;
        // Rows whose path does not have the form of a cache name stop here; id is filled only for
        // the others.
        if (CThumbNames::idOfCacheName(path, &id)) {
            // Without the 16 digits the prefix ends in "ij" and 32 hash characters, 34 in all.
            // What stands before them is the folder, and prefixNumber takes folder and hash apart.
            const QString prefix = path.left(path.size() - 16);
            CThumbNames byId;
            byId.insert(1, byId.prefixNumber(prefix.left(prefix.size() - 34), prefix.right(32)), id);
            QCOMPARE(byId.value(1), path);
        }
    }

    // The table keeps each item's paths newest first through inserts,
    // removals and the renumbering after an item goes, for items in its
    // position range and outside it alike, as the hash it replaced did
    // (that hash, renumbered as before, is the model here).
    void thumbTableFollowsTheHashItReplaced()
    {
        const QString prefix = kTableFolder + QStringLiteral("ij") + QString(32, QLatin1Char('c'));
        // Every fifth number gives a path without the cache form, so both kinds of entry mix
        // within the same items: 10 gives whole10.jpg, 11 gives the prefix and ...000b.
        const auto pathOf = [&](int n) {
            return n % 5 == 0 ? kTableFolder + QStringLiteral("whole%1.jpg").arg(n) : prefix + hex16(n);
        };
        // Positions from zero, and ones no collection reaches (negative, the
        // largest), which the table keeps apart.
        const QVector<int> items = {0, 1, 2, 3, 7, 40, 41, 2000, -1, -7, INT_MAX - 1, INT_MAX};
        CThumbNames table;
        QMultiHash<int, QString> model;
        quint32 seed = 12345;
        const auto next = [&seed](int below) {
            // A fixed seed and unsigned arithmetic, which wraps without error, give the same steps
            // on every run, so a failure can be repeated. The low 8 bits are dropped below because
            // in such a generator they repeat after short cycles.
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 8) % quint32(below));
        };
        for (int step = 0; step < 4000; ++step) {
            const int item = items.at(next(items.size()));
            const int what = next(10);
            // Of ten values six insert, two remove an item and two delete it with renumbering, so
            // the table keeps growing in spite of the removals.
            if (what < 6) {
                const QString path = pathOf(next(5000) + 1);
                table.insert(item, path);
                model.insert(item, path);
            } else if (what < 8) {
                table.remove(item);
                model.remove(item);
            } else {
                // As a deleted item: its entries go, the ones above move down.
                table.remove(item);
                model.remove(item);
                // The item's own entries must be gone first, because the next item moves onto its
                // number and the two would merge. Deleting -1 or -7 also moves item 0 to -1,
                // across the border between the two ranges.
                table.renumberAbove(item);
                renumberAbove(model, item);
            }
            // Comparing everything is costly, so it happens after every 50th step, 80 times in
            // all.
            if (step % 50 != 49)
                continue;
            QCOMPARE(table.size(), model.size());
            QList<int> keys = table.uniqueKeys();
            QList<int> modelKeys = model.uniqueKeys();
            // Neither side promises an order of keys, so they are sorted first; the order of the
            // paths within an item does count and is compared as it stands.
            std::sort(keys.begin(), keys.end());
            std::sort(modelKeys.begin(), modelKeys.end());
            QCOMPARE(keys, modelKeys);
            // The keys come from the model and not from items, because renumbering produces
            // positions such as 39 that are not in that list.
            for (const int key : qAsConst(modelKeys)) {
                QCOMPARE(table.values(key), model.values(key));
                QCOMPARE(table.value(key), model.value(key));
                QCOMPARE(table.count(key), model.count(key));
            }
        }
        // Many removals: the array is rebuilt and keeps what stays.
        CThumbNames large;
        // Two paths for each of 5000 items; item 3, for example, gets the paths of 4 and then of
        // 5, so 5 is listed first.
        for (int item = 0; item < 5000; ++item) {
            large.insert(item, pathOf(item + 1));
            large.insert(item, pathOf(item + 2));
        }
        for (int item = 0; item < 5000; ++item) {
            // Items 3, 7, 11 and so on stay: 1250 items with two paths each, which is the 2500
            // checked below.
            if (item % 4 != 3)
                large.remove(item);
        }
        QCOMPARE(large.size(), 2500);
        for (int item = 0; item < 5000; ++item) {
            const QList<QString> want = item % 4 == 3 ? QList<QString>{pathOf(item + 2), pathOf(item + 1)}
                                                      : QList<QString>();
            // Removed items are asked for too and must give an empty list, not what is left of
            // their old entries.
            QCOMPARE(large.values(item), want);
        }
        CThumbNames other;
        other.insert(3, pathOf(3));
        large.swap(other);
        QCOMPARE(large.size(), 1);
        // After the swap the paths of the large table are found in other, including their order.
        QCOMPARE(other.values(3), (QList<QString>{pathOf(5), pathOf(4)}));
        large.clear();
        QVERIFY(large.isEmpty());
        QVERIFY(large.value(3).isNull());
    }

    void editingDropsDecodedThumbnails()
    {
        addPicture(1, picture(100, 100));
        addPicture(2, picture(200, 100));
        m_store->loadThumbIcon(0, QList<QImage>(), 0, ids({1}), false, false);
        QCOMPARE(m_store->getThumbImage(0).at(0).size(), QSize(256, 256));
        // The same position now shows picture 2. Without the editing flag's effect the next call
        // could return the decoded 256 x 256 thumbnail of picture 1 in place of 256 x 128.
        m_store->loadThumbIcon(0, QList<QImage>(), 0, ids({2}), true, false);
        QCOMPARE(m_store->getThumbImage(0).at(0).size(), QSize(256, 128));
    }

    // ---- removing files ----

    void staleFilesAreRemoved()
    {
        for (int id = 1; id <= 3; ++id)
            addPicture(id, picture(30, 30));
        for (int item = 0; item < 3; ++item)
            m_store->loadThumbIcon(item, QList<QImage>(), 0, ids({item + 1}), false, false);
        // A cache name is worked out from the picture's present modification time, so the old name
        // has to be noted before the time changes.
        const QString old2 = m_store->genNamebyID(2);
        const QString keep1 = m_store->genNamebyID(1);
        // Picture 2 changes, picture 3 disappears.
        QFile file(m_store->getNamebyID(2, false));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(kTime2, QFileDevice::FileModificationTime));
        file.close();
        // Noted before the picture is removed, because afterwards the name would be built from the
        // time used for missing files.
        const QString old3 = m_store->genNamebyID(3);
        QVERIFY(QFile::remove(m_store->getNamebyID(3, false)));

        // Files that are not cache files stay, and so does whatever a link
        // in the cache folder points to.
        const QString foreign = thumbFolder() + QStringLiteral("notes.txt");
        // The temporary QFile closes at the end of the statement and leaves an empty file behind.
        QFile(foreign).open(QIODevice::WriteOnly);
        // The length of 50 and the start "ij" fit, but upper-case digits do not make a cache name,
        // so the file must stay.
        const QString lookalike = thumbFolder() + QStringLiteral("ij") + QString(48, QLatin1Char('A'));
        QFile(lookalike).open(QIODevice::WriteOnly);
        const QString outside = m_dir->path() + QStringLiteral("/outside.jpg");
        QFile(outside).open(QIODevice::WriteOnly);
        // This name does have the form of a cache name, so it is the link itself, not its name,
        // that has to keep it from being removed.
        const QString link = thumbFolder() + QStringLiteral("ij") + QString(48, QLatin1Char('0'));
        QVERIFY(QFile::link(outside, link));

        CRecordingSink sink;
        // Compares the folder with the names the present pictures would have: picture 1 still
        // matches, the old names of 2 and 3 do not.
        m_store->syncThumbsFolderImage(&sink);
        QVERIFY(QFileInfo::exists(keep1));
        QVERIFY(!QFileInfo::exists(old2));
        QVERIFY(!QFileInfo::exists(old3));
        QVERIFY(QFileInfo::exists(foreign));
        QVERIFY(QFileInfo::exists(lookalike));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo::exists(outside));

        // Progress runs from 0 to 10: pictures to 5, deletions to 10.
        QVERIFY(!sink.values.isEmpty());
        for (int i = 1; i < sink.values.size(); ++i)
            QVERIFY(sink.values.at(i) > sink.values.at(i - 1)); // each value once
        QVERIFY(sink.values.first() >= 0);
        QCOMPARE(sink.values.last(), 10);
        QVERIFY(sink.values.contains(5));

        // Registering the changed item makes its new cache file.
        m_store->loadThumbIcon(1, QList<QImage>(), 0, ids({2}), false, true);
        QVERIFY(QFileInfo::exists(m_store->genNamebyID(2)));
    }

    void emptyPictureFolderEmptiesCache()
    {
        addPicture(1, picture(30, 30));
        m_store->loadThumbIcon(0, QList<QImage>(), 0, ids({1}), false, false);
        QVERIFY(QFile::remove(m_store->getNamebyID(1, false)));
        // No progress sink is needed: a null pointer is accepted. With no picture left, the one
        // cache file has no owner and goes.
        m_store->syncThumbsFolderImage(nullptr);
        QVERIFY(filesIn(thumbFolder()).isEmpty());
    }

    void linkedOrUnsetCacheFolderIsLeftAlone()
    {
        addPicture(1, picture(30, 30));
        m_store->loadThumbIcon(0, QList<QImage>(), 0, ids({1}), false, false);
        const QStringList before = filesIn(thumbFolder());
        // Without the picture its cache file is due for removal, so if it survives below, that is
        // because of the folder checks.
        QVERIFY(QFile::remove(m_store->getNamebyID(1, false))); // all of them stale now

        const QString linked = m_dir->path() + QStringLiteral("/linked.cch");
        // cleanPath takes off the trailing slash, so the link points to the folder's plain path.
        QVERIFY(QFile::link(QDir::cleanPath(thumbFolder()), linked));
        // Files reached through this path are the real cache files, so a removal that followed the
        // link would show in the listing.
        m_store->settings.thumbFolder = linked + QLatin1Char('/');
        m_store->syncThumbsFolderImage(nullptr);
        m_store->fullRemoveCahce();
        QCOMPARE(filesIn(thumbFolder()), before);

        // No cache folder configured: the working folder is never touched.
        m_store->settings.thumbFolder.clear();
        const QString cwd = QDir::currentPath();
        // An empty folder setting could be taken as the working folder. Making the cache folder
        // the working folder puts files there that such a mistake would delete.
        QVERIFY(QDir::setCurrent(thumbFolder()));
        m_store->syncThumbsFolderImage(nullptr);
        m_store->fullRemoveCahce();
        // The working folder is restored before the comparison, because a failing QCOMPARE leaves
        // the function at once and cleanup then deletes the temporary folder.
        QVERIFY(QDir::setCurrent(cwd));
        QCOMPARE(filesIn(thumbFolder()), before);
    }

    void fullRemovalClearsEverything()
    {
        for (int id = 1; id <= 2; ++id)
            addPicture(id, picture(30, 30));
        m_store->loadThumbIcon(0, QList<QImage>(), 0, ids({1, 2}), false, false);
        // Two cache files exist, but with the limit of one picture per item only one thumbnail is
        // listed.
        QCOMPARE(m_store->getThumbImage(0).size(), 1);
        const QString foreign = thumbFolder() + QStringLiteral("readme");
        QFile(foreign).open(QIODevice::WriteOnly);

        // Empties both tables and deletes the cache files, but leaves a file whose name has
        // another form.
        m_store->fullRemoveCahce();
        QVERIFY(m_store->thumbFileNames.isEmpty());
        QCOMPARE(m_store->thumbImages.count(), 0);
        QCOMPARE(filesIn(thumbFolder()), QStringList{QStringLiteral("readme")});

        m_store->loadThumbIcon(0, QList<QImage>(), 0, ids({1, 2}), false, false); // rebuilt
        // The two rebuilt cache files and readme make three.
        QCOMPARE(filesIn(thumbFolder()).size(), 3);
        m_store->clearThumbImage();
        QVERIFY(m_store->thumbFileNames.isEmpty());
        QCOMPARE(filesIn(thumbFolder()).size(), 3); // clearing the tables keeps files
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to be
// included at the end, after the class is complete.
PK_TEST_MAIN(TestThumbCache)
#include "tst_thumbcache.moc"
