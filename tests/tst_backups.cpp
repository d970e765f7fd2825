// Automatic and manual backups and the restore: when a backup is due, the
// rotation (also after the number kept was lowered), the manual backup's
// name, the guard against a backup folder inside the picture folder, failed
// copies that must cost no good backup and no collection, restores into a
// new folder, over the known collection and over the open one among
// several, and places a restore must never write to ("/", relative paths).
//
// Failures are real: a small tmpfs (mounted by the test; skipped where the
// machine does not allow it) runs out of space in the middle of a copy.

#include "testenv.h"

#include <QDataStream>
#include <QDir>
#include <QRegularExpression>
#include <QDirIterator>
#include <QFile>
#include <QScopedPointer>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>

#include <sys/mount.h>
#include <sys/time.h>

#include "settings/appsettings.h"
#include "collectionfiles.h"
#include "collection/collectionpaths.h"
#include "collection/datafile.h"
#include "collection/picturefolderuse.h"
#include "dialogs/infodlgwin.h"
#include "collections/openfiledlg.h"
#include "collections/openfiledlgwin.h"
#include "collection/storage.h"
#include "picturecollection.h"
#include "platform/filereplace.h"
#include "platform/partfile.h"
#include "settings/failurereason.h"
#include "platform/systemsources.h"
#include "seams/uiseam.h"
#include "mainwindow/vuzerized.h"

// Drives CVuzerized's checkForBackup, doBackup, manualBackup and restoreBackup against real files
// in a temporary folder that each test gets afresh. init() builds settings, storage and a
// collection object that share that folder, and cleanup() takes them down in reverse. A test
// usually writes a collection with openCollection(), makes a backup, changes something, and then
// compares whole folder listings from tree() with what it expects. Message boxes and folder
// choosers are answered from scripts, which must be set before the call that opens them; the texts
// shown are compared afterwards.
typedef CInfoDlgWin::sAnswer Answer;

namespace {
// In whole seconds this is 1609459200, or 5fee6600 in hexadecimal, the stamp the manual backup
// tests expect in file names. Changing it means changing those names too.
const qint64 kNewYear2021 = Q_INT64_C(1609459200000); // 2021-01-01 00:00:00 UTC

// Bytes that do not compress, so a small file system really fills up.
QByteArray noise(int size, quint32 seed)
{
    // A xorshift generator: the same seed gives the same bytes on every run, and different seeds
    // give pictures that differ. A state of zero would stay zero for good, so the + 1 keeps seed 0
    // from producing nothing but zeros.
    QByteArray bytes(size, '\0');
    quint32 x = seed * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x & 0xff);
    }
    return bytes;
}

// Every file below folder, relative, with its bytes' size.
QStringList tree(const QString &folder)
{
    // A folder is listed as "veruz/" and a file as "veruz/img00000001.jpg 3000", so one list
    // comparison catches missing, added and resized entries. Bytes are not compared; tests that
    // care about content read the file as well. Hidden entries are included so that lock and work
    // files show up.
    QStringList entries;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = QDir(folder).relativeFilePath(it.filePath());
        entries << (it.fileInfo().isDir() ? relative + QLatin1Char('/')
                                          : relative + QLatin1Char(' ')
                                                + QString::number(it.fileInfo().size()));
    }
    // QDirIterator promises no order, so without sorting two listings of the same folder could
    // differ.
    entries.sort();
    return entries;
}

// Lets a test write its expected entries in a readable order and still compare them with the
// sorted result of tree(). The list is taken by value, so the caller's copy keeps its order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Sets the access and the modified time, in whole seconds. It works on a folder too, which is what
// due() needs. Writing into the folder afterwards would move its time again, so call this last.
bool setModified(const QString &path, const QDateTime &time)
{
    struct timeval times[2];
    times[0].tv_sec = times[1].tv_sec = time.toSecsSinceEpoch();
    times[0].tv_usec = times[1].tv_usec = 0;
    return ::utimes(QFile::encodeName(path).constData(), times) == 0;
}

} // namespace

// Each test relies on the state init() leaves: no known collections, three backups kept, and a
// backup folder that is named but not yet made. Tests that need something else change m_settings
// before the call under test.
class TestBackups : public QObject
{
    Q_OBJECT

    QScopedPointer<QTemporaryDir> m_dir;
    // m_data is built with plain pointers to the storage and the settings, so both must outlive
    // it. Tests also change the settings through m_settings after m_data exists.
    QScopedPointer<CAppSettings> m_settings;
    QScopedPointer<CStorage> m_storage;
    QScopedPointer<CDataFile> m_data;
    // File systems mounted by mountSmall(), kept here so that cleanup() unmounts them even when a
    // test stops early at a failed check.
    QStringList m_mounts;

    // Joins with one "/" and keeps a trailing "/" of the argument, which matters for the backup
    // folder setting.
    QString path(const QString &relative) const { return m_dir->path() + QLatin1Char('/') + relative; }

    // The collection folder/veruz.qvd with pictures, read into m_data as
    // the open collection.
    void openCollection(const QString &folder, const QString &name = QStringLiteral("veruz"),
                        const QString &identity = QStringLiteral("1d"), int items = 2,
                        const QString &title = QStringLiteral("Veruz"))
    {
        // With the defaults and the folder c this gives c/veruz.qvd, its pictures in c/veruz/ and
        // an attached file in c/veruz/custom-files/. The picture folder takes the full name before
        // ".qvd", so a name with dots needs its own set-up, as in
        // dottedNameCarriesAttachedFiles().
        const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".qvd");
        QVERIFY(writeTitleCollection(file, title, identity, items));
        // The sizes 3000 here and 5 for the notes below are spelled out in the expected listings
        // of several tests.
        QVERIFY(writeFile(folder + QLatin1Char('/') + name + QStringLiteral("/img00000001.jpg"),
                          noise(3000, 1)));
        QVERIFY(writeFile(folder + QLatin1Char('/') + name
                              + QStringLiteral("/custom-files/notes.txt"),
                          "notes"));
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QDataStream stream(&in);
        QCOMPARE(m_data->load(stream, folder + QLatin1Char('/'), QFileInfo(file).fileName(), nullptr),
                 int(CDataFile::kLoadOk));
        // The collection object counts as open through its file name and folder: due() clears the
        // file name to play the case of nothing open. The folder is stored without a trailing "/",
        // while load() is given one.
        m_data->fileName = QFileInfo(file).fileName();
        m_data->folder = folder;
    }

    // A small tmpfs at folder; false when the machine does not allow it.
    bool mountSmall(const QString &folder, int kilobytes)
    {
        // The mount point has to exist first. Mount before writing anything into the folder, since
        // files written earlier would be hidden beneath the new file system.
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData())
            != 0)
            return false;
        // Noted only after the mount succeeded, so cleanup() never tries to unmount a plain
        // folder.
        m_mounts << folder;
        return true;
    }

private slots:
    // Scripts and the clock are shared by the whole process, so they are reset before the objects
    // are built. Otherwise an answer or a fixed time left by one test could steer the next.
    void init()
    {
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        CSystemSources::reset();
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_settings.reset(new CAppSettings);
        m_settings->knownCollections.clear();
        m_settings->backupsKept = 3;
        // The trailing "/" is the form checkForBackup() brings the setting into; due() starts
        // without it on purpose.
        m_settings->backupFolder = path("backups/");
        m_storage.reset(new CStorage(nullptr, CStorageSettings()));
        m_data.reset(new CDataFile(m_storage.data(), m_settings.data(), false));
    }
    void cleanup()
    {
        // The collection object goes first because it was given pointers to the other two.
        m_data.reset();
        m_storage.reset();
        m_settings.reset();
        for (const QString &mount : qAsConst(m_mounts))
            ::umount2(QFile::encodeName(mount).constData(), MNT_DETACH);
        // The mounts must be gone before m_dir is reset, because a folder that is still a mount
        // point cannot be removed. MNT_DETACH takes a mount out of the tree even if something
        // still holds a file open on it.
        m_mounts.clear();
        m_dir.reset();
        CSystemSources::reset();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
    }

    // ---- When a backup is due ----

    void due_data()
    {
        // The situation is a key that due() turns into folders and settings. The rows after
        // "other" need no backup folder at all: they expect false although no backup exists, the
        // very state that makes the first row true.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("due");
        QTest::newRow("no backup yet") << "none" << true;
        QTest::newRow("made today") << "today" << false;
        QTest::newRow("made yesterday") << "yesterday" << true;
        QTest::newRow("today, other case") << "case" << false;
        QTest::newRow("only another collection's") << "other" << true;
        QTest::newRow("backups off") << "off" << false;
        QTest::newRow("no items") << "empty" << false;
        QTest::newRow("nothing open") << "closed" << false;
    }
    void due()
    {
        QFETCH(QString, situation);
        QFETCH(bool, due);
        openCollection(path("c"), QStringLiteral("veruz"), QStringLiteral("1d"),
                       situation == "empty" ? 0 : 2);
        // Noon rather than midnight, so that the date stays 1 January in time zones up to almost
        // twelve hours either way. The "yesterday" row then gets 31 December 12:00 UTC.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(kNewYear2021 + 12 * 3600 * 1000, Qt::UTC);
        CSystemSources::setFixedTime(now.toMSecsSinceEpoch());
        m_settings->backupFolder = path("backups"); // no trailing "/" yet
        QDir().mkpath(path("backups"));
        // Number 0 is the newest backup. The age is read from the modified time of this folder, so
        // an empty one is enough here.
        const QString today = path("backups/veruz.qvd0");
        if (situation == "today" || situation == "yesterday") {
            QVERIFY(QDir().mkpath(today));
            QVERIFY(setModified(today, situation == "today" ? now : now.addDays(-1)));
        } else if (situation == "case") {
            // Differs in case and also in number, so a match on exactly "veruz.qvd0" would miss it
            // and report a backup as due.
            QVERIFY(QDir().mkpath(path("backups/VERUZ.QVD1")));
            QVERIFY(setModified(path("backups/VERUZ.QVD1"), now));
        } else if (situation == "other") {
            // Made today as well, but under another collection's name, so it must not count for
            // this one.
            QVERIFY(QDir().mkpath(path("backups/other.qvd0")));
            QVERIFY(setModified(path("backups/other.qvd0"), now));
        } else if (situation == "off") {
            m_settings->backupsKept = 0;
        } else if (situation == "closed") {
            m_data->fileName.clear();
        }
        // Apart from the answer, the call also adds the missing "/" to the backup folder setting.
        // That is checked only for the rows in which the folder has to be looked at.
        QCOMPARE(CVuzerized::checkForBackup(m_data.data()), due);
        if (situation != "off" && situation != "closed" && situation != "empty")
            QCOMPARE(m_settings->backupFolder, path("backups/"));
    }

    // ---- Automatic backups ----

    void firstBackup()
    {
        openCollection(path("c"));
        // The backup folder does not exist yet; init() only named it, so doBackup() has to make
        // it.
        QVERIFY(CVuzerized::doBackup(m_data.data()));
        // Each backup is a folder of its own, veruz.qvd0, holding the collection file and its
        // picture folder side by side under their usual names, attached files included.
        QCOMPARE(tree(path("backups")),
                 sorted({"veruz.qvd0/", "veruz.qvd0/veruz/", "veruz.qvd0/veruz.qvd "
                                                                  + QString::number(QFileInfo(path("c/veruz.qvd")).size()),
                              "veruz.qvd0/veruz/custom-files/", "veruz.qvd0/veruz/custom-files/notes.txt 5",
                              "veruz.qvd0/veruz/img00000001.jpg 3000"}));
        QCOMPARE(readFile(path("backups/veruz.qvd0/veruz.qvd")), readFile(path("c/veruz.qvd")));
        // Made today: not due again.
        QVERIFY(!CVuzerized::checkForBackup(m_data.data()));
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    void rotation_data()
    {
        // kept is the setting and present the number of backups lying there beforehand, numbered
        // from 0 and marked old0, old1 and so on.
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("present");
        QTest::addColumn<QStringList>("expected"); // what each folder holds afterwards
        QTest::newRow("three of three") << 3 << 3 << QStringList({"new", "old0", "old1"});
        // The new backup takes number 0, old0 moves to 1 and old1 to 2. old2 falls out as the last
        // one inside the limit, while old3 and old4 lie beyond it and stay untouched at 3 and 4.
        QTest::newRow("lowered from five to three")
            << 3 << 5 << QStringList({"new", "old0", "old1", "old3", "old4"});
        // With a single backup kept, the new one replaces old0 outright.
        QTest::newRow("one kept") << 1 << 1 << QStringList({"new"});
        QTest::newRow("room for more") << 5 << 2 << QStringList({"new", "old0", "old1"});
    }
    void rotation()
    {
        QFETCH(int, kept);
        QFETCH(int, present);
        QFETCH(QStringList, expected);
        openCollection(path("c"));
        m_settings->backupsKept = kept;
        // Each old backup holds just a file "which" with its original number, so it can still be
        // recognised after the folders were renamed.
        for (int k = 0; k < present; ++k)
            QVERIFY(writeFile(path("backups/veruz.qvd%1/which").arg(k), "old" + QByteArray::number(k)));

        QVERIFY(CVuzerized::doBackup(m_data.data()));
        QStringList seen;
        // Counting stops at the first number that is missing, so a gap left by the rotation shows
        // up as a list that is too short.
        for (int k = 0; QFileInfo::exists(path("backups/veruz.qvd%1").arg(k)); ++k) {
            const QString folder = path("backups/veruz.qvd%1").arg(k);
            // The collection itself has no file "which"; a folder without one must therefore be
            // the backup just made.
            seen << (QFile::exists(folder + "/which") ? QString::fromLatin1(readFile(folder + "/which"))
                                                      : QStringLiteral("new"));
        }
        QCOMPARE(seen, expected);
        QVERIFY(QFile::exists(path("backups/veruz.qvd0/veruz/img00000001.jpg")));
        // No work folders stay behind.
        QCOMPARE(QDir(path("backups")).entryList({"~*"}, QDir::AllEntries | QDir::Hidden).size(), 0);
    }

    void plantedLinkAtAWorkName_data()
    {
        // Both working names are covered, and a link that leads nowhere too: an existence check
        // that follows links reports such a link as absent, although its name is taken.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dangling");
        QTest::newRow("~veruz-old.qvd to a folder") << "~veruz-old.qvd" << false;
        QTest::newRow("~veruz-new.qvd to a folder") << "~veruz-new.qvd" << false;
        QTest::newRow("~veruz-old.qvd dangling") << "~veruz-old.qvd" << true;
    }
    // A link at a working name of the rotation goes (the link, never what it
    // points at), and every later backup is made.
    void plantedLinkAtAWorkName()
    {
        QFETCH(QString, name);
        QFETCH(bool, dangling);
        openCollection(path("c"));
        QVERIFY(writeFile(path("precious/keep.txt"), "keep"));
        QVERIFY(QDir().mkpath(path("backups")));
        QVERIFY(QFile::link(dangling ? path("nowhere") : path("precious"), path("backups/") + name));
        // The second round has a backup to move from 0 to 1, which the first did not, so the
        // rotation runs in full at least once.
        for (int round = 0; round < 2; ++round)
            QVERIFY(CVuzerized::doBackup(m_data.data()));
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
        // Clearing the work name by deleting through the link would have emptied this folder.
        QCOMPARE(readFile(path("precious/keep.txt")), QByteArray("keep"));
        QVERIFY(QFile::exists(path("backups/veruz.qvd1/veruz.qvd")));
        // QDir::System is needed here because Qt leaves broken links out of a listing without it,
        // and a dangling link left behind would go unnoticed.
        QCOMPARE(QDir(path("backups")).entryList({"~*"}, QDir::AllEntries | QDir::Hidden | QDir::System).size(),
                 0);
    }

    // A name with dots keeps its pictures and attached files in the folder
    // named up to the first dot; every backup carries both.
    void dottedNameCarriesAttachedFiles()
    {
        // For My.books.qvd the picture folder is c/My, not c/My.books, so openCollection() cannot
        // set this up.
        const QString file = path("c/My.books.qvd");
        QVERIFY(writeTitleCollection(file, QStringLiteral("Books"), QStringLiteral("2d"), 2));
        QVERIFY(writeFile(path("c/My/img00000001.jpg"), noise(3000, 1)));
        QVERIFY(writeFile(path("c/My/custom-files/notes.txt"), "notes"));
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QDataStream stream(&in);
        QCOMPARE(m_data->load(stream, path("c/"), QStringLiteral("My.books.qvd"), nullptr),
                 int(CDataFile::kLoadOk));
        m_data->fileName = QStringLiteral("My.books.qvd");
        m_data->folder = path("c");

        QVERIFY(CVuzerized::doBackup(m_data.data()));
        const QStringList automatic = tree(path("backups"));
        // The automatic backup is named after the same first part, hence My.qvd0. On failure the
        // whole listing is printed, as contains() alone would not say what was there instead.
        QVERIFY2(automatic.contains(QStringLiteral("My.qvd0/My/custom-files/notes.txt 5")),
                 qPrintable(automatic.join(QLatin1Char('\n'))));
        QVERIFY(automatic.contains(QStringLiteral("My.qvd0/My/img00000001.jpg 3000")));

        QVERIFY(CVuzerized::manualBackup(m_data.data(), path("manual")));
        const QStringList manual = tree(path("manual"));
        // The clock is not fixed in this test, so the stamped folder name is unknown. The check
        // looks for the end of the path instead and wants it exactly once.
        QVERIFY2(manual.filter(QStringLiteral("/custom-files/notes.txt 5")).size() == 1,
                 qPrintable(manual.join(QLatin1Char('\n'))));
    }

    void backupFolderInsidePictureFolder_data()
    {
        // A backup inside the picture folder would be copied into itself. The "other case" row
        // names what is a separate folder on a case-sensitive file system, and it is refused all
        // the same.
        QTest::addColumn<QString>("folder");
        QTest::newRow("same case") << "c/veruz/backups";
        QTest::newRow("other case") << "c/VERUZ/backups";
        QTest::newRow("the picture folder") << "c/veruz";
    }
    void backupFolderInsidePictureFolder()
    {
        QFETCH(QString, folder);
        openCollection(path("c"));
        m_settings->backupFolder = path(folder) + QLatin1Char('/');
        // An earlier backup in the forbidden place gives the rotation something to move, so a
        // guard that ran too late would change the listing.
        QVERIFY(writeFile(path(folder + "/veruz.qvd0/which"), "old0"));
        const QStringList before = tree(path("c"));

        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        QVERIFY(!CVuzerized::doBackup(m_data.data()));
        QCOMPARE(askedTexts(), QStringList({"Error: Wrong backup folder!"}));
        // Checked before anything moved: the old backup keeps its number.
        QCOMPARE(tree(path("c")), before);

        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        // The manual backup gets the folder as an argument rather than from the settings, so its
        // guard is tested separately.
        QVERIFY(!CVuzerized::manualBackup(m_data.data(), path(folder)));
        QCOMPARE(askedTexts(), QStringList({"Error: Wrong backup folder!"}));
        QCOMPARE(tree(path("c")), before);
    }

    void failedCopyKeepsTheGoodBackups()
    {
        // The size is in kilobytes, giving 65536 bytes. The pictures added below come to 4 x 20000
        // = 80000 bytes, so the copy must break off part way.
        if (!mountSmall(path("backups"), 64))
            QSKIP("a small file system cannot be mounted here");
        openCollection(path("c"));
        // Both numbers are taken, so a successful backup would push old1 out. This shows that
        // nothing is dropped before the new copy is complete.
        m_settings->backupsKept = 2;
        QVERIFY(writeFile(path("backups/veruz.qvd0/which"), "old0"));
        QVERIFY(writeFile(path("backups/veruz.qvd1/which"), "old1"));
        // More pictures than the backup folder can hold.
        for (int i = 2; i < 6; ++i)
            QVERIFY(writeFile(path("c/veruz/img0000000%1.jpg").arg(i), noise(20000, i)));
        const QStringList before = tree(path("backups"));

        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        QVERIFY(!CVuzerized::doBackup(m_data.data()));
        QCOMPARE(askedTexts(), QStringList({"Error: Can't create Backup!\r\nThere is no room left on the disk."}));
        // Equal listings mean that old0 and old1 kept their numbers and that the partial copy was
        // removed again.
        QCOMPARE(tree(path("backups")), before);
    }

    // ---- Manual backups ----

    void manualBackupName()
    {
        openCollection(path("c"));
        CSystemSources::setFixedTime(kNewYear2021);
        QVERIFY(CVuzerized::manualBackup(m_data.data(), path("manual")));
        // The stamp goes into the backup's folder, its collection file and its picture folder
        // alike, so the copy can be opened where it lies. The number at the end is 0, as for a
        // first automatic backup.
        QCOMPARE(tree(path("manual")),
                 sorted({"veruz_5fee6600.qvd0/", "veruz_5fee6600.qvd0/veruz_5fee6600/",
                              "veruz_5fee6600.qvd0/veruz_5fee6600.qvd "
                                  + QString::number(QFileInfo(path("c/veruz.qvd")).size()),
                              "veruz_5fee6600.qvd0/veruz_5fee6600/custom-files/",
                              "veruz_5fee6600.qvd0/veruz_5fee6600/custom-files/notes.txt 5",
                              "veruz_5fee6600.qvd0/veruz_5fee6600/img00000001.jpg 3000"}));
        // The same second again would write over that backup: refused.
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        // The clock still stands at the same second, so the second call arrives at the same name.
        // The listing proves that the first backup was neither changed nor joined by leftovers.
        const QStringList before = tree(path("manual"));
        QVERIFY(!CVuzerized::manualBackup(m_data.data(), path("manual")));
        QCOMPARE(askedTexts(), QStringList({"Error: Can't create Backup!"}));
        QCOMPARE(tree(path("manual")), before);
    }

    // Backup Now of the chooser starts its folder chooser in the backup
    // folder, made when it is not there yet.
    void manualBackupFromTheChooser_data()
    {
        QTest::addColumn<bool>("backupFolderMade");
        QTest::newRow("backup folder there") << true;
        QTest::newRow("no backup folder yet") << false;
    }
    void manualBackupFromTheChooser()
    {
        QFETCH(bool, backupFolderMade);
        if (backupFolderMade)
            QVERIFY(QDir().mkpath(m_settings->backupFolder));
        // A collection that is not open, named by its path.
        QVERIFY(writeTitleCollection(path("other/book.qvd"), "Book", "2e", 1));
        QVERIFY(writeFile(path("other/book/img00000001.jpg"), noise(100, 3)));
        m_settings->knownCollections = QStringList{path("other/book.qvd")};
        // 16000 ms are 16 seconds, hexadecimal 10, so the stamp becomes 5fee6610 instead of
        // 5fee6600.
        CSystemSources::setFixedTime(kNewYear2021 + 16000);
        QScopedPointer<COpenFileDlgWin> window(new COpenFileDlgWin(m_data.data(), m_settings.data(), nullptr));
        // The answer of the folder chooser. It differs from the backup folder, so the checks below
        // can tell the folder the chooser started in from the one picked.
        CUiSeam::addScriptedPath(path("manual"));
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        window->m_pDlg->manualBackupNow();
        // Where the backup went is said.
        QCOMPARE(askedTexts(), QStringList({"Backup: The backup was made in:\r\n"
                                            + QDir::toNativeSeparators(path("manual/book_5fee6610.qvd0"))}));
        QCOMPARE(CUiSeam::calls().last().caption, QStringLiteral("Backup"));
        QCOMPARE(CUiSeam::calls().last().dir, m_settings->backupFolder);
        // Must hold in both rows, although the backup itself went to "manual".
        QVERIFY(QFileInfo(m_settings->backupFolder).isDir());
        QVERIFY(QFile::exists(path("manual/book_5fee6610.qvd0/book_5fee6610.qvd")));
        QVERIFY(QFile::exists(path("manual/book_5fee6610.qvd0/book_5fee6610/img00000001.jpg")));
        // m_data has nothing loaded here; the title shows that the listed collection was copied.
        QCOMPARE(titleOf(path("manual/book_5fee6610.qvd0/book_5fee6610.qvd")), QStringLiteral("Book"));
    }

    // ---- Restore ----

    void restoreIntoNewFolder()
    {
        openCollection(path("c"));
        CSystemSources::setFixedTime(kNewYear2021);
        QVERIFY(CVuzerized::manualBackup(m_data.data(), path("manual")));
        // Closes the collection. As no collection is known either, the restore has no target of
        // its own and must ask for a folder.
        m_data->clearDoc();
        const QString backup = path("manual/veruz_5fee6600.qvd0/veruz_5fee6600.qvd");

        CUiSeam::addScriptedPath(QString()); // cancelled
        // Giving up the folder chooser returns -1, the same value as a failed restore; 0 means
        // restored.
        QCOMPARE(CVuzerized::restoreBackup(m_data.data(), backup), -1);
        QVERIFY(!QFile::exists(path("x")));

        QDir().mkpath(path("x"));
        CUiSeam::addScriptedPath(path("x"));
        QCOMPARE(CVuzerized::restoreBackup(m_data.data(), backup), 0);
        QCOMPARE(CUiSeam::calls().last().caption, QStringLiteral("Select path to recovery"));
        // A new folder takes the backup's whole picture folder along.
        QCOMPARE(tree(path("x")),
                 sorted({"veruz.qvd/", "veruz.qvd/veruz/", "veruz.qvd/veruz.qvd "
                                                                + QString::number(QFileInfo(backup).size()),
                              "veruz.qvd/.pksave-lock 0", "veruz.qvd/veruz/custom-files/",
                              "veruz.qvd/veruz/custom-files/notes.txt 5", "veruz.qvd/veruz/img00000001.jpg 3000"}));
        // The restored collection is entered in the list of known ones, by its full path.
        QCOMPARE(m_settings->knownCollections, QStringList({path("x/veruz.qvd/veruz.qvd")}));

        // Once more into the same folder, as a collection nobody knows: the
        // new folder takes the next free name.
        m_settings->knownCollections.clear();
        // Had the list not been cleared, the first restored copy would be found by its identity
        // and restored over, without asking for a folder.
        CUiSeam::addScriptedPath(path("x"));
        QCOMPARE(CVuzerized::restoreBackup(m_data.data(), backup), 0);
        QVERIFY(QFile::exists(path("x/veruz1.qvd/veruz1.qvd")));
        QVERIFY(QFile::exists(path("x/veruz1.qvd/veruz1/img00000001.jpg")));
        QCOMPARE(m_settings->knownCollections, QStringList({path("x/veruz1.qvd/veruz1.qvd")}));
    }

    // entries less the pictures of the folder "veruz" that before does not
    // hold (what a placement that failed brought in and left).
    static QStringList withoutBroughtIn(QStringList entries, const QStringList &before)
    {
        // Matches entries such as "veruz/img00000001.jpg 20000". Only entries missing from before
        // are taken out, so a picture that was lost or changed its size still fails the
        // comparison: its old entry is then no longer there.
        const QRegularExpression picture(QStringLiteral("^veruz/img[0-9a-f]{8}\\.jpg( [0-9]+)?$"));
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const QString &e) { return !before.contains(e) && picture.match(e).hasMatch(); }),
                      entries.end());
        return entries;
    }

    // A restore that cannot put its copy in place says why: here the disk
    // fails while the backup's pictures are synced. Nothing changes (the
    // picture folder's note of the numbers it gave may only grow, and the
    // pictures brought in stay for the clean-up's week).
    void restoreSaysWhy()
    {
        const QString current = path("c/veruz.qvd");
        const QString backup = path("backups/veruz.qvd0/veruz.qvd");
        writePictureCollection(current, 1, 5, {{1}});
        QVERIFY(writeFile(path("c/veruz/img00000001.jpg"), "current"));
        writePictureCollection(backup, 1, 5, {{1}});
        QVERIFY(writeFile(path("backups/veruz.qvd0/veruz/img00000001.jpg"), "backup"));
        // Being known and of the same identity makes this collection the target, so no folder is
        // asked for.
        m_settings->knownCollections = QStringList{current};
        auto withoutNotes = [this] {
            QStringList entries = tree(path("c"));
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [](const QString &e) { return e.startsWith(QLatin1String("veruz/.pk")); }),
                          entries.end());
            return entries;
        };
        const QStringList before = withoutNotes();
        struct sHook
        {
            sHook()
            {
                // Returning false makes a sync fail. Only paths below the folder c are hit, so the
                // failure strikes the target and not the backup being read.
                duSetSyncHook([](const QString &file, bool) { return !file.contains(QLatin1String("/c/")); });
            }
            // A failed QCOMPARE returns from the test at once. Taking the hook off in a destructor
            // keeps it from failing syncs in later tests.
            ~sHook() { duSetSyncHook(nullptr); }
        } hook;
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        QCOMPARE(CVuzerized::restoreBackup(m_data.data(), backup), -1);
        QCOMPARE(askedTexts(), QStringList({QStringLiteral("Error: Can't restore Backup!\r\n") + CFailureReason::text(EIO)}));
        // The pictures that came in stay (no file names them: a clean-up
        // takes them after their week); nothing else changed.
        QCOMPARE(withoutBroughtIn(withoutNotes(), before), before);
    }

    void restoredNameIsCutAtTheLastUnderscore()
    {
        // The cut that removes a manual backup's stamp applies to any name: my_veruz has no stamp,
        // yet it comes back as "my", in the folder, the file and the picture folder.
        openCollection(path("c"), QStringLiteral("my_veruz"), QStringLiteral("3f"));
        QVERIFY(CVuzerized::doBackup(m_data.data()));
        m_data->clearDoc();
        QDir().mkpath(path("x"));
        CUiSeam::addScriptedPath(path("x"));
        QCOMPARE(CVuzerized::restoreBackup(m_data.data(), path("backups/my_veruz.qvd0/my_veruz.qvd")), 0);
        QVERIFY(QFile::exists(path("x/my.qvd/my.qvd")));
        QVERIFY(QFile::exists(path("x/my.qvd/my/img00000001.jpg")));
    }

    void restoreOverTheKnownCollection()
    {
        openCollection(path("c"));
        QVERIFY(CVuzerized::doBackup(m_data.data()));
        // The collection changes after the backup: another title, a picture
        // more, one less.
        QVERIFY(writeTitleCollection(path("c/veruz.qvd"), "Changed", "1d", 5));
        QVERIFY(writeFile(path("c/veruz/img00000009.jpg"), "new"));
        QVERIFY(QFile::remove(path("c/veruz/img00000001.jpg")));
        m_data->clearDoc();
        m_settings->knownCollections = QStringList{path("c/veruz.qvd")};

        QCOMPARE(CVuzerized::restoreBackup(m_data.data(), path("backups/veruz.qvd0/veruz.qvd")), 0);
        QCOMPARE(titleOf(path("c/veruz.qvd")), QStringLiteral("Veruz"));
        // The collection's file is the one name replaced: the changed
        // collection is its previous version, its picture stays, and the
        // backup's file names no picture, so none comes in.
        QCOMPARE(titleOf(path("c/veruz.qvd.000")), QStringLiteral("Changed"));
        QCOMPARE(tree(path("c")), sorted({".pksave-lock 0", "veruz/", "veruz.qvd " + QString::number(QFileInfo(path("backups/veruz.qvd0/veruz.qvd")).size()),
                                               "veruz.qvd.000 " + QString::number(QFileInfo(path("c/veruz.qvd.000")).size()),
                                               "veruz/custom-files/", "veruz/custom-files/notes.txt 5",
                                               "veruz/img00000009.jpg 3"}));
        QCOMPARE(m_settings->knownCollections, QStringList({path("c/veruz.qvd")}));
        // With exactly one known collection of this identity the target is clear, so neither a
        // folder chooser nor a message appears.
        QVERIFY(CUiSeam::calls().isEmpty());
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    void severalWithTheSameIdentity()
    {
        // Shares the identity 1d with the collection in c, so identity alone cannot settle the
        // target.
        QVERIFY(writeTitleCollection(path("a/veruz.qvd"), "First", "1d", 1));
        openCollection(path("c"));
        QVERIFY(CVuzerized::doBackup(m_data.data()));
        QVERIFY(writeTitleCollection(path("c/veruz.qvd"), "Changed", "1d", 5));
        m_settings->knownCollections = QStringList{path("a/veruz.qvd"), path("c/veruz.qvd")};
        const QString backup = path("backups/veruz.qvd0/veruz.qvd");

        // The open one among them is restored.
        QCOMPARE(CVuzerized::restoreBackup(m_data.data(), backup), 0);
        QCOMPARE(titleOf(path("c/veruz.qvd")), QStringLiteral("Veruz"));
        QCOMPARE(titleOf(path("a/veruz.qvd")), QStringLiteral("First"));

        // None of them open: nothing is restored.
        QVERIFY(writeTitleCollection(path("c/veruz.qvd"), "Changed", "1d", 5));
        m_data->clearDoc();
        // The picture folder setting also marks a collection as the open one, as the last part of
        // this test shows, so clearing the document is not enough.
        m_storage->settings.imageFolder.clear();
        // 1 stands apart from -1: nothing was restored because the target was not clear, not
        // because something failed.
        QCOMPARE(CVuzerized::restoreBackup(m_data.data(), backup), 1);
        QCOMPARE(titleOf(path("c/veruz.qvd")), QStringLiteral("Changed"));
        QCOMPARE(titleOf(path("a/veruz.qvd")), QStringLiteral("First"));

        // The one the chooser points the empty collection object at counts as open.
        m_storage->settings.imageFolder = path("c/veruz/");
        // Nothing is loaded now; the picture folder c/veruz/ alone leads to c/veruz.qvd.
        QCOMPARE(CVuzerized::restoreBackup(m_data.data(), backup), 0);
        QCOMPARE(titleOf(path("c/veruz.qvd")), QStringLiteral("Veruz"));
    }

    void unreadableBackup()
    {
        QVERIFY(writeFile(path("backups/veruz.qvd0/veruz.qvd"), "not a collection"));
        // Both files are turned down before any folder chooser opens, which the last check
        // confirms.
        QCOMPARE(CVuzerized::restoreBackup(m_data.data(), path("backups/veruz.qvd0/veruz.qvd")), -1);
        QVERIFY(writeTitleCollection(path("backups/veruz.qvd1/veruz.qvd"), "No identity", "", 1));
        QCOMPARE(CVuzerized::restoreBackup(m_data.data(), path("backups/veruz.qvd1/veruz.qvd")), -1);
        QVERIFY(CUiSeam::calls().isEmpty());
    }

    void rootIsNeverATarget()
    {
        openCollection(path("c"));
        QVERIFY(CVuzerized::doBackup(m_data.data()));
        const QString backup = path("backups/veruz.qvd0/veruz.qvd");
        QVERIFY(writeTitleCollection(path("c/veruz.qvd"), "Changed", "1d", 5));

        // No collection is open and the collection object has no folder: the
        // place comes from the known collection's own path.
        m_data->clearDoc();
        // A file name without a folder is the trap: joined carelessly, the two would give
        // "/veruz.qvd", a path in the root folder.
        m_data->fileName = QStringLiteral("veruz.qvd");
        m_storage->settings.imageFolder.clear();
        m_settings->knownCollections = QStringList{path("c/veruz.qvd")};
        QCOMPARE(CVuzerized::restoreBackup(m_data.data(), backup), 0);
        QCOMPARE(titleOf(path("c/veruz.qvd")), QStringLiteral("Veruz"));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/veruz")));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/veruz.qvd")));

        // A relative known path and a file without a base name are refused.
        QVERIFY(writeTitleCollection(path("rel/veruz.qvd"), "Relative", "1d", 1));
        QVERIFY(writeTitleCollection(path("noname/.qvd"), "No name", "1d", 1));
        const QString current = QDir::currentPath();
        // From here the relative name "veruz.qvd" leads to an existing file of the right identity,
        // so it is refused for being relative and not for being absent.
        QDir::setCurrent(path("rel"));
        const QStringList refused[] = {{QStringLiteral("veruz.qvd")}, {path("noname/.qvd")}};
        for (const QStringList &known : refused) {
            m_settings->knownCollections = known;
            CInfoDlgWin::setScriptedAnswers({Answer(0)});
            QCOMPARE(CVuzerized::restoreBackup(m_data.data(), backup), -1);
            QCOMPARE(askedTexts(), QStringList({"Error: Can't restore Backup!"}));
        }
        // The working folder belongs to the whole process, so it is put back for the tests that
        // follow.
        QDir::setCurrent(current);
        QCOMPARE(titleOf(path("rel/veruz.qvd")), QStringLiteral("Relative"));
        QCOMPARE(titleOf(path("noname/.qvd")), QStringLiteral("No name"));
        // The refusal must come before a temporary copy is placed beside the target.
        QVERIFY(!QFileInfo::exists(path("noname/~restore.qvd")));
    }

    void backupIsNotRestoredOntoItself()
    {
        openCollection(path("c"));
        QVERIFY(CVuzerized::doBackup(m_data.data()));
        const QString backup = path("backups/veruz.qvd0/veruz.qvd");
        m_data->clearDoc();
        // The backup's own file is now the known collection with the matching identity, so source
        // and target are the same file. The restore must notice this before it replaces anything.
        m_settings->knownCollections = QStringList{backup};
        const QStringList before = tree(path("backups"));
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        QCOMPARE(CVuzerized::restoreBackup(m_data.data(), backup), -1);
        QCOMPARE(tree(path("backups")), before);
    }

    void failedRestoreLeavesTheTargetIntact()
    {
        if (!mountSmall(path("small"), 64))
            QSKIP("a small file system cannot be mounted here");
        // The backup names more pictures than the target's disk can take.
        writePictureCollection(path("b/veruz.qvd0/veruz.qvd"), 5, 5, {{1}, {2}, {3}, {4}, {5}});
        for (int i = 1; i < 6; ++i)
            QVERIFY(writeFile(path("b/veruz.qvd0/veruz/img0000000%1.jpg").arg(i), noise(20000, i)));
        writePictureCollection(path("small/veruz.qvd"), 1, 5, {{1}});
        QVERIFY(writeFile(path("small/veruz/img00000001.jpg"), noise(1000, 9)));
        m_settings->knownCollections = QStringList{path("small/veruz.qvd")};
        const QStringList before = tree(path("small"));

        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        QCOMPARE(CVuzerized::restoreBackup(m_data.data(), path("b/veruz.qvd0/veruz.qvd")), -1);
        QCOMPARE(askedTexts(), QStringList({"Error: Can't restore Backup!\r\nThere is no room left on the disk."}));
        QStringList after = tree(path("small"));
        // Notes the picture folder keeps about its numbers may appear during the attempt. They are
        // taken out before comparing; removeAll() does nothing if they are absent.
        after.removeAll(QStringLiteral("veruz/.pknumbers 20"));
        after.removeAll(QStringLiteral("veruz/.pknumbers-lock 0"));
        // The pictures that came in before the disk was full stay (no file
        // names them: a clean-up takes them after their week).
        QCOMPARE(withoutBroughtIn(after, before), before);
        // tree() sees only names and sizes. Reading the file back shows that it still names its
        // one picture and not the backup's five.
        QCOMPARE(readBack(path("small/veruz.qvd")).itemPictures.size(), 1);
    }
};

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included at
// the end, after the class is known.
PK_TEST_MAIN(TestBackups)
#include "tst_backups.moc"
