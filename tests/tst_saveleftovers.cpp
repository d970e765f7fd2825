// What a collection save stopped dead leaves beside the collection (its
// temporary file, the keep step's work link) is named and recorded as a part
// of its run: the next start of the main window removes it once that run is
// gone, never while a live program still owns it. The saves run for real
// through the main window in child processes of this test, which stop
// themselves at the chosen step and wait there to be killed.
#include <QDataStream>
#include <QStandardPaths>

#include <sys/wait.h>
#include <unistd.h>

#include "collection/collectionwritetask.h"
#include "itemcommandsfixture.h"
#include "platform/filereplace.h"
#include "platform/partfile.h"
#include "runrecordfiles.h"
#include "smalldisk.h"
#include "stoppedprogram.h"

namespace {
typedef CItemCommandsFixture F;

const QByteArray kSaid("stalled in the save");

// The files a save makes beside its collection while it runs; with pid,
// only that process's.
QStringList workFilesIn(const QString &folder, qint64 pid = 0)
{
    QStringList found;
    const QStringList names
        = QDir(folder).entryList({QStringLiteral(".*.pkpart"), QStringLiteral("*.tmp"), QStringLiteral("*.part")},
                                 QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (pid == 0 || name.contains(QStringLiteral(".%1-").arg(pid)))
            found << name;
    }
    return found;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The fixture's collection with items, written to path.
void writeCollection(const QString &path, int items)
{
    CDataFile written(nullptr, nullptr, false);
    F::buildFields(&written);
    F::addItems(&written, items);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QDataStream stream(&out);
    stream.setVersion(QDataStream::Qt_4_6);
    QVERIFY(written.save(stream, QFileInfo(path).path() + QLatin1Char('/'), QFileInfo(path).fileName(), false, true));
}

// The child's stops: the save's thread says so and waits to be killed.
void stallWhenWritten(CProgressSink &)
{
    CStoppedProgram::stallHere(kSaid);
}
void stallInKeepStep(int step)
{
    // The previous version has its work name, not yet the ".000" name.
    if (step == 4)
        CStoppedProgram::stallHere(kSaid);
}
} // namespace

class TestSaveLeftovers : public QObject
{
    Q_OBJECT
    F f;
    // The collection: outside the fixture's folder, which goes with each start.
    std::unique_ptr<QTemporaryDir> m_out;

    QString docs() const { return m_out->path() + QStringLiteral("/docs"); }
    QString collection() const { return docs() + QStringLiteral("/Veruz.qvd"); }

    // Starts a second program that saves the collection and stops at stop;
    // true once it stands there. With fill, the program fills the disk of
    // that folder once it has started, before it opens the collection.
    bool startStoppedSave(CStoppedProgram &child, const QString &stop, const QString &fill = QString())
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PK_SAVE_CHILD_COLLECTION"), collection());
        environment.insert(QStringLiteral("PK_SAVE_CHILD_STOP"), stop);
        environment.insert(QStringLiteral("PK_SAVE_CHILD_FILL"), fill);
        // The child's per-user folder is this process's: its record of
        // folders is the one the next start here reads.
        environment.insert(QStringLiteral("PK_SAVE_CHILD_DATA"),
                           QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
        // Its own temporary home goes with the test's folder, even when it
        // is killed.
        const QString scratch = m_out->path() + QStringLiteral("/scratch");
        QDir().mkpath(scratch);
        environment.insert(QStringLiteral("TMPDIR"), scratch);
        return child.start(QStringLiteral("saveChild"), environment, kSaid);
    }

    // The main window started again.
    void restart()
    {
        f.tearDown();
        f.setUp();
    }
    // The same, with the settings the last one left.
    void restartKeepingSettings()
    {
        f.window.reset();
        f.window.reset(new PK);
        if (f.c()->m_startupTimer)
            f.c()->m_startupTimer->stop();
        f.c()->m_statusWidget->m_timer->stop();
    }

private slots:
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

    void killedSaveLeavesNothingForGood_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::addColumn<bool>("hadPrevious"); // a ".000" before the save
        QTest::addColumn<int>("files");        // work files a stopped save leaves
        QTest::newRow("written, before the exchange") << "written" << false << 1;
        QTest::newRow("keeping the previous version") << "keep" << false << 2;
        QTest::newRow("keeping it over an older version") << "keep" << true << 2;
    }
    // A save killed in the middle leaves its work files (whose names carry
    // its run and mark them as no collection); the next start removes them,
    // while those of a second program still saving stay until it is gone.
    // Two saves never exchange at once (the second waits for the first's
    // save lock), so the second program stands with its file written.
    void killedSaveLeavesNothingForGood()
    {
        QFETCH(QString, stop);
        QFETCH(bool, hadPrevious);
        QFETCH(int, files);
        writeCollection(collection(), 3);
        const QByteArray before = readAll(collection());
        const QByteArray older("an older version\n");
        if (hadPrevious) {
            QFile previous(collection() + QStringLiteral(".000"));
            QVERIFY(previous.open(QIODevice::WriteOnly));
            QCOMPARE(previous.write(older), qint64(older.size()));
        }

        CStoppedProgram dead, live;
        QVERIFY(startStoppedSave(dead, stop));
        QVERIFY(startStoppedSave(live, QStringLiteral("written")));
        const qint64 deadPid = dead.pid(), livePid = live.pid();
        const int liveFiles = 1;
        for (const qint64 pid : {deadPid, livePid}) {
            const QStringList left = workFilesIn(docs(), pid);
            QCOMPARE(left.size(), pid == deadPid ? files : liveFiles);
            for (const QString &name : left) {
                QVERIFY2(CPartFile::isPartName(name), qPrintable(name));
                QVERIFY2(duIsWorkFileName(name), qPrintable(name));
            }
        }
        QVERIFY(dead.kill());
        QCOMPARE(workFilesIn(docs(), deadPid).size(), files);

        // The next start: the dead save's files go, the live one's stay.
        restart();
        QCOMPARE(workFilesIn(docs(), deadPid), QStringList());
        QCOMPARE(workFilesIn(docs(), livePid).size(), liveFiles);
        // The collection and its previous version are as they were.
        QCOMPARE(readAll(collection()), before);
        QCOMPARE(readAll(collection() + QStringLiteral(".000")), hadPrevious ? older : QByteArray("<missing>"));

        // The second program stopped dead too: the start after that
        // removes its files as well, and nothing else.
        QVERIFY(live.kill());
        restart();
        QCOMPARE(workFilesIn(docs()), QStringList());
        QCOMPARE(readAll(collection()), before);
        QCOMPARE(readAll(collection() + QStringLiteral(".000")), hadPrevious ? older : QByteArray("<missing>"));

        // And the collection opens and saves as before.
        f.c()->m_dataFile->fileName = QFileInfo(collection()).fileName();
        f.c()->m_dataFile->folder = docs();
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0)});
        f.c()->OnOpenDoc(true);
        QCOMPARE(f.c()->m_loadedFileName, QFileInfo(collection()).fileName());
        QCOMPARE(f.data()->doc.items.size(), 3);
        PK_TRY_WORK_VERIFY(!f.c()->hasPendingOpenWork());
        f.c()->m_localRes->modified = true;
        QVERIFY(f.c()->saveDocument(false));
        QCOMPARE(readAll(collection() + QStringLiteral(".000")), before);
        QCOMPARE(workFilesIn(docs()), QStringList());
    }

    void killedSaveWithFullRecordsDisk_data()
    {
        QTest::addColumn<bool>("fullAtStart"); // full before the program started
        QTest::newRow("full before the start, a known collection") << true;
        QTest::newRow("full after the start") << false;
    }
    // A save killed while the disk of the records (the user's data folder)
    // was full leaves its work file beside the collection; the next start
    // removes it: through the record made when the program started (with
    // room for its notes), or, when even that could not be made, by the
    // work file's name beside the known collections.
    void killedSaveWithFullRecordsDisk()
    {
        QFETCH(bool, fullAtStart);
        writeCollection(collection(), 3);
        const QByteArray before = readAll(collection());
        CSmallDisk disk(CPartFile::recordFolderPath(), 256);
        PK_SMALL_DISK_OR_SKIP(disk);
        if (fullAtStart)
            QVERIFY(disk.fill());

        CStoppedProgram dead;
        QVERIFY(startStoppedSave(dead, QStringLiteral("written"), fullAtStart ? QString() : disk.path()));
        QCOMPARE(workFilesIn(docs(), dead.pid()).size(), 1);
        // The disk takes nothing more.
        QFile probe(disk.path() + QStringLiteral("/probe"));
        QVERIFY(probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QCOMPARE(probe.write("x", 1), qint64(-1));
        probe.close();
        probe.remove();
        if (fullAtStart)
            f.c()->m_settings->addDatabase(collection(), true);
        QVERIFY(dead.kill());

        restartKeepingSettings();
        QCOMPARE(workFilesIn(docs()), QStringList());
        QCOMPARE(readAll(collection()), before);
    }

    // A forked copy of the program (as the save tests make) is a run of its
    // own: its work files carry its own token and are noted in its own
    // record, so they go once it is gone, whatever the parent noted before.
    void forkedCopyIsARunOfItsOwn()
    {
        QVERIFY(QDir().mkpath(docs()));
        const QString parentToken = CPartFile::runToken();
        CPartFile mine(docs() + QStringLiteral("/mine.pdf")); // the folder is in the parent's record
        QVERIFY(mine.isReady());
        qint64 pid = 0;
        const QString said = runInEndedCopy(
            [this] {
                QFile temporary;
                return duOpenTemporaryBeside(temporary, collection()) ? temporary.fileName() : QString();
            },
            &pid);
        QVERIFY(pid > 0 && !said.isEmpty());
        const QString left = QFileInfo(said).fileName();
        QVERIFY2(left.contains(QStringLiteral(".%1-").arg(pid)), qPrintable(left));
        QVERIFY(!left.contains(parentToken));
        QCOMPARE(workFilesIn(docs(), pid), QStringList{left});

        restart();
        QCOMPARE(workFilesIn(docs(), pid), QStringList());
        QVERIFY(QFileInfo::exists(mine.path()));
    }

    // The child's part of killedSaveLeavesNothingForGood: the save through
    // the main window.
    void saveChild()
    {
        const QString path = qEnvironmentVariable("PK_SAVE_CHILD_COLLECTION");
        const QString stop = qEnvironmentVariable("PK_SAVE_CHILD_STOP");
        if (path.isEmpty())
            QSKIP("run by killedSaveLeavesNothingForGood in a child process");
        f.tearDown();
        qputenv("XDG_DATA_HOME", qgetenv("PK_SAVE_CHILD_DATA"));
        f.setUp();
        const QString fill = qEnvironmentVariable("PK_SAVE_CHILD_FILL");
        if (!fill.isEmpty())
            QVERIFY(CSmallDisk::fillFolder(fill));
        CVuzerized *c = f.c();
        // "Open anyway" when the collection is open in the other child.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0)});
        c->m_dataFile->fileName = QFileInfo(path).fileName();
        c->m_dataFile->folder = QFileInfo(path).absolutePath();
        c->OnOpenDoc(true);
        QCOMPARE(c->m_loadedFileName, QFileInfo(path).fileName());
        PK_TRY_WORK_VERIFY(!c->hasPendingOpenWork());
        *c->m_doc->items.at(0)->values[F::FTitle].text() = QStringLiteral("Changed");
        c->m_localRes->modified = true;
        if (stop == QLatin1String("written"))
            CCollectionWriteTask::setWrittenHook(stallWhenWritten);
        else
            duSetReplaceHook(stallInKeepStep);
        c->saveDocument(false);
        QFAIL("the save was not stopped");
    }
};

PK_TEST_MAIN(TestSaveLeftovers)
#include "tst_saveleftovers.moc"
