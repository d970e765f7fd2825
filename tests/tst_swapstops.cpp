// "Save as" over an existing collection and a restore from backup, each run
// for real by a second program (this test started again) that is killed
// with SIGKILL at a step of its pair swap. The next start of the program
// (or the next open of that collection in a program already running) finds
// the old pair or the new one: the collection opens with its own pictures
// (the two collections' pictures share numbers and differ in content, so a
// mix shows), its kept previous version is there only beside its own pair,
// the source collection, the backup and the user's other files are as they
// were, and no work name or record of the swap is left. A hidden leftover
// the user deleted before the next start changes none of that; what the
// swap's record cannot prove is left as it is and shown at the open.
//
// Without a stop: "Save as", "Save Template" and a restore take the
// target's previous version with the replaced pair, and refuse a target
// whose picture folder another collection file uses.
#include <QDataStream>
#include <QDirIterator>
#include <QStandardPaths>

#include "collection/collectionpaths.h"
#include "dialogs/infodlgwin.h"
#include "collection/collectionswap.h"
#include "collection/picturefolderuse.h"
#include "collectionfiles.h"
#include "collection/storage.h"
#include "infoboxshot.h"
#include "itemcommandsfixture.h"
#include "platform/partfile.h"
#include "seams/modaldriver.h"
#include "stoppedprogram.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {
typedef CItemCommandsFixture F;
typedef CCollectionSwap S;
typedef CInfoDlgWin::sAnswer A;

const QByteArray kSaid("stalled in the swap");
// The account another user of the machine has.
const uid_t kOtherAccount = 4242;

int g_stop = 0;
void stallAtStop(int step)
{
    if (step == g_stop)
        CStoppedProgram::stallHere(kSaid);
}

QByteArray pictureBytes(const QString &tag, int id)
{
    return tag.toUtf8() + " picture " + QByteArray::number(id) + QByteArray(500, char('a' + id));
}

// The fixture's collection: title, identity, and items naming pictures 1 to
// items (one each) that hold bytes tagged with tag.
void writePair(const QString &file, const QString &title, const QString &identity, int items,
               const QString &tag)
{
    CDataFile written(nullptr, nullptr, false);
    F::buildFields(&written);
    F::addItems(&written, items);
    written.doc.title = title;
    written.doc.identity = identity;
    for (int i = 0; i < items; ++i)
        written.doc.items.at(i)->values[F::FImages].imageList()->images << idNameImg(i + 1, QStringLiteral("p.jpg"));
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QDataStream stream(&out);
    stream.setVersion(QDataStream::Qt_4_6);
    QVERIFY(written.save(stream, QFileInfo(file).path() + QLatin1Char('/'), QFileInfo(file).fileName(), false, true));
    const QString pictures = CCollectionPaths::pictureFolder(file);
    for (int id = 1; id <= items; ++id) {
        QFile picture(CStorage::picturePathIn(pictures, id));
        QVERIFY(QDir().mkpath(pictures));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        QVERIFY(picture.write(pictureBytes(tag, id)) > 0);
    }
}

// Every file below folder with its bytes (hidden ones too), but the lock
// files the programs leave beside what they open.
QMap<QString, QByteArray> filesBelow(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Open collections' locks, and the note of the numbers a picture
        // folder gave and its locks' file (made when a collection of it
        // opens).
        if (it.fileName().startsWith(QLatin1String(".~lock.")) || it.fileName() == CPictureFolderUse::fileName()
            || it.fileName() == CPictureFolderUse::lockFileName())
            continue;
        files.insert(QDir(folder).relativeFilePath(it.filePath()), readFile(it.filePath()));
    }
    return files;
}

// The hidden name of a swap below folder: "work folder" (the work pictures),
// "work file" or "old pictures"; empty when there is none, or several.
QString swapNameBelow(const QString &folder, const QString &kind)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (!name.contains(QLatin1String("~swap-")))
            continue;
        const bool file = name.endsWith(QLatin1String(".qvd"));
        const bool old = name.endsWith(QLatin1String("-old"));
        if ((kind == QLatin1String("work file") && file) || (kind == QLatin1String("old pictures") && old)
            || (kind == QLatin1String("work folder") && !file && !old && it.fileInfo().isDir()))
            found << it.filePath();
    }
    return found.size() == 1 ? found.first() : QString();
}

// Names a swap makes, anywhere below folder.
QStringList swapNamesBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().contains(QLatin1String("~swap-")))
            found << it.filePath();
    }
    return found;
}
} // namespace

class TestSwapStops : public QObject
{
    Q_OBJECT
    F f;
    // The collections: outside the fixture's folder, which goes with each start.
    std::unique_ptr<QTemporaryDir> m_out;

    QString out(const QString &relative) const { return m_out->filePath(relative); }
    // Save as: the open collection and the one it is saved over.
    QString source() const { return out(QStringLiteral("c/Veruz.qvd")); }
    QString books() const { return out(QStringLiteral("x/Books/Books.qvd")); }
    // Restore: the collection and its backup.
    QString current() const { return out(QStringLiteral("r/Veruz.qvd")); }
    QString backup() const { return out(QStringLiteral("backups/Veruz.qvd0/Veruz.qvd")); }

    QString records() const { return CPartFile::recordFolderPath(); }

    // The source and the backup (2 items each), and the two targets with
    // targetItems items each.
    void writePairs(int targetItems)
    {
        writePair(source(), QStringLiteral("Veruz"), QStringLiteral("5e1f"), 2, QStringLiteral("source"));
        writePair(books(), QStringLiteral("Books"), QStringLiteral("b00c"), targetItems, QStringLiteral("books"));
        writePair(current(), QStringLiteral("Current"), QStringLiteral("0badcafe"), targetItems,
                  QStringLiteral("current"));
        writePair(backup(), QStringLiteral("Backup"), QStringLiteral("0badcafe"), 2, QStringLiteral("backup"));
    }

    // Starts a second program that runs the operation and stops at stop;
    // true once it stands there.
    bool startStopped(CStoppedProgram &child, const QString &operation, int stop)
    {
        return startStoppedIn(child, operation, stop,
                              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    }
    bool startStoppedIn(CStoppedProgram &child, const QString &operation, int stop, const QString &dataHome)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PK_SWAP_CHILD_OPERATION"), operation);
        environment.insert(QStringLiteral("PK_SWAP_CHILD_STOP"), QString::number(stop));
        environment.insert(QStringLiteral("PK_SWAP_CHILD_ROOT"), m_out->path());
        // The child's per-user folder is this process's: its records are
        // the ones the next start here reads.
        environment.insert(QStringLiteral("PK_SWAP_CHILD_DATA"), dataHome);
        const QString scratch = out(QStringLiteral("scratch"));
        QDir().mkpath(scratch);
        environment.insert(QStringLiteral("TMPDIR"), scratch);
        return child.start(QStringLiteral("swapChild"), environment, kSaid);
    }

    void openHere(const QString &file)
    {
        f.data()->fileName = QFileInfo(file).fileName();
        f.data()->folder = QFileInfo(file).absolutePath();
        f.c()->OnOpenDoc(true);
        QCOMPARE(f.c()->m_loadedFileName, QFileInfo(file).fileName());
        QCOMPARE(f.c()->m_loadedFolder, QFileInfo(file).absolutePath());
        PK_TRY_VERIFY(!f.c()->hasPendingOpenWork());
    }

    // The open collection has the title and item count expected, and each
    // of its items finds its own picture, tagged as that collection's.
    void checkOpen(const QString &title, int items, const QString &tag)
    {
        QCOMPARE(f.data()->doc.title, title);
        QCOMPARE(f.data()->doc.items.size(), items);
        const QString pictures = f.c()->m_storage->settings.imageFolder;
        QStringList onDisk = QDir(pictures).entryList(QDir::Files | QDir::Hidden);
        // The folder's note of the numbers it gave and its locks' file are
        // no pictures.
        onDisk.removeAll(CPictureFolderUse::fileName());
        onDisk.removeAll(CPictureFolderUse::lockFileName());
        QStringList named;
        for (const CDataFile::slinedata *item : qAsConst(f.data()->doc.items)) {
            for (const idNameImg &picture : item->values[F::FImages].imageList()->images) {
                const QString path = CStorage::picturePathIn(pictures, picture.id);
                QCOMPARE(readFile(path), pictureBytes(tag, picture.id));
                named << QFileInfo(path).fileName();
            }
        }
        named.sort();
        QCOMPARE(onDisk, named);
    }

    // The window started again with another per-user data folder (another
    // account, or another computer on the same documents folder), or with
    // this test's own again (an empty dataHome).
    void startInHome(const QString &dataHome)
    {
        f.tearDown();
        if (dataHome.isEmpty() && m_ownDataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", dataHome.isEmpty() ? m_ownDataHome : dataHome.toLocal8Bit());
        f.setUp();
    }
    QByteArray m_ownDataHome;

    // The target of an operation, its title and tag before and after.
    struct sTarget
    {
        QString file, oldTitle, newTitle, oldTag, newTag;
        int oldItems = 0, newItems = 0;
    };
    sTarget targetOf(const QString &operation, int targetItems) const
    {
        if (operation == QLatin1String("save as"))
            return {books(), QStringLiteral("Books"), QStringLiteral("Veruz New"), QStringLiteral("books"),
                    QStringLiteral("source"), targetItems, 2};
        return {current(), QStringLiteral("Current"), QStringLiteral("Backup"), QStringLiteral("current"),
                QStringLiteral("backup"), targetItems, 2};
    }

    // Opens the target of an operation: the new pair when the swap was to
    // stay (replaced), else the old one, each with its own pictures.
    void openSettled(const sTarget &target, bool replaced)
    {
        openHere(target.file);
        if (replaced)
            checkOpen(target.newTitle, target.newItems, target.newTag);
        else
            checkOpen(target.oldTitle, target.oldItems, target.oldTag);
    }

private slots:
    void initTestCase() { m_ownDataHome = qgetenv("XDG_DATA_HOME"); }

    void init()
    {
        m_out.reset(new QTemporaryDir);
        QVERIFY(m_out->isValid());
        f.setUp();
    }
    void cleanup()
    {
        // A case that stopped in another home folder leaves it.
        if (m_ownDataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_ownDataHome);
        f.tearDown();
        m_out.reset();
    }

    void stoppedSwap_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("stop");
        QTest::addColumn<bool>("byStart"); // settled by the next start, else by an open
        const QList<QPair<const char *, int>> stops = {
            {"record written", S::kRecorded},         {"work pair built", S::kBuilt},
            {"renames about to begin", S::kSwapping}, {"old pictures aside", S::kOldAside},
            {"previous version aside", S::kPreviousAside},
            {"new pictures in place", S::kNewPictures}, {"new file in place", S::kNewFile},
            {"old pictures removed", S::kOldRemoved}};
        for (const char *operation : {"save as", "restore"}) {
            for (const auto &stop : stops)
                QTest::addRow("%s, %s, next start", operation, stop.first) << operation << stop.second << true;
            // A program already running settles it when it opens the collection.
            for (int stop : {int(S::kNewPictures), int(S::kNewFile)})
                QTest::addRow("%s, stop %d, next open", operation, stop) << operation << stop << false;
        }
    }
    void stoppedSwap()
    {
        QFETCH(QString, operation);
        QFETCH(int, stop);
        QFETCH(bool, byStart);
        const bool saveAs = operation == QLatin1String("save as");
        writePairs(3);
        // Each target's kept previous version, which names its pictures.
        const QString target = saveAs ? books() : current();
        QVERIFY(QFile::copy(target, target + QStringLiteral(".000")));
        const QByteArray previous = readFile(target + QStringLiteral(".000"));
        // The user's own collections named as earlier versions named their
        // work pairs, beside each target.
        for (const QString &folder : {QStringLiteral("x/Books"), QStringLiteral("r")})
            writePair(out(folder + QStringLiteral("/Books~replaced.qvd")), QStringLiteral("Mine"),
                      QStringLiteral("3a3a"), 1, QStringLiteral("mine"));
        const QMap<QString, QByteArray> sourceFiles = filesBelow(out(QStringLiteral("c")));
        const QMap<QString, QByteArray> backupFiles = filesBelow(out(QStringLiteral("backups")));
        const QStringList userFolders{QStringLiteral("x/Books"), QStringLiteral("r")};
        QMap<QString, QByteArray> mine;
        for (const QString &folder : userFolders)
            mine.insert(folder, readFile(out(folder + QStringLiteral("/Books~replaced.qvd"))));

        CStoppedProgram child;
        QVERIFY(startStopped(child, operation, stop));
        QVERIFY(child.kill());
        QCOMPARE(QDir(records()).entryList({QStringLiteral("*.swap")}, QDir::Files).size(), 1);

        if (byStart) {
            f.tearDown();
            f.setUp();
        }
        const bool replaced = stop >= S::kNewFile;
        if (saveAs) {
            openHere(books());
            if (replaced)
                checkOpen(QStringLiteral("Veruz New"), 2, QStringLiteral("source"));
            else
                checkOpen(QStringLiteral("Books"), 3, QStringLiteral("books"));
        } else {
            openHere(current());
            if (replaced)
                checkOpen(QStringLiteral("Backup"), 2, QStringLiteral("backup"));
            else
                checkOpen(QStringLiteral("Current"), 3, QStringLiteral("current"));
        }
        // The previous version stays only with the pair it belongs to.
        if (replaced)
            QVERIFY(!QFileInfo::exists(target + QStringLiteral(".000")));
        else
            QCOMPARE(readFile(target + QStringLiteral(".000")), previous);
        // Nothing else of the user's changed, and nothing of the swap is left.
        QCOMPARE(filesBelow(out(QStringLiteral("c"))), sourceFiles);
        QCOMPARE(filesBelow(out(QStringLiteral("backups"))), backupFiles);
        for (const QString &folder : userFolders) {
            QCOMPARE(readFile(out(folder + QStringLiteral("/Books~replaced.qvd"))), mine.value(folder));
            QCOMPARE(readFile(out(folder + QStringLiteral("/Books~replaced/img00000001.jpg"))),
                     pictureBytes(QStringLiteral("mine"), 1));
        }
        QCOMPARE(swapNamesBelow(m_out->path()), QStringList());
        QCOMPARE(QDir(records()).entryList({QStringLiteral("*.swap*")}, QDir::Files), QStringList());
    }

    void stoppedSwapWhileAnotherProgramShowsThePictures_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("stop");
        for (const char *operation : {"save as", "restore"}) {
            QTest::addRow("%s, new pictures in place", operation) << operation << int(S::kNewPictures);
            QTest::addRow("%s, old pictures kept aside", operation) << operation << int(S::kOldKept);
            QTest::addRow("%s, swap done", operation) << operation << int(S::kOldRemoved);
        }
    }
    // Another program (this one, by another name of the folder) uses the
    // target's picture folder while a swap over the target is killed at a
    // step. The next start finds one whole pair under the target's names;
    // once the new pair stays, the replaced pictures are kept aside, whole,
    // still the folder that program uses, and nothing of the swap is left.
    void stoppedSwapWhileAnotherProgramShowsThePictures()
    {
        QFETCH(QString, operation);
        QFETCH(int, stop);
        writePairs(3);
        const sTarget target = targetOf(operation, 3);
        const QString pictures = CCollectionPaths::pictureFolder(target.file);
        const QString link = out(QStringLiteral("pictures-link"));
        QVERIFY(QFile::link(QDir::cleanPath(pictures), link));
        CPictureFolderUse use(link);
        QVERIFY(use.holdsLockFile());

        CStoppedProgram child;
        QVERIFY(startStopped(child, operation, stop));
        QVERIFY(child.kill());
        f.tearDown();
        f.setUp();
        const bool replaced = stop >= S::kNewFile;
        openSettled(target, replaced);
        QCOMPARE(swapNamesBelow(m_out->path()), QStringList());
        QStringList kept;
        for (const QString &name : QDir(QFileInfo(target.file).absolutePath())
                                       .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (name.contains(QLatin1String("~kept-")))
                kept << QFileInfo(target.file).absolutePath() + QLatin1Char('/') + name;
        }
        if (!replaced) {
            QCOMPARE(kept, QStringList());
            QVERIFY(use.holdsLockFileIn(pictures));
            return;
        }
        QCOMPARE(kept.size(), 1);
        QVERIFY(use.holdsLockFileIn(kept.first()));
        for (int id = 1; id <= target.oldItems; ++id)
            QCOMPARE(readFile(CStorage::picturePathIn(kept.first() + QLatin1Char('/'), id)),
                     pictureBytes(target.oldTag, id));
    }

    void leftoverDeletedBeforeTheNextStart_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("stop");
        QTest::addColumn<QString>("deleted");
        for (const char *operation : {"save as", "restore"}) {
            QTest::addRow("%s, before the renames, work folder deleted", operation)
                << operation << int(S::kSwapping) << "work folder";
            QTest::addRow("%s, old pictures aside, work file deleted", operation)
                << operation << int(S::kOldAside) << "work file";
            QTest::addRow("%s, new pictures in place, work file deleted", operation)
                << operation << int(S::kNewPictures) << "work file";
        }
    }
    // The user deletes a hidden leftover of a stopped swap (to them it is
    // clutter) before the program starts again: the collection still opens
    // with its own items and pictures.
    void leftoverDeletedBeforeTheNextStart()
    {
        QFETCH(QString, operation);
        QFETCH(int, stop);
        QFETCH(QString, deleted);
        const bool saveAs = operation == QLatin1String("save as");
        writePairs(6);

        CStoppedProgram child;
        QVERIFY(startStopped(child, operation, stop));
        QVERIFY(child.kill());
        const QString leftover = swapNameBelow(m_out->path(), deleted);
        QVERIFY2(!leftover.isEmpty(), qPrintable(swapNamesBelow(m_out->path()).join(QLatin1Char(' '))));
        if (QFileInfo(leftover).isDir())
            QVERIFY(QDir(leftover).removeRecursively());
        else
            QVERIFY(QFile::remove(leftover));

        f.tearDown();
        f.setUp();
        if (saveAs) {
            openHere(books());
            checkOpen(QStringLiteral("Books"), 6, QStringLiteral("books"));
        } else {
            openHere(current());
            checkOpen(QStringLiteral("Current"), 6, QStringLiteral("current"));
        }
        QCOMPARE(askedTexts(), QStringList());
        QCOMPARE(swapNamesBelow(m_out->path()), QStringList());
        QCOMPARE(QDir(records()).entryList({QStringLiteral("*.swap*")}, QDir::Files), QStringList());
    }

    // Where the record cannot tell which pair the names hold (the work file
    // deleted by hand and the collection file replaced since), the open
    // changes nothing and says what it found, and where.
    void whatCannotBeToldIsShownAtTheOpen()
    {
        writePair(source(), QStringLiteral("Veruz"), QStringLiteral("5e1f"), 2, QStringLiteral("source"));
        writePair(books(), QStringLiteral("Books"), QStringLiteral("b00c"), 3, QStringLiteral("books"));
        CStoppedProgram child;
        QVERIFY(startStopped(child, QStringLiteral("save as"), S::kOldAside));
        QVERIFY(child.kill());
        const QString workFolder = swapNameBelow(m_out->path(), QStringLiteral("work folder"));
        const QString oldPictures = swapNameBelow(m_out->path(), QStringLiteral("old pictures"));
        QVERIFY(QFile::remove(swapNameBelow(m_out->path(), QStringLiteral("work file"))));
        // Saved meanwhile by another program.
        QVERIFY(QFile::remove(books()));
        QVERIFY(writeTitleCollection(books(), QStringLiteral("Books"), QStringLiteral("b00c"), 3));
        const QMap<QString, QByteArray> stopped = filesBelow(out(QStringLiteral("x")));
        const QStringList record = QDir(records()).entryList({QStringLiteral("*.swap")}, QDir::Files);
        QCOMPARE(record.size(), 1);

        f.tearDown();
        f.setUp();
        CInfoDlgWin::clearScript(); // the real box
        CModalDriver driver;
        sInfoBoxShot box;
        pkShootNextInfoBox(driver, &box, QStringLiteral("Warning"), QStringLiteral("swap-left-as-found.png"),
                           kPkEventCeilingMs);
        openHere(books());
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join(QLatin1Char('\n'))));
        QVERIFY(driver.done());
        QVERIFY(box.drawn);
        const QString text = box.text;
        // Which hidden folder holds the collection's own pictures, which
        // the other's, who stopped it, and what the user can do.
        QVERIFY2(text.contains(QStringLiteral("cannot be told apart safely. Nothing was changed."))
                     && text.contains(QDir::toNativeSeparators(books()))
                     && text.contains(QStringLiteral("The collection's own pictures are in the hidden folder:\r\n")
                                      + QDir::toNativeSeparators(oldPictures))
                     && text.contains(QStringLiteral("The pictures of the collection that was to replace it are in "
                                                     "the hidden folder:\r\n")
                                      + QDir::toNativeSeparators(workFolder))
                     && text.contains(QStringLiteral("Started by the account "))
                     && text.contains(QStringLiteral("Until this is settled, nothing is saved over the collection."))
                     && text.contains(QStringLiteral("To keep the collection as it was"))
                     && text.contains(QDir::toNativeSeparators(records() + QLatin1Char('/') + record.first())),
                 qPrintable(text));
        // The collection as it is on disk; nothing of the swap was touched.
        QCOMPARE(f.data()->doc.items.size(), 3);
        QCOMPARE(filesBelow(out(QStringLiteral("x"))), stopped);
        QCOMPARE(QDir(records()).entryList({QStringLiteral("*.swap")}, QDir::Files), record);
    }

    void stoppedSwapOpenedFromAnotherHome_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("stop");
        const QList<QPair<const char *, int>> stops = {
            {"work pair built", S::kBuilt},           {"old pictures aside", S::kOldAside},
            {"previous version aside", S::kPreviousAside}, {"new pictures in place", S::kNewPictures},
            {"new file in place", S::kNewFile},       {"old pictures removed", S::kOldRemoved}};
        for (const char *operation : {"save as", "restore"}) {
            for (const auto &stop : stops)
                QTest::addRow("%s, %s", operation, stop.first) << operation << stop.second;
        }
    }
    // A swap stopped dead, then the collection opened by a program of
    // another home folder (another account or computer), whose records know
    // nothing of it: it settles the swap from the collection's own folder,
    // so the collection opens with its own pictures, and a save writes that.
    // The first home's next start then finds nothing left to do.
    void stoppedSwapOpenedFromAnotherHome()
    {
        QFETCH(QString, operation);
        QFETCH(int, stop);
        writePairs(3);
        const sTarget t = targetOf(operation, 3);
        QVERIFY(QFile::copy(t.file, t.file + QStringLiteral(".000")));
        CStoppedProgram child;
        QVERIFY(startStopped(child, operation, stop));
        QVERIFY(child.kill());

        startInHome(out(QStringLiteral("other-home")));
        const bool replaced = stop >= S::kNewFile;
        openSettled(t, replaced);
        QCOMPARE(askedTexts(), QStringList());
        QCOMPARE(swapNamesBelow(m_out->path()), QStringList());
        // Saved and read again: still its own pictures.
        f.c()->m_localRes->modified = true;
        QVERIFY(f.c()->OnSaveDoc());
        openHere(t.file);
        checkOpen(replaced ? t.newTitle : t.oldTitle, replaced ? t.newItems : t.oldItems,
                  replaced ? t.newTag : t.oldTag);
        const QByteArray saved = readFile(t.file);

        startInHome(QString());
        QCOMPARE(QDir(records()).entryList({QStringLiteral("*.swap*")}, QDir::Files), QStringList());
        QCOMPARE(readFile(t.file), saved);
        QCOMPARE(swapNamesBelow(m_out->path()), QStringList());
    }

    // A program of another home folder swapping the collection right now
    // (alive, standing between its renames): the window that opens it is
    // told so, and neither a save nor an auto-save writes over it. Once
    // that program is gone, the next open settles the swap.
    void swapUnderWayElsewhere()
    {
        writePairs(3);
        CStoppedProgram child;
        QVERIFY(startStoppedIn(child, QStringLiteral("save as"), S::kNewPictures, out(QStringLiteral("other-home"))));

        CInfoDlgWin::setScriptedAnswers({A(0), A(0), A(0)});
        f.data()->fileName = QFileInfo(books()).fileName();
        f.data()->folder = QFileInfo(books()).absolutePath();
        f.c()->OnOpenDoc(true);
        // Told first; then the open's question about the lock that program
        // holds (answered Yes).
        const QStringList asked = askedTexts();
        QVERIFY2(asked.size() == 2
                     && asked.first().contains(QStringLiteral("Another program is replacing this collection now"))
                     && asked.first().contains(QStringLiteral("Started by the account "))
                     && asked.first().contains(QStringLiteral("Until this is settled, nothing is saved over the collection."))
                     && asked.last().contains(QStringLiteral("This collection is already open in another program.")),
                 qPrintable(asked.join(QLatin1Char('|'))));
        QCOMPARE(f.c()->m_loadedFileName, QFileInfo(books()).fileName());
        const QMap<QString, QByteArray> midway = filesBelow(out(QStringLiteral("x")));
        f.c()->m_localRes->modified = true;
        CInfoDlgWin::setScriptedAnswers({A(0)});
        QVERIFY(!f.c()->OnSaveDoc());
        QVERIFY2(askedTexts().last().startsWith(QStringLiteral("Error: Can't save DB!\r\nAnother program is replacing this collection now")),
                 qPrintable(askedTexts().last()));
        f.c()->OnAutoSave();
        QVERIFY2(f.c()->m_autoSaveSkipped.contains(QStringLiteral("not settled")), qPrintable(f.c()->m_autoSaveSkipped));
        QCOMPARE(filesBelow(out(QStringLiteral("x"))), midway);

        QVERIFY(child.kill());
        openHere(books());
        checkOpen(QStringLiteral("Books"), 3, QStringLiteral("books"));
        f.c()->m_localRes->modified = true;
        QVERIFY(f.c()->OnSaveDoc());
        QCOMPARE(swapNamesBelow(m_out->path()), QStringList());
    }

    void recordsDeletedByHandAreTold_data()
    {
        QTest::addColumn<int>("stop");
        QTest::newRow("old pictures aside") << int(S::kOldAside);
        QTest::newRow("new pictures in place") << int(S::kNewPictures);
    }
    // The user deletes the stopped swap's records (the home's and the copy
    // beside the collection) before the next start: the open tells which
    // hidden folder holds the collection's own pictures and what to do,
    // nothing is moved or removed, and nothing is saved over the collection
    // while its names may hold parts of two pairs.
    void recordsDeletedByHandAreTold()
    {
        QFETCH(int, stop);
        writePairs(6);
        CStoppedProgram child;
        QVERIFY(startStopped(child, QStringLiteral("save as"), stop));
        QVERIFY(child.kill());
        const QString old = swapNameBelow(m_out->path(), QStringLiteral("old pictures"));
        QVERIFY(!old.isEmpty());
        for (const QString &name : swapNamesBelow(m_out->path())) {
            if (name.endsWith(QLatin1String(".swap")))
                QVERIFY(QFile::remove(name));
        }
        for (const QString &name : QDir(records()).entryList({QStringLiteral("*.swap")}, QDir::Files))
            QVERIFY(QFile::remove(records() + QLatin1Char('/') + name));
        const QMap<QString, QByteArray> stopped = filesBelow(out(QStringLiteral("x")));

        f.tearDown();
        f.setUp();
        CInfoDlgWin::clearScript(); // the real box
        CModalDriver driver;
        sInfoBoxShot box;
        pkShootNextInfoBox(driver, &box, QStringLiteral("Warning"),
                           QStringLiteral("swap-without-record-%1.png").arg(stop), kPkEventCeilingMs);
        openHere(books());
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join(QLatin1Char('\n'))));
        QVERIFY(driver.done());
        QVERIFY(box.drawn);
        QVERIFY2(box.text.contains(QStringLiteral("without a record"))
                     && box.text.contains(QStringLiteral("The collection's own pictures are in the hidden folder:\r\n")
                                          + QDir::toNativeSeparators(old))
                     && box.text.contains(QStringLiteral("Until this is settled, nothing is saved over the collection."))
                     && box.text.contains(QStringLiteral("To keep the collection as it was")),
                 qPrintable(box.text));
        QCOMPARE(filesBelow(out(QStringLiteral("x"))), stopped);
        f.c()->m_localRes->modified = true;
        CInfoDlgWin::setScriptedAnswers({A(0)});
        QVERIFY(!f.c()->OnSaveDoc());
        QCOMPARE(filesBelow(out(QStringLiteral("x"))), stopped);
    }

    // The hidden folder that held the collection's only pictures deleted by
    // hand between the stop and the next start: the collection opens as it
    // was, and the open says that its pictures are gone and where they were.
    void picturesDeletedBeforeTheNextStartAreTold()
    {
        writePairs(6);
        CStoppedProgram child;
        QVERIFY(startStopped(child, QStringLiteral("save as"), S::kOldAside));
        QVERIFY(child.kill());
        const QString old = swapNameBelow(m_out->path(), QStringLiteral("old pictures"));
        QVERIFY(!old.isEmpty());
        QVERIFY(QDir(old).removeRecursively());

        f.tearDown();
        f.setUp();
        CInfoDlgWin::setScriptedAnswers({A(0)});
        openHere(books());
        QCOMPARE(f.data()->doc.title, QStringLiteral("Books"));
        QCOMPARE(f.data()->doc.items.size(), 6);
        const QStringList asked = askedTexts();
        QVERIFY2(asked.size() == 1 && asked.first().contains(QStringLiteral("its pictures are missing"))
                     && asked.first().contains(QDir::toNativeSeparators(old)),
                 qPrintable(asked.join(QLatin1Char('|'))));
        QCOMPARE(swapNamesBelow(m_out->path()), QStringList());
        QCOMPARE(QDir(records()).entryList({QStringLiteral("*.swap*")}, QDir::Files), QStringList());
    }

    void stoppedSwapReachedByALink_data()
    {
        QTest::addColumn<int>("stop");
        QTest::newRow("old pictures aside") << int(S::kOldAside);
        QTest::newRow("new pictures in place") << int(S::kNewPictures);
        QTest::newRow("new file in place") << int(S::kNewFile);
    }
    // A swap stopped dead, then its collection opened through a link to
    // its folder (as another computer's mount reaches it) from a home whose
    // records know nothing of it: the record beside the collection is the
    // same file by either path, so the open settles the swap and shows the
    // collection with its own pictures, without a question.
    void stoppedSwapReachedByALink()
    {
        QFETCH(int, stop);
        writePairs(3);
        CStoppedProgram child;
        QVERIFY(startStopped(child, QStringLiteral("save as"), stop));
        QVERIFY(child.kill());
        QVERIFY(QFile::link(out(QStringLiteral("x")), out(QStringLiteral("link"))));

        startInHome(out(QStringLiteral("other-home")));
        openHere(out(QStringLiteral("link/Books/Books.qvd")));
        if (stop >= S::kNewFile)
            checkOpen(QStringLiteral("Veruz New"), 2, QStringLiteral("source"));
        else
            checkOpen(QStringLiteral("Books"), 3, QStringLiteral("books"));
        QCOMPARE(askedTexts(), QStringList());
        QCOMPARE(swapNamesBelow(out(QStringLiteral("x"))), QStringList());
        f.c()->m_localRes->modified = true;
        QVERIFY(f.c()->OnSaveDoc());
    }

    void stoppedSwapOpenedByAnotherAccount_data()
    {
        QTest::addColumn<int>("stop");
        QTest::newRow("old pictures aside") << int(S::kOldAside);
        QTest::newRow("new pictures in place") << int(S::kNewPictures);
        QTest::newRow("new file in place") << int(S::kNewFile);
    }
    // A "Save as" stopped dead in a shared folder, then the collection
    // opened by another account's program (this test started again under
    // that account): it is told whose swap stands there and where the
    // pictures are, never shows the other collection's pictures under this
    // one's items, saves nothing over it, and changes nothing. The account
    // that made the swap then opens the collection settled.
    void stoppedSwapOpenedByAnotherAccount()
    {
        QFETCH(int, stop);
        if (::geteuid() != 0)
            QSKIP("another account is played by a copy of this test that changes its account, which takes root");
        // Below the machine's shared temporary folder, which every account
        // reaches (this test's own may lie in a private one).
        struct stat shared;
        if (::stat("/tmp", &shared) != 0 || !S_ISDIR(shared.st_mode) || (shared.st_mode & 01777) != 01777)
            QSKIP("no shared temporary folder (/tmp with the sticky bit) that another account reaches");
        m_out.reset(new QTemporaryDir(QStringLiteral("/tmp/pkswapstops-XXXXXX")));
        QVERIFY(m_out->isValid());
        writePairs(6);
        // A folder shared as such folders are: every account writes in it.
        for (const QString &folder : {m_out->path(), out(QStringLiteral("x"))})
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(out(QStringLiteral("x/Books"))).constData(), 01777) == 0);
        CStoppedProgram child;
        QVERIFY(startStopped(child, QStringLiteral("save as"), stop));
        QVERIFY(child.kill());
        const QMap<QString, QByteArray> stopped = filesBelow(out(QStringLiteral("x")));

        // The other account's home, temporary and runtime folders.
        const QString home = out(QStringLiteral("other-account"));
        for (const QString &sub : {QString(), QStringLiteral("/tmp"), QStringLiteral("/runtime")}) {
            QVERIFY(QDir().mkpath(home + sub));
            QVERIFY(::chown(QFile::encodeName(home + sub).constData(), kOtherAccount, kOtherAccount) == 0);
        }
        QVERIFY(::chmod(QFile::encodeName(home + QStringLiteral("/runtime")).constData(), 0700) == 0);
        QProcess other;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PK_OTHER_ACCOUNT_FILE"), books());
        environment.insert(QStringLiteral("PK_OTHER_ACCOUNT_STOP"), QString::number(stop));
        environment.insert(QStringLiteral("PK_OTHER_ACCOUNT_HOME"), home);
        // Its copy's first home goes where this test removes it.
        environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
        other.setProcessEnvironment(environment);
        other.setProcessChannelMode(QProcess::MergedChannels);
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("otherAccountChild")});
        QVERIFY(other.waitForFinished(10 * kPkEventCeilingMs));
        const QByteArray said = other.readAll();
        QVERIFY2(other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0 && said.contains("PASS   : "),
                 said.constData());
        QCOMPARE(filesBelow(out(QStringLiteral("x"))), stopped);

        f.tearDown();
        f.setUp();
        openHere(books());
        if (stop >= S::kNewFile)
            checkOpen(QStringLiteral("Veruz New"), 2, QStringLiteral("source"));
        else
            checkOpen(QStringLiteral("Books"), 6, QStringLiteral("books"));
        QCOMPARE(askedTexts(), QStringList());
        QCOMPARE(swapNamesBelow(m_out->path()), QStringList());
    }

    // The other account's part of stoppedSwapOpenedByAnotherAccount.
    void otherAccountChild()
    {
        const QString file = qEnvironmentVariable("PK_OTHER_ACCOUNT_FILE");
        if (file.isEmpty())
            QSKIP("run by stoppedSwapOpenedByAnotherAccount in a child process");
        const int stop = qEnvironmentVariableIntValue("PK_OTHER_ACCOUNT_STOP");
        const QString home = qEnvironmentVariable("PK_OTHER_ACCOUNT_HOME");
        f.tearDown();
        m_out.reset();
        QVERIFY(::setgid(kOtherAccount) == 0 && ::setuid(kOtherAccount) == 0);
        qputenv("HOME", QFile::encodeName(home));
        qputenv("TMPDIR", QFile::encodeName(home + QStringLiteral("/tmp")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + QStringLiteral("/runtime")));
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qunsetenv(name);
        f.setUp();
        CInfoDlgWin::setScriptedAnswers({A(0), A(0), A(0), A(0)});
        f.data()->fileName = QFileInfo(file).fileName();
        f.data()->folder = QFileInfo(file).absolutePath();
        f.c()->OnOpenDoc(true);
        PK_TRY_VERIFY(!f.c()->hasPendingOpenWork());
        const QStringList asked = askedTexts();
        QVERIFY2(!asked.isEmpty() && asked.first().contains(QStringLiteral("stopped by another account"))
                     && asked.first().contains(QStringLiteral("Started by the account root on the computer "))
                     && asked.first().contains(QStringLiteral("Until this is settled, nothing is saved over the collection.")),
                 qPrintable(asked.join(QLatin1Char('|'))));
        if (stop == S::kNewPictures) {
            // Its picture folder holds the other collection's pictures.
            QVERIFY2(asked.first().contains(QStringLiteral("The collection is not opened")),
                     qPrintable(asked.first()));
            QVERIFY(f.c()->m_loadedFileName != QFileInfo(file).fileName());
            return;
        }
        QCOMPARE(f.c()->m_loadedFileName, QFileInfo(file).fileName());
        QCOMPARE(f.data()->doc.title, stop >= S::kNewFile ? QStringLiteral("Veruz New") : QStringLiteral("Books"));
        f.c()->m_localRes->modified = true;
        CInfoDlgWin::setScriptedAnswers({A(0)});
        QVERIFY(!f.c()->OnSaveDoc());
        QVERIFY2(askedTexts().last().startsWith(
                     QStringLiteral("Error: Can't save DB!\r\nA save as or restore that replaces this collection "
                                    "was stopped by another account")),
                 qPrintable(askedTexts().last()));
    }

    void surroundingsOfASwap_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("beside");
        for (const char *operation : {"save as", "save template", "restore"}) {
            QTest::addRow("%s, previous version", operation) << operation << "previous version";
            QTest::addRow("%s, collection sharing the pictures", operation) << operation << "sibling";
        }
    }
    // Beside the target: its kept previous version goes with the replaced
    // pair (opened later it would show the target's items with the new
    // pictures); another collection file that keeps its pictures in the
    // target's picture folder refuses the target, naming that file, and
    // nothing changes.
    void surroundingsOfASwap()
    {
        QFETCH(QString, operation);
        QFETCH(QString, beside);
        writePairs(3);
        const bool restore = operation == QLatin1String("restore");
        const QString target = restore ? current() : books();
        const QString tag = restore ? QStringLiteral("current") : QStringLiteral("books");
        const QString sibling = QFileInfo(target).path() + QLatin1Char('/') + CCollectionPaths::baseName(target)
                                + QStringLiteral(".other.qvd");
        if (beside == QLatin1String("previous version"))
            QVERIFY(QFile::copy(target, target + QStringLiteral(".000")));
        else
            writePair(sibling, QStringLiteral("Other"), QStringLiteral("07e7"), 3, tag);
        const QMap<QString, QByteArray> before = filesBelow(QFileInfo(target).path());

        // Replace the collection there: yes; the messages: Ok.
        CInfoDlgWin::setScriptedAnswers({A(0), A(0)});
        bool done = false;
        if (restore) {
            f.c()->m_settings->knownCollections = QStringList{current()};
            done = CVuzerized::restoreBackup(f.data(), backup()) == 0;
        } else {
            openHere(source());
            done = f.c()->saveCopy(books(), operation == QLatin1String("save template"));
        }

        if (beside == QLatin1String("sibling")) {
            QVERIFY(!done);
            const QStringList asked = askedTexts();
            QVERIFY2(!asked.isEmpty()
                         && asked.last().contains(QStringLiteral("Another collection keeps its pictures in the same folder:"))
                         && asked.last().contains(QDir::toNativeSeparators(sibling)),
                     qPrintable(asked.join(QLatin1Char('|'))));
            QCOMPARE(filesBelow(QFileInfo(target).path()), before);
            QCOMPARE(swapNamesBelow(m_out->path()), QStringList());
            return;
        }
        QVERIFY(done);
        QVERIFY(!QFileInfo::exists(target + QStringLiteral(".000")));
        QCOMPARE(swapNamesBelow(m_out->path()), QStringList());
        openHere(target);
        if (restore)
            checkOpen(QStringLiteral("Backup"), 2, QStringLiteral("backup"));
        else if (operation == QLatin1String("save as"))
            checkOpen(QStringLiteral("Veruz New"), 2, QStringLiteral("source"));
        else
            checkOpen(QStringLiteral("Veruz Template"), 0, QString());
    }

    // The child's part of stoppedSwap: the operation through the main
    // window's controller, stalled at the chosen step of its swap.
    void swapChild()
    {
        const QString operation = qEnvironmentVariable("PK_SWAP_CHILD_OPERATION");
        if (operation.isEmpty())
            QSKIP("run by stoppedSwap in a child process");
        f.tearDown();
        qputenv("XDG_DATA_HOME", qgetenv("PK_SWAP_CHILD_DATA"));
        f.setUp();
        m_out.reset();
        const QDir root(qEnvironmentVariable("PK_SWAP_CHILD_ROOT"));
        g_stop = qEnvironmentVariableIntValue("PK_SWAP_CHILD_STOP");
        // Replace the collection there: yes.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0)});
        CCollectionSwap::setStepHook(stallAtStop);
        if (operation == QLatin1String("save as")) {
            const QString file = root.filePath(QStringLiteral("c/Veruz.qvd"));
            f.data()->fileName = QFileInfo(file).fileName();
            f.data()->folder = QFileInfo(file).absolutePath();
            f.c()->OnOpenDoc(true);
            QCOMPARE(f.c()->m_loadedFileName, QStringLiteral("Veruz.qvd"));
            PK_TRY_VERIFY(!f.c()->hasPendingOpenWork());
            f.c()->saveCopy(root.filePath(QStringLiteral("x/Books/Books.qvd")), false);
        } else {
            f.c()->m_settings->knownCollections = QStringList{root.filePath(QStringLiteral("r/Veruz.qvd"))};
            CVuzerized::restoreBackup(f.data(), root.filePath(QStringLiteral("backups/Veruz.qvd0/Veruz.qvd")));
        }
        QFAIL("the swap was not stopped");
    }
};

PK_TEST_MAIN(TestSwapStops)
#include "tst_swapstops.moc"
