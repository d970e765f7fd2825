// What a restore from backup stopped midway leaves beside the collection:
// the replaced file "<base>~replaced.qvd" and its picture folder
// "<base>~replaced". They go when the collection is next opened whole
// through the main window, and stay while they may be the only whole copy.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "collection/storage.h"
#include "itemcommandsfixture.h"
#include "platform/diskutils.h"
#include "platform/filereplace.h"
#include "testenv.h"

namespace {
typedef CItemCommandsFixture F;

// Where the stop is simulated: the file replace's step hook copies the pair
// the restore would remove next, as a stop at that moment would leave it.
QString g_collectionFolder;
QString g_keptFolder;
void keepWhatAStopLeaves(int step)
{
    // Step 2: the restored file is in place, the replaced pair not yet removed.
    if (step != 2)
        return;
    QFile::copy(g_collectionFolder + QStringLiteral("/Veruz~replaced.qvd"),
                g_keptFolder + QStringLiteral("/Veruz~replaced.qvd"));
    copyFolder(g_collectionFolder + QStringLiteral("/Veruz~replaced"),
               g_keptFolder + QStringLiteral("/Veruz~replaced"));
}

QByteArray pictureBytes(int seed)
{
    QByteArray bytes(2000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 31 + seed * 7) & 0xff);
    return bytes;
}
} // namespace

class TestRestoreLeftovers : public QObject
{
    Q_OBJECT

    CItemCommandsFixture f;

    QString folder() const { return QFileInfo(f.file()).absolutePath(); }
    QString leftoverFile() const { return folder() + QStringLiteral("/Veruz~replaced.qvd"); }
    QString leftoverPictures() const { return folder() + QStringLiteral("/Veruz~replaced"); }
    QString picture(int id) const
    {
        return CStorage::picturePathIn(folder() + QStringLiteral("/Veruz/"), id);
    }

    // The collection with two items whose pictures 1 and 2 lie in its folder.
    void writeWithPictures()
    {
        f.writeAndOpen(2, [](CDataFile *data) {
            for (int i = 0; i < 2; ++i) {
                idNameImg p;
                p.id = i + 1;
                p.name = QStringLiteral("cover.jpg");
                data->doc.items.at(i)->values[F::FImages].imageList()->images << p;
            }
        });
        QVERIFY(writeFile(picture(1), pictureBytes(1)));
        QVERIFY(writeFile(picture(2), pictureBytes(2)));
    }

    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

private slots:
    void init() { f.setUp(); }
    void cleanup()
    {
        duSetReplaceHook(nullptr);
        f.tearDown();
    }

    // A real restore over the open collection, stopped right after its file
    // rename: the next open finds the collection whole and removes the rest.
    void stoppedRestoreCleanedAtNextOpen()
    {
        writeWithPictures();
        f.c()->m_settings->backupFolder = f.path(QStringLiteral("backups/"));
        f.c()->m_settings->backupsKept = 1;
        QVERIFY(CVuzerized::doBackup(f.data()));
        const QString backup = f.path(QStringLiteral("backups/Veruz.qvd0/Veruz.qvd"));
        QVERIFY(QFileInfo(backup).isFile());
        f.c()->m_settings->knownCollections = QStringList{f.file()};

        g_collectionFolder = folder();
        g_keptFolder = f.path(QStringLiteral("kept"));
        QVERIFY(QDir().mkpath(g_keptFolder));
        duSetReplaceHook(keepWhatAStopLeaves);
        QCOMPARE(CVuzerized::restoreBackup(f.data(), backup), 0);
        duSetReplaceHook(nullptr);
        // Put back what the stop would have left.
        QVERIFY(QFile::rename(g_keptFolder + QStringLiteral("/Veruz~replaced.qvd"), leftoverFile()));
        QVERIFY(QDir().rename(g_keptFolder + QStringLiteral("/Veruz~replaced"), leftoverPictures()));
        QVERIFY(QFileInfo(leftoverPictures() + QStringLiteral("/img00000001.jpg")).isFile());

        f.open();
        QCOMPARE(f.data()->doc.items.size(), 2);
        QVERIFY(!QFileInfo::exists(leftoverFile()));
        QVERIFY(!QFileInfo::exists(leftoverPictures()));
        // The collection and its pictures are untouched.
        QVERIFY(QFileInfo(f.file()).isFile());
        QVERIFY(QFileInfo(picture(1)).isFile());
        QVERIFY(QFileInfo(picture(2)).isFile());
    }

    // The leftovers stay while the collection is not whole (they may be the
    // only whole copy), and when the user keeps a collection of that name.
    void leftoversKept_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("removed");
        QTest::newRow("collection whole") << "whole" << true;
        QTest::newRow("a picture missing") << "picture missing" << false;
        QTest::newRow("picture folder moved aside") << "folder moved" << false;
        QTest::newRow("a known collection of that name") << "known" << false;
        QTest::newRow("only the file left") << "file only" << true;
    }
    void leftoversKept()
    {
        QFETCH(QString, state);
        QFETCH(bool, removed);
        writeWithPictures();
        // The pair a stopped restore replaced: a copy of the collection.
        QVERIFY(QFile::copy(f.file(), leftoverFile()));
        if (state != QLatin1String("file only"))
            copyFolder(folder() + QStringLiteral("/Veruz"), leftoverPictures());
        if (state == QLatin1String("picture missing"))
            QVERIFY(QFile::remove(picture(2)));
        if (state == QLatin1String("folder moved"))
            QVERIFY(QDir(folder() + QStringLiteral("/Veruz")).removeRecursively());
        if (state == QLatin1String("known"))
            f.c()->m_settings->knownCollections << leftoverFile();

        f.open();
        QCOMPARE(f.data()->doc.items.size(), 2);
        QCOMPARE(!QFileInfo::exists(leftoverFile()), removed);
        if (state != QLatin1String("file only"))
            QCOMPARE(!QFileInfo::exists(leftoverPictures()), removed);
        if (!removed && state != QLatin1String("file only"))
            QVERIFY(QFileInfo(leftoverPictures() + QStringLiteral("/img00000002.jpg")).isFile());
        QVERIFY(QFileInfo(f.file()).isFile());
    }
};

PK_TEST_MAIN(TestRestoreLeftovers)
#include "tst_restoreleftovers.moc"
