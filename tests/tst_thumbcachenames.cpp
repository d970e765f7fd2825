// Which files of the thumbnail cache folder count: cache names 17 letters
// longer than the usual one (files, folders and links that lead somewhere,
// the first in name order with capitals ignored), and the cache files the
// folder check keeps for pictures whose names are not the usual ones.
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "collection/storage.h"
#include "testenv.h"

namespace {

const QDateTime kTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);

bool touch(const QString &path, const QDateTime &time = QDateTime())
{
    QFile file(path);
    // Written out before the time is set: a later flush would set it anew.
    if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1 || !file.flush())
        return false;
    return !time.isValid() || file.setFileTime(time, QFileDevice::FileModificationTime);
}

QString hex16(int id)
{
    return QStringLiteral("%1").arg(id, 16, 16, QLatin1Char('0'));
}

} // namespace

class TestThumbCacheNames : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString pictures() const { return m_dir.path() + QStringLiteral("/pics/"); }
    QString thumbs() const { return m_dir.path() + QStringLiteral("/cache.cch/"); }
    QString keyAt(qint64 seconds) const
    {
        return QString::fromLatin1(
            QCryptographicHash::hash((thumbs() + QString::number(seconds)).toUtf8(), QCryptographicHash::Md5)
                .toHex());
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir(pictures()).removeRecursively();
        QDir(thumbs()).removeRecursively();
        QVERIFY(QDir().mkpath(pictures()));
        QVERIFY(QDir().mkpath(thumbs()));
    }

    void longerNames()
    {
        CStorageSettings settings;
        settings.imageFolder = pictures();
        settings.thumbFolder = thumbs();
        CStorage store(nullptr, settings);
        auto usual = [&store](int id) { return QFileInfo(store.genNamebyID(id)).fileName(); };

        // Two longer names: the first with capitals ignored wins.
        QVERIFY(touch(thumbs() + usual(26) + QString(17, QLatin1Char('B'))));
        QVERIFY(touch(thumbs() + usual(26) + QString(17, QLatin1Char('a'))));
        // A folder and a link to a file count; a link to nothing does not.
        QVERIFY(QDir().mkdir(thumbs() + usual(27) + QString(17, QLatin1Char('d'))));
        QVERIFY(touch(m_dir.path() + QStringLiteral("/target")));
        QVERIFY(QFile::link(m_dir.path() + QStringLiteral("/target"),
                            thumbs() + usual(28) + QString(17, QLatin1Char('l'))));
        QVERIFY(QFile::link(m_dir.path() + QStringLiteral("/nowhere"),
                            thumbs() + usual(29) + QString(17, QLatin1Char('n'))));
        // One letter short: not a longer name.
        QVERIFY(touch(thumbs() + usual(30) + QString(16, QLatin1Char('s'))));
        // Letters of two bytes each: 17 letters, 34 bytes.
        QVERIFY(touch(thumbs() + usual(31) + QString(17, QChar(0xe9))));

        QCOMPARE(store.getNamePreviewbyID(26, false), thumbs() + usual(26) + QString(17, QLatin1Char('a')));
        QCOMPARE(store.getNamePreviewbyID(27, false), thumbs() + usual(27) + QString(17, QLatin1Char('d')));
        QCOMPARE(store.getNamePreviewbyID(28, false), thumbs() + usual(28) + QString(17, QLatin1Char('l')));
        QCOMPARE(store.getNamePreviewbyID(29, false), thumbs() + usual(29));
        QCOMPARE(store.getNamePreviewbyID(30, false), thumbs() + usual(30));
        QCOMPARE(store.getNamePreviewbyID(31, false), thumbs() + usual(31) + QString(17, QChar(0xe9)));
    }

    // A picture named otherwise than "img" and eight hex digits keeps a
    // cache file of its key whose name ends in the part of its name after
    // the first three letters (none here); every other cache file goes.
    void otherPictureNames_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::newRow("three letters") << QStringLiteral("abc.jpg");
        QTest::newRow("one letter") << QStringLiteral("a.jpg");
    }
    void otherPictureNames()
    {
        QFETCH(QString, picture);
        QVERIFY(touch(pictures() + picture, kTime));
        // One of the usual name as well: its cache file stays too.
        QVERIFY(touch(pictures() + QStringLiteral("img0000000a.jpg"), kTime.addSecs(60)));
        const qint64 seconds = kTime.toSecsSinceEpoch();
        const QString kept = QStringLiteral("ij") + keyAt(seconds) + hex16(5);
        const QString usualKept = QStringLiteral("ij") + keyAt(seconds + 60) + hex16(10);
        const QString stale = QStringLiteral("ij") + keyAt(seconds + 1) + hex16(6);
        for (const QString &name : {kept, usualKept, stale})
            QVERIFY(touch(thumbs() + name));

        CStorage::OpenScan scan;
        CStorage::checkThumbFolders(pictures(), thumbs(), nullptr, &scan);
        QVERIFY(QFile::exists(thumbs() + kept));
        QVERIFY(QFile::exists(thumbs() + usualKept));
        QVERIFY(!QFile::exists(thumbs() + stale));
        QCOMPARE(scan.picturesListed, 2);
        QCOMPARE(scan.cacheFileCount(), 2);
        // The usual name is known by its id.
        QVERIFY(scan.keyOfPicture.contains(10));
    }

    // Cache files are named "ij", 32 hex digits of the key and 16 of the
    // picture id, in lower case; nothing else in the folder is one.
    void cacheFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cacheFile");
        const QString key = QString(32, QLatin1Char('0'));
        QTest::newRow("usual") << QStringLiteral("ij") + key + hex16(0xabcdef) << true;
        QTest::newRow("every digit") << QStringLiteral("ij0123456789abcdef0123456789abcdef0123456789abcdef") << true;
        QTest::newRow("capital digit") << QStringLiteral("ij") + key + hex16(0xabcdef).toUpper() << false;
        QTest::newRow("capital prefix") << QStringLiteral("IJ") + key + hex16(1) << false;
        QTest::newRow("one short") << QStringLiteral("ij") + key + hex16(1).left(15) << false;
        QTest::newRow("one more") << QStringLiteral("ij") + key + hex16(1) + QLatin1Char('0') << false;
        QTest::newRow("letter past f") << QStringLiteral("ij") + key + QStringLiteral("000000000000000g") << false;
        QTest::newRow("letter in the key") << QStringLiteral("ij") + QString(31, QLatin1Char('0')) + QLatin1Char('x')
                                                  + hex16(1)
                                           << false;
        QTest::newRow("part file") << QStringLiteral("ij") + key + hex16(1).left(11) + QStringLiteral(".part") << false;
    }
    void cacheFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, cacheFile);
        QCOMPARE(CStorage::isThumbFileName(name), cacheFile);
    }

    // The paths the open names a picture and its cache file by, for ids
    // across the whole range (an id read from a file may be any number,
    // negative ones included), as the store, the folder check's lists and
    // the registration table give them: all agree on one form.
    void pathsOfPictureIds_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("cacheEnd");
        QTest::newRow("zero") << 0 << QStringLiteral("img00000000.jpg") << QStringLiteral("0000000000000000");
        QTest::newRow("26") << 26 << QStringLiteral("img0000001a.jpg") << QStringLiteral("000000000000001a");
        QTest::newRow("every digit") << 0x1234abcd << QStringLiteral("img1234abcd.jpg")
                                     << QStringLiteral("000000001234abcd");
        QTest::newRow("largest") << 0x7fffffff << QStringLiteral("img7fffffff.jpg")
                                 << QStringLiteral("000000007fffffff");
        QTest::newRow("minus one") << -1 << QStringLiteral("imgffffffff.jpg") << QStringLiteral("00000000ffffffff");
        QTest::newRow("smallest") << int(0x80000000u) << QStringLiteral("img80000000.jpg")
                                  << QStringLiteral("0000000080000000");
    }
    void pathsOfPictureIds()
    {
        QFETCH(int, id);
        QFETCH(QString, picture);
        QFETCH(QString, cacheEnd);
        QCOMPARE(CStorage::picturePathIn(pictures(), id), pictures() + picture);
        QCOMPARE(CStorage::picturePathIn(QString(), id), picture);
        const QString key = keyAt(kTime.toSecsSinceEpoch());
        const QString cachePath = thumbs() + QStringLiteral("ij") + key + cacheEnd;
        QCOMPARE(CStorage::cachePathIn(thumbs(), id, key), cachePath);
        QVERIFY(CStorage::isThumbFileName(QFileInfo(cachePath).fileName()));

        CStorageSettings settings;
        settings.imageFolder = pictures();
        settings.thumbFolder = thumbs();
        CStorage store(nullptr, settings);
        QCOMPARE(store.getNamebyID(id, false), pictures() + picture);
        // (The store gives out positive ids only: a cache name is mapped
        // back for those.)
        if (id >= 0)
            QCOMPARE(store.getNamebyPreview(cachePath), pictures() + picture);
        // The picture's file decides the key: the store names the same file.
        QVERIFY(touch(pictures() + picture, kTime));
        QCOMPARE(store.genNamebyID(id), cachePath);

        // The registration table keeps id and shared prefix and builds the
        // same path again; a path it cannot split is kept whole.
        CThumbNames names;
        names.insert(3, names.prefixNumber(thumbs(), key), quint32(id));
        names.insert(3, cachePath);
        names.insert(3, thumbs() + QStringLiteral("other"));
        QCOMPARE(names.values(3), (QList<QString>{thumbs() + QStringLiteral("other"), cachePath, cachePath}));
    }

    // A picture keeps the cache file of its key whose name ends with the
    // last eight digits of its id, the first one listed when there are two
    // (ids that differ only above those digits); a picture named with
    // capital digits keeps none, as no cache file is named so.
    void cacheFilesKeptByIdEnd()
    {
        QVERIFY(touch(pictures() + QStringLiteral("img0000000a.jpg"), kTime));
        QVERIFY(touch(pictures() + QStringLiteral("img000000AB.jpg"), kTime));
        const qint64 seconds = kTime.toSecsSinceEpoch();
        const QString key = keyAt(seconds);
        const QString low = QStringLiteral("ij") + key + QStringLiteral("000000000000000a");
        const QString high = QStringLiteral("ij") + key + QStringLiteral("000000010000000a");
        const QString lowerAb = QStringLiteral("ij") + key + hex16(0xab);
        const QString otherKey = QStringLiteral("ij") + keyAt(seconds + 5) + hex16(10);
        for (const QString &name : {low, high, lowerAb, otherKey})
            QVERIFY(touch(thumbs() + name));

        CStorage::OpenScan scan;
        CStorage::checkThumbFolders(pictures(), thumbs(), nullptr, &scan);
        QCOMPARE(int(QFile::exists(thumbs() + low)) + int(QFile::exists(thumbs() + high)), 1);
        QVERIFY(!QFile::exists(thumbs() + lowerAb));
        QVERIFY(!QFile::exists(thumbs() + otherKey));
        QCOMPARE(scan.keyOfPicture.value(10), 0);
        QCOMPARE(scan.keys, QVector<QString>{key});
    }

    // The open's tables by picture id: ids in the usual range in an array,
    // others (far above, the largest) apart, each with one number.
    void idTableKeepsEveryId()
    {
        CIdTable table;
        table.reserve(1000);
        const QVector<quint32> ids = {0, 1, 2, 999, 1000, 70000, 8 * 1000 + 65535, 8 * 1000 + 65536,
                                      5000000, 0xFFFFFFFFu};
        for (int i = 0; i < ids.size(); ++i)
            table.insert(ids.at(i), i);
        table.insert(2, 40);      // in place of its number
        table.insert(5000000, 41);
        table.insert(3, -1);      // no number: nothing kept
        QCOMPARE(table.size(), ids.size());
        for (int i = 0; i < ids.size(); ++i) {
            const int want = ids.at(i) == 2 ? 40 : ids.at(i) == 5000000 ? 41 : i;
            QCOMPARE(table.value(ids.at(i)), want);
        }
        for (const quint32 none : {3u, 998u, 69999u, 5000001u, 0xFFFFFFFEu})
            QVERIFY(!table.contains(none));
        // Bounded whatever the count asked for.
        CIdTable huge;
        huge.reserve(INT_MAX);
        huge.insert(0xFFFFFFF0u, 1);
        QCOMPARE(huge.value(0xFFFFFFF0u), 1);
    }

    // A picture id may have a cache file under more than one key (one
    // listed for another picture whose name ends alike): each is known.
    void scanKnowsEachCacheFileOfAnId()
    {
        CStorage::OpenScan scan;
        scan.addCacheFile(0, 10);
        scan.addCacheFile(2, 10);
        scan.addCacheFile(2, 10);
        scan.addCacheFile(1, 0xFFFFFFFFu);
        QCOMPARE(scan.cacheFileCount(), 3);
        QVERIFY(scan.hasCacheFile(0, 10));
        QVERIFY(scan.hasCacheFile(2, 10));
        QVERIFY(!scan.hasCacheFile(1, 10));
        QVERIFY(scan.hasCacheFile(1, 0xFFFFFFFFu));
        QVERIFY(!scan.hasCacheFile(0, 11));
    }
};

PK_TEST_MAIN(TestThumbCacheNames)
#include "tst_thumbcachenames.moc"
