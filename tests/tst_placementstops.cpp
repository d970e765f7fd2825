// "Save as" and "Save Template" over an existing collection, a restore over
// the collection the program has open, and the placement of a downloaded
// collection, each run for real by a second program (this test started
// again) that is killed with SIGKILL at a step: while the pictures come in,
// once they are in, once they are synced, once the new file is written,
// while and once the earlier file is kept, once the new file is in place.
// The next open, from the same home or by another account's program, finds
// the earlier collection or the new one, each with every picture it names
// (the collections' pictures share numbers and differ in content, so a mix
// shows), and asks nothing; the kept previous version and a collection
// sharing the picture folder still find every picture they name; nothing
// hidden is left once this account's program started again; the source,
// the backup and the download are as they were.
#include <QDataStream>
#include <QDirIterator>
#include <QStandardPaths>

#include "collection/collectionpaths.h"
#include "collection/collectionplacement.h"
#include "collection/incomingpictures.h"
#include "collection/picturefolderuse.h"
#include "collection/storage.h"
#include "collectionchild.h"
#include "collectionfiles.h"
#include "dialogs/infodlgwin.h"
#include "itemcommandsfixture.h"
#include "otheraccount.h"
#include "platform/filereplace.h"
#include "platform/partfile.h"
#include "stoppedprogram.h"
#include "taggedcollections.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {
typedef CItemCommandsFixture F;
typedef CCollectionPlacement P;
typedef CInfoDlgWin::sAnswer A;

const QByteArray kSaid("stalled in the placement");

// Where a child stops: a step of the placement (CCollectionPlacement::EStep),
// of the keep-and-rename (kKeep + its step), or once the first picture came
// in (kFirstPicture).
const int kKeep = 100;
const int kFirstPicture = 200;

int g_stop = 0;
void stallAtStep(int step)
{
    if (step == g_stop)
        CStoppedProgram::stallHere(kSaid);
}
void stallAtKeep(int step)
{
    if (kKeep + step == g_stop)
        CStoppedProgram::stallHere(kSaid);
}
void stallAtPicture(int brought)
{
    if (brought == 1 && g_stop == kFirstPicture)
        CStoppedProgram::stallHere(kSaid);
}

// Whether the new file has the target's name once the child stopped there.
bool isPlacedAt(int stop)
{
    return stop == P::kPlaced || stop == kKeep + 2 || stop == kKeep + 3;
}
} // namespace

class TestPlacementStops : public QObject
{
    Q_OBJECT
    F f;
    // The collections: outside the fixture's folder, which goes with each start.
    std::unique_ptr<QTemporaryDir> m_out;
    QByteArray m_ownDataHome;

    QString out(const QString &relative) const { return m_out->filePath(relative); }
    // Save as and the templates: the open collection, and the one it is
    // saved over, with its kept previous version and a collection sharing
    // its picture folder.
    QString source() const { return out(QStringLiteral("c/Veruz.qvd")); }
    QString books() const { return out(QStringLiteral("x/Books/Books.qvd")); }
    QString sibling() const { return out(QStringLiteral("x/Books/Books.other.qvd")); }
    // Restore: the collection (open in the program that restores) and its backup.
    QString current() const { return out(QStringLiteral("r/Veruz.qvd")); }
    QString backup() const { return out(QStringLiteral("backups/Veruz.qvd0/Veruz.qvd")); }
    // Placement: the download.
    QString download() const { return out(QStringLiteral("x/Books/Books.qvd0/Books.qvd")); }

    struct sTarget
    {
        QString file, oldTitle, newTitle, oldTag, newTag;
        int oldItems = 0, newItems = 0;
    };
    sTarget targetOf(const QString &operation) const
    {
        if (operation == QLatin1String("save as"))
            return {books(), QStringLiteral("Books"), QStringLiteral("Veruz New"), QStringLiteral("books"),
                    QStringLiteral("source"), 3, 2};
        if (operation == QLatin1String("save template"))
            return {books(), QStringLiteral("Books"), QStringLiteral("Veruz Template"), QStringLiteral("books"),
                    QStringLiteral("source"), 3, 0};
        if (operation == QLatin1String("placement"))
            return {books(), QStringLiteral("Books"), QStringLiteral("Downloaded"), QStringLiteral("books"),
                    QStringLiteral("download"), 3, 2};
        return {current(), QStringLiteral("Current"), QStringLiteral("Backup"), QStringLiteral("current"),
                QStringLiteral("backup"), 3, 2};
    }

    // The collections of every operation; each target has its kept
    // previous version, and Books a collection sharing its pictures.
    void writeCollections()
    {
        QVERIFY(writeTaggedCollection(source(), QStringLiteral("Veruz"), QStringLiteral("5e1f"), 2,
                                      QStringLiteral("source"), true));
        QVERIFY(writeTaggedCollection(books(), QStringLiteral("Books"), QStringLiteral("b00c"), 3, QStringLiteral("books")));
        QVERIFY(QFile::copy(books(), books() + QStringLiteral(".000")));
        QVERIFY(writeTaggedCollection(current(), QStringLiteral("Current"), QStringLiteral("0badcafe"), 3,
                                      QStringLiteral("current")));
        QVERIFY(QFile::copy(current(), current() + QStringLiteral(".000")));
        QVERIFY(writeTaggedCollection(backup(), QStringLiteral("Backup"), QStringLiteral("0badcafe"), 2,
                                      QStringLiteral("backup")));
        QVERIFY(writeTaggedCollection(download(), QStringLiteral("Downloaded"), QStringLiteral("b00c"), 2,
                                      QStringLiteral("download")));
        // The sibling names Books's pictures 1 and 2 and a third of its own.
        CDataFile other(nullptr, nullptr, false);
        F::buildFields(&other);
        F::addItems(&other, 3);
        other.doc.title = QStringLiteral("Other");
        other.doc.identity = QStringLiteral("07e7");
        for (int i = 0; i < 3; ++i)
            other.doc.items.at(i)->values[F::FImages].imageList()->images << idNameImg(i + 1, QStringLiteral("o.jpg"));
        QVERIFY(saveCollection(other, sibling()));
    }

    // Starts a second program that runs the operation and stops at stop;
    // true once it stands there.
    bool startStopped(CStoppedProgram &child, const QString &operation, int stop)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PK_PLACE_CHILD_OPERATION"), operation);
        environment.insert(QStringLiteral("PK_PLACE_CHILD_STOP"), QString::number(stop));
        environment.insert(QStringLiteral("PK_PLACE_CHILD_ROOT"), m_out->path());
        // The child's per-user folder is this process's: its records are
        // the ones the next start here reads.
        environment.insert(QStringLiteral("PK_PLACE_CHILD_DATA"),
                           QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
        const QString scratch = out(QStringLiteral("scratch"));
        QDir().mkpath(scratch);
        environment.insert(QStringLiteral("TMPDIR"), scratch);
        return child.start(QStringLiteral("placementChild"), environment, kSaid);
    }

    void openHere(const QString &file)
    {
        f.data()->fileName = QFileInfo(file).fileName();
        f.data()->folder = QFileInfo(file).absolutePath();
        f.c()->OnOpenDoc(true);
        QCOMPARE(f.c()->m_loadedFileName, QFileInfo(file).fileName());
        QCOMPARE(f.c()->m_loadedFolder, QFileInfo(file).absolutePath());
        PK_TRY_WORK_VERIFY(!f.c()->hasPendingOpenWork());
    }

    // What the target's folder holds after a stop: one whole collection
    // (the earlier or the new one), its kept previous version and the
    // sibling each with every picture they name.
    void checkSettled(const QString &operation, int stop)
    {
        const sTarget target = targetOf(operation);
        const bool placed = isPlacedAt(stop);
        if (placed)
            QCOMPARE(taggedCollectionFault(target.file, target.newTitle, target.newItems, target.newTag), QString());
        else
            QCOMPARE(taggedCollectionFault(target.file, target.oldTitle, target.oldItems, target.oldTag), QString());
        // The kept previous version is the earlier file once the new one
        // is in place; otherwise it stays what it was (the same collection).
        QCOMPARE(taggedCollectionFault(target.file + QStringLiteral(".000"), target.oldTitle, target.oldItems,
                                       target.oldTag),
                 QString());
        if (target.file == books())
            QCOMPARE(taggedCollectionFault(sibling(), QStringLiteral("Other"), 3, QStringLiteral("books")), QString());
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
        f.tearDown();
        m_out.reset();
    }

    void stoppedPlacement_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("stop");
        static const struct
        {
            const char *name;
            int stop;
        } stops[] = {
            {"first picture in", kFirstPicture},
            {"pictures in", P::kPicturesIn},
            {"pictures synced", P::kPicturesSynced},
            {"file written", P::kFileWritten},
            {"previous version being kept", kKeep + 4},
            {"previous version kept", kKeep + 1},
            {"file renamed, folder not synced", kKeep + 2},
            {"file in place", P::kPlaced}};
        for (const char *operation : {"save as", "save template", "restore", "placement"}) {
            for (const auto &stop : stops)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(operation), QLatin1String(stop.name))))
                    << QString::fromLatin1(operation) << stop.stop;
        }
    }
    // Killed at the step, then the collection opened here (a new start of
    // this account's program): one whole collection, no question, nothing
    // hidden left; the same at the next open.
    void stoppedPlacement()
    {
        QFETCH(QString, operation);
        QFETCH(int, stop);
        writeCollections();
        const QMap<QString, QByteArray> sourceFiles = pkFilesBelow(out(QStringLiteral("c")));
        const QMap<QString, QByteArray> backupFiles = pkFilesBelow(out(QStringLiteral("backups")));
        const QMap<QString, QByteArray> downloadFiles = pkFilesBelow(out(QStringLiteral("x/Books/Books.qvd0")));

        CStoppedProgram child;
        QVERIFY(startStopped(child, operation, stop));
        QVERIFY(child.kill());

        f.tearDown();
        f.setUp();
        checkSettled(operation, stop);
        const sTarget target = targetOf(operation);
        openHere(target.file);
        QCOMPARE(askedTexts(), QStringList());
        QCOMPARE(f.data()->doc.title, isPlacedAt(stop) ? target.newTitle : target.oldTitle);
        // Every item shows its own picture.
        const QString pictures = f.c()->m_storage->settings.imageFolder;
        const QString tag = isPlacedAt(stop) ? target.newTag : target.oldTag;
        for (int i = 0; i < f.data()->doc.items.size(); ++i) {
            const auto &named = f.data()->doc.items.at(i)->values[F::FImages].imageList()->images;
            QCOMPARE(readFile(CStorage::picturePathIn(pictures, named.first().id)), taggedPictureBytes(tag, i + 1));
        }
        for (const QString &folder : {QStringLiteral("c"), QStringLiteral("x"), QStringLiteral("r"), QStringLiteral("backups")})
            QCOMPARE(pkHiddenLeftBelow(out(folder)), QStringList());
        QCOMPARE(pkFilesBelow(out(QStringLiteral("c"))), sourceFiles);
        QCOMPARE(pkFilesBelow(out(QStringLiteral("backups"))), backupFiles);
        if (operation != QLatin1String("placement"))
            QCOMPARE(pkFilesBelow(out(QStringLiteral("x/Books/Books.qvd0"))), downloadFiles);
        // The next open asks nothing either.
        f.c()->OnOpenDoc(true);
        PK_TRY_WORK_VERIFY(!f.c()->hasPendingOpenWork());
        QCOMPARE(askedTexts(), QStringList());
    }

    void placementWhileTheTargetsProgramSaves_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("autoSave");
        QTest::addColumn<bool>("otherAccount");
        for (const char *operation : {"save as", "save template", "restore", "placement"}) {
            for (const bool autoSave : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(operation),
                                                                    autoSave ? QLatin1String("auto-save")
                                                                             : QLatin1String("save"))))
                    << QString::fromLatin1(operation) << autoSave << false;
        }
        // The program that has the target open is another account's, and
        // the target with its folders is that account's own.
        for (const char *operation : {"save as", "restore"}) {
            for (const bool autoSave : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2 of another account")
                                             .arg(QLatin1String(operation), autoSave ? QLatin1String("auto-save")
                                                                                     : QLatin1String("save"))))
                    << QString::fromLatin1(operation) << autoSave << true;
        }
    }
    // The target is open here (or in a program of another account); a
    // second program's placement onto it stands still after its first
    // picture came in (it holds neither the target's lock nor the use of
    // its picture folder). A save of the target's program, by the command
    // or auto-save, removes none of the pictures the placement brought: no
    // file names them yet, but their week has not even begun.
    void placementWhileTheTargetsProgramSaves()
    {
        QFETCH(QString, operation);
        QFETCH(bool, autoSave);
        QFETCH(bool, otherAccount);
        if (otherAccount) {
            const QString why = COtherAccount::unavailable();
            if (!why.isEmpty())
                QSKIP(qPrintable(why));
            m_out = COtherAccount::sharedFolder(QStringLiteral("pkplacementsaves"));
            QVERIFY(m_out);
        }
        writeCollections();
        const sTarget target = targetOf(operation);
        QString pictures;
        CCollectionChild theirs;
        if (otherAccount) {
            for (const QString &folder : {m_out->path(), out(QStringLiteral("x")), out(QStringLiteral("r"))})
                QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
            // Their folder, their files: their save may remove any picture
            // there, this account's too.
            const QString folder = QFileInfo(target.file).absolutePath();
            QVERIFY(COtherAccount::give(folder, 0755));
            QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QVERIFY(COtherAccount::give(path, it.fileInfo().isDir() ? 0755 : 0644));
            }
            const QString home = out(QStringLiteral("other-account"));
            QVERIFY(COtherAccount::makeHome(home));
            theirs.setAccount(COtherAccount::kUid);
            QVERIFY(theirs.start(target.file, QString(), home + QStringLiteral("/tmp"),
                                 home + QStringLiteral("/data")));
            QVERIFY(theirs.waitReady());
            pictures = CCollectionPaths::pictureFolder(target.file);
        } else {
            openHere(target.file);
            pictures = f.c()->m_storage->settings.imageFolder;
        }
        const QStringList listed = pkFilesBelow(pictures).keys();
        const QSet<QString> before(listed.begin(), listed.end());

        CStoppedProgram child;
        QVERIFY(startStopped(child, operation, kFirstPicture));
        QStringList brought;
        for (const QString &name : pkFilesBelow(pictures).keys()) {
            if (!before.contains(name) && name.startsWith(QLatin1String("img")))
                brought << name;
        }
        QCOMPARE(brought.size(), 1);

        if (otherAccount) {
            theirs.send(autoSave ? "autosave" : "save");
            QCOMPARE(theirs.nextLine(), QByteArray("saved"));
        } else {
            f.c()->m_localRes->modified = true;
            CInfoDlgWin::setScriptedAnswers({A(0)});
            if (autoSave)
                f.c()->OnAutoSave();
            else
                QVERIFY(f.c()->OnSaveDoc());
            QVERIFY(!f.c()->m_localRes->modified);
        }
        for (const QString &name : qAsConst(brought))
            QVERIFY2(QFileInfo::exists(QDir(pictures).filePath(name)), qPrintable(name + QStringLiteral(" was removed")));
        QVERIFY(child.kill());
        QCOMPARE(askedTexts(), QStringList());
        if (otherAccount) {
            // What they saved names every picture it shows.
            QCOMPARE(taggedCollectionFault(target.file, target.oldTitle, target.oldItems, target.oldTag), QString());
            theirs.send("quit");
            QVERIFY(theirs.finish());
        }
    }

    void stoppedPlacementOpenedByAnotherAccount_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("stop");
        QTest::newRow("save as, pictures in") << "save as" << int(P::kPicturesIn);
        QTest::newRow("save as, file written") << "save as" << int(P::kFileWritten);
        QTest::newRow("save as, file in place") << "save as" << int(P::kPlaced);
        QTest::newRow("restore, first picture in") << "restore" << kFirstPicture;
        QTest::newRow("restore, previous version kept") << "restore" << kKeep + 1;
    }
    // Stopped dead in a shared folder, then the collection opened by another
    // account's program (this test started again under that account): it
    // opens one whole collection and asks nothing.
    void stoppedPlacementOpenedByAnotherAccount()
    {
        QFETCH(QString, operation);
        QFETCH(int, stop);
        const QString why = COtherAccount::unavailable();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        // Below the machine's shared temporary folder, which every account
        // reaches (this test's own may lie in a private one).
        m_out = COtherAccount::sharedFolder(QStringLiteral("pkplacementstops"));
        QVERIFY(m_out);
        writeCollections();
        // Folders shared as such folders are: every account writes in them.
        for (const QString &folder : {m_out->path(), out(QStringLiteral("x")), out(QStringLiteral("r"))})
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        for (const QString &folder : {out(QStringLiteral("x/Books")), out(QStringLiteral("r"))})
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 01777) == 0);
        CStoppedProgram child;
        QVERIFY(startStopped(child, operation, stop));
        QVERIFY(child.kill());
        const sTarget target = targetOf(operation);
        const QMap<QString, QByteArray> stopped = pkFilesBelow(QFileInfo(target.file).path());

        // The other account's home, temporary and runtime folders.
        const QString home = out(QStringLiteral("other-account"));
        QVERIFY(COtherAccount::makeHome(home));
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("PK_OTHER_ACCOUNT_FILE"), target.file);
        extra.insert(QStringLiteral("PK_OTHER_ACCOUNT_TITLE"), isPlacedAt(stop) ? target.newTitle : target.oldTitle);
        extra.insert(QStringLiteral("PK_OTHER_ACCOUNT_HOME"), home);
        const QString said = COtherAccount::runTestFunction(QStringLiteral("otherAccountChild"), home, extra);
        QVERIFY2(said.isEmpty(), qPrintable(said));
        // It opened the collection and changed nothing of it.
        QCOMPARE(pkFilesBelow(QFileInfo(target.file).path()), stopped);
        checkSettled(operation, stop);
    }

    // The other account's part of stoppedPlacementOpenedByAnotherAccount.
    void otherAccountChild()
    {
        if (!COtherAccount::isRunFor("otherAccountChild"))
            QSKIP("run by stoppedPlacementOpenedByAnotherAccount as another account");
        QCOMPARE(uint(::geteuid()), COtherAccount::kUid);
        const QString file = qEnvironmentVariable("PK_OTHER_ACCOUNT_FILE");
        const QString home = qEnvironmentVariable("PK_OTHER_ACCOUNT_HOME");
        f.tearDown();
        m_out.reset();
        qputenv("HOME", QFile::encodeName(home));
        qputenv("TMPDIR", QFile::encodeName(home + QStringLiteral("/tmp")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + QStringLiteral("/runtime")));
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qunsetenv(name);
        f.setUp();
        f.data()->fileName = QFileInfo(file).fileName();
        f.data()->folder = QFileInfo(file).absolutePath();
        f.c()->OnOpenDoc(true);
        PK_TRY_WORK_VERIFY(!f.c()->hasPendingOpenWork());
        QCOMPARE(askedTexts(), QStringList());
        QCOMPARE(f.c()->m_loadedFileName, QFileInfo(file).fileName());
        QCOMPARE(f.data()->doc.title, qEnvironmentVariable("PK_OTHER_ACCOUNT_TITLE"));
        const QString pictures = f.c()->m_storage->settings.imageFolder;
        for (const CDataFile::slinedata *item : qAsConst(f.data()->doc.items)) {
            for (const idNameImg &picture : item->values[F::FImages].imageList()->images)
                QVERIFY(QFileInfo::exists(CStorage::picturePathIn(pictures, picture.id)));
        }
    }

    // The child's part of the stopped placements: the operation through the
    // main window's controller (the placement of a download as the cloud
    // engine runs it), stalled at the chosen step.
    void placementChild()
    {
        const QString operation = qEnvironmentVariable("PK_PLACE_CHILD_OPERATION");
        if (operation.isEmpty())
            QSKIP("run by the stopped placements in a child process");
        f.tearDown();
        qputenv("XDG_DATA_HOME", qgetenv("PK_PLACE_CHILD_DATA"));
        f.setUp();
        m_out.reset();
        const QDir root(qEnvironmentVariable("PK_PLACE_CHILD_ROOT"));
        g_stop = qEnvironmentVariableIntValue("PK_PLACE_CHILD_STOP");
        // Replace the collection there: yes.
        CInfoDlgWin::setScriptedAnswers({A(0), A(0), A(0)});
        CCollectionPlacement::setStepHook(stallAtStep);
        CIncomingPictures::setBroughtHook(stallAtPicture);
        duSetReplaceHook(stallAtKeep);
        const QString target = root.filePath(QStringLiteral("x/Books/Books.qvd"));
        if (operation == QLatin1String("save as") || operation == QLatin1String("save template")) {
            const QString file = root.filePath(QStringLiteral("c/Veruz.qvd"));
            f.data()->fileName = QFileInfo(file).fileName();
            f.data()->folder = QFileInfo(file).absolutePath();
            f.c()->OnOpenDoc(true);
            QCOMPARE(f.c()->m_loadedFileName, QStringLiteral("Veruz.qvd"));
            PK_TRY_WORK_VERIFY(!f.c()->hasPendingOpenWork());
            f.c()->saveCopy(target, operation == QLatin1String("save template"));
        } else if (operation == QLatin1String("restore")) {
            // The collection is open here while its backup replaces it.
            const QString file = root.filePath(QStringLiteral("r/Veruz.qvd"));
            f.data()->fileName = QFileInfo(file).fileName();
            f.data()->folder = QFileInfo(file).absolutePath();
            f.c()->OnOpenDoc(true);
            PK_TRY_WORK_VERIFY(!f.c()->hasPendingOpenWork());
            f.c()->m_settings->knownCollections = QStringList{file};
            CVuzerized::restoreBackup(f.data(), root.filePath(QStringLiteral("backups/Veruz.qvd0/Veruz.qvd")));
        } else {
            CCollectionPlacement placement(target);
            const QString downloaded = root.filePath(QStringLiteral("x/Books/Books.qvd0"));
            placement.placeFile(downloaded + QStringLiteral("/Books.qvd"), downloaded + QStringLiteral("/Books"),
                                nullptr);
        }
        QFAIL(qPrintable(QStringLiteral("the placement was not stopped: ") + askedTexts().join(QLatin1Char('|'))));
    }
};

PK_TEST_MAIN_WITH_COLLECTION_CHILD(TestPlacementStops)
#include "tst_placementstops.moc"
