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
    // true once it stands there.
    bool startStoppedSave(CStoppedProgram &child, const QString &stop)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PK_SAVE_CHILD_COLLECTION"), collection());
        environment.insert(QStringLiteral("PK_SAVE_CHILD_STOP"), stop);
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
        PK_TRY_VERIFY(!f.c()->hasPendingOpenWork());
        f.c()->m_localRes->modified = true;
        QVERIFY(f.c()->saveDocument(false));
        QCOMPARE(readAll(collection() + QStringLiteral(".000")), before);
        QCOMPARE(workFilesIn(docs()), QStringList());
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
        int channel[2];
        QCOMPARE(::pipe(channel), 0);
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            QFile temporary;
            const bool opened = duOpenTemporaryBeside(temporary, collection());
            const QByteArray said = (opened ? temporary.fileName() : QString()).toUtf8();
            const ssize_t written = ::write(channel[1], said.constData(), size_t(said.size()));
            _exit(written == ssize_t(said.size()) ? 0 : 1);
        }
        ::close(channel[1]);
        QByteArray said;
        char buffer[4096];
        for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, int(got));
        ::close(channel[0]);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const QString left = QFileInfo(QString::fromUtf8(said)).fileName();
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
        CVuzerized *c = f.c();
        // "Open anyway" when the collection is open in the other child.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0)});
        c->m_dataFile->fileName = QFileInfo(path).fileName();
        c->m_dataFile->folder = QFileInfo(path).absolutePath();
        c->OnOpenDoc(true);
        QCOMPARE(c->m_loadedFileName, QFileInfo(path).fileName());
        PK_TRY_VERIFY(!c->hasPendingOpenWork());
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
