// Outputs written beside their targets and put in place only when whole:
// the part file itself (commit, discard, the clean-up of parts a stopped run
// left, never a live run's), kill -9 in the middle of every export of the
// main window (run for real in a child process of this test), and Cancel or
// a failure, which keep the file that had the name before.
#include <QDirIterator>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <signal.h>

#include <cstdio>

#include "dialogs/csvtransferdlg.h"
#include "dialogs/csvtransferdlgwin.h"
#include "itemcommandsfixture.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"
#include "reportfixture.h"
#include "shippedsample.h"
#include "windowtakeover.h"
#include "reports/customreport.h"
#include "reports/customreportwin.h"
#include "reports/sitewriter.h"
#include "platform/diskutils.h"
#include "platform/partfile.h"
#include "widgets/progressdialog.h"

namespace {
typedef CItemCommandsFixture F;
typedef CInfoDlgWin::sAnswer Answer;

const QByteArray kEarlier("the file that had the name before\n");

// The progress window a CSV export's picture hook cancels.
CProgressDialog *g_cancelOnPicture = nullptr;

// Long notes in every item: a CSV export of 2000 of them takes many turns
// of the progress bar.
void longNotes(CDataFile *data)
{
    const QString notes(20000, QLatin1Char('n'));
    for (CDataFile::slinedata *item : qAsConst(data->doc.items))
        *item->values[F::FNotes].text() = notes;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Part files in a folder; with pid, only those of that process.
QStringList partsIn(const QString &folder, qint64 pid = 0)
{
    QStringList parts;
    const QStringList names
        = QDir(folder).entryList({QStringLiteral(".*.pkpart")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (pid == 0 || name.contains(QStringLiteral(".%1-").arg(pid)))
            parts << name;
    }
    return parts;
}

// Every part below a folder, at any depth.
QStringList partsBelow(const QString &folder, qint64 pid = 0)
{
    QStringList parts = partsIn(folder, pid);
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        parts += partsIn(it.next(), pid);
    return parts;
}

qint64 largestPart(const QString &folder, qint64 pid)
{
    qint64 largest = -1;
    for (const QString &name : partsIn(folder, pid))
        largest = qMax(largest, QFileInfo(folder + QLatin1Char('/') + name).size());
    return largest;
}

// A site page written whole: its last tag is there.
bool wholePage(const QByteArray &bytes)
{
    return bytes.trimmed().endsWith("</html>");
}

// A report of items records, one page each with its page number, and its
// manager window on it.
std::unique_ptr<CCustomReportWin> reportManager(CReportFixture &fixture, int records)
{
    for (int i = 0; i < records; ++i)
        fixture.addItem(QStringLiteral("Title %1").arg(i + 1), QStringLiteral("code-%1").arg(i + 1));
    {
        CReportPE doc(fixture.data.get(), &fixture.settings);
        doc.reportName = QStringLiteral("Stopped report");
        placeContent(doc.currentPage, CREPageItem::KindLabel, 10, 10, 200, 40, QStringLiteral("#pagenumber"));
        QFile file(fixture.reportFolder() + QStringLiteral("report1.pkr"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return nullptr;
        QDataStream out(&file);
        out.setVersion(QDataStream::Qt_4_6);
        if (doc.save(out) != 0)
            return nullptr;
    }
    std::unique_ptr<CCustomReportWin> win(new CCustomReportWin(fixture.data.get(), &fixture.settings, nullptr));
    win->show();
    for (int i = 0; i < records; ++i)
        win->m_dlg->m_records << i;
    return win;
}

} // namespace

class TestExportsInPlace : public QObject
{
    Q_OBJECT
    F f;

    // Outputs: outside the fixture's folder, which goes with each start.
    std::unique_ptr<QTemporaryDir> m_out;

    QString recordFolder() const { return f.c()->m_settings->userFolder + QStringLiteral("/OstrelPK/parts"); }
    QString out(const QString &relative) const { return m_out->path() + QLatin1Char('/') + relative; }

private slots:
    void init()
    {
        m_out.reset(new QTemporaryDir);
        QVERIFY(m_out->isValid());
        f.setUp();
    }
    void cleanup()
    {
        CVuzerized::setCsvPictureHook(nullptr);
        g_cancelOnPicture = nullptr;
        f.tearDown();
        m_out.reset();
    }

    // ---- The part file ----

    void partReplacesWhole()
    {
        const QString target = out(QStringLiteral("out.txt"));
        writeFile(target, kEarlier);
        const QFileDevice::Permissions earlier = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                                 | QFileDevice::WriteUser;
        QVERIFY(QFile::setPermissions(target, earlier));
        {
            CPartFile part(target);
            QVERIFY(part.isReady());
            QCOMPARE(QFileInfo(part.path()).absolutePath(), QFileInfo(target).absolutePath());
            QVERIFY(CPartFile::isPartName(QFileInfo(part.path()).fileName()));
            QVERIFY(part.path().contains(QLatin1Char('.') + CPartFile::runToken() + QLatin1Char('-')));
            writeFile(part.path(), "new");
            // Until the part is put in place the earlier file stays.
            QCOMPARE(readAll(target), kEarlier);
            QVERIFY(part.commit());
            QVERIFY(!part.isReady());
        }
        QCOMPARE(readAll(target), QByteArray("new"));
        // The earlier file's permissions carry over.
        QCOMPARE(QFileInfo(target).permissions(), earlier);
        QCOMPARE(partsIn(out(QString())), QStringList());

        // Discarded (or dropped without a commit): the earlier file stays.
        {
            CPartFile part(target);
            writeFile(part.path(), "dropped");
        }
        CPartFile discarded(target);
        writeFile(discarded.path(), "discarded");
        discarded.discard();
        QCOMPARE(readAll(target), QByteArray("new"));
        QCOMPARE(partsIn(out(QString())), QStringList());

        // Two parts of one target never share a name.
        CPartFile a(target), b(target);
        QVERIFY(a.isReady() && b.isReady());
        QVERIFY(a.path() != b.path());

        // A long name still makes a part whose name the file system takes.
        const QString longTarget = out(QString(240, QLatin1Char('x')) + QStringLiteral(".pdf"));
        CPartFile longPart(longTarget);
        QVERIFY(longPart.isReady());
        writeFile(longPart.path(), "long");
        QVERIFY(longPart.commit());
        QCOMPARE(readAll(longTarget), QByteArray("long"));

        // A folder that can't take files: nothing made, nothing touched.
        CPartFile nowhere(out(QStringLiteral("no/such/folder/x.pdf")));
        QVERIFY(!nowhere.isReady());
        QVERIFY(!nowhere.commit());
        // A folder in the target's place is not replaced.
        QVERIFY(QDir().mkpath(out(QStringLiteral("folder.pdf"))));
        CPartFile overFolder(out(QStringLiteral("folder.pdf")));
        QVERIFY(overFolder.isReady());
        QVERIFY(!overFolder.commit());
        QVERIFY(QFileInfo(out(QStringLiteral("folder.pdf"))).isDir());
        QCOMPARE(partsIn(out(QString())).size(), 2); // a and b, still held
    }

    // Kept earlier file: put back by its own commit.
    void partKeepsEarlierFile()
    {
        const QString target = out(QStringLiteral("page.html"));
        writeFile(target, kEarlier);
        auto keep = std::make_unique<CPartFile>(target);
        CPartFile part(target);
        writeFile(part.path(), "new page");
        QVERIFY(part.commit(false, keep.get()));
        QCOMPARE(readAll(target), QByteArray("new page"));
        QVERIFY(keep->isReady());
        QCOMPARE(readAll(keep->path()), kEarlier);
        QVERIFY(keep->commit(false));
        QCOMPARE(readAll(target), kEarlier);
        // Only where the name is free: a file that has it stays.
        CPartFile taken(target);
        writeFile(taken.path(), "not placed");
        QVERIFY(!taken.commitNew());
        QCOMPARE(readAll(target), kEarlier);
        CPartFile free(out(QStringLiteral("free.png")));
        writeFile(free.path(), "placed");
        QVERIFY(free.commitNew());
        QCOMPARE(readAll(out(QStringLiteral("free.png"))), QByteArray("placed"));
        // Without an earlier file there is nothing to keep.
        const QString fresh = out(QStringLiteral("fresh.html"));
        CPartFile freshKeep(fresh), freshPart(fresh);
        QVERIFY(freshPart.commit(false, &freshKeep));
        QVERIFY(!freshKeep.isReady());
        QCOMPARE(partsIn(out(QString())), QStringList());
    }

    // A part kept open is written through its descriptor, never opened
    // again; every way it ends closes the descriptor, and only a commit
    // puts what was written in place.
    void partWrittenThroughItsHandle_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<QByteArray>("result");
        QTest::newRow("commit over a file") << "commit" << true << QByteArray("through the handle");
        QTest::newRow("commit, durable") << "durable" << true << QByteArray("through the handle");
        QTest::newRow("commit, keeping the earlier file") << "keep" << true << QByteArray("through the handle");
        QTest::newRow("new name, free") << "new" << false << QByteArray("through the handle");
        QTest::newRow("new name, taken") << "new" << true << kEarlier;
        QTest::newRow("discarded") << "discard" << true << kEarlier;
        QTest::newRow("dropped") << "drop" << false << QByteArray("<missing>");
    }
    void partWrittenThroughItsHandle()
    {
        QFETCH(QString, end);
        QFETCH(bool, earlier);
        QFETCH(QByteArray, result);
        const QString target = out(QStringLiteral("page.html"));
        if (earlier)
            writeFile(target, kEarlier);
        int fd = -1;
        {
            CPartFile closed(target);
            QCOMPARE(closed.handle(), -1);
            std::unique_ptr<CPartFile> keep(end == QLatin1String("keep") ? new CPartFile(target, true) : nullptr);
            CPartFile part(target, true);
            QVERIFY(part.isReady());
            fd = part.handle();
            QVERIFY(fd >= 0);
            QVERIFY(duWriteAll(fd, "through the handle"));
            QCOMPARE(readAll(part.path()), QByteArray("through the handle"));
            if (end == QLatin1String("commit"))
                QVERIFY(part.commit(false));
            else if (end == QLatin1String("durable"))
                QVERIFY(part.commit());
            else if (end == QLatin1String("keep"))
                QVERIFY(part.commit(false, keep.get()));
            else if (end == QLatin1String("new"))
                QCOMPARE(part.commitNew(), !earlier);
            else if (end == QLatin1String("discard"))
                part.discard();
            if (end != QLatin1String("drop")) {
                QCOMPARE(part.handle(), -1);
                QVERIFY(::fcntl(fd, F_GETFD) == -1 && errno == EBADF);
            }
            if (keep) {
                // The kept earlier file took over the keep part's name: its
                // descriptor went, the file is whole.
                QCOMPARE(keep->handle(), -1);
                QCOMPARE(readAll(keep->path()), kEarlier);
            }
        }
        QVERIFY(::fcntl(fd, F_GETFD) == -1 && errno == EBADF);
        QCOMPARE(readAll(target), result);
        QCOMPARE(partsIn(out(QString())), QStringList());
    }

    // A part without a name: nothing in its folder while it is written,
    // the target's name given to it whole (never over a file that has the
    // name), a name of its own first when it replaces a file, and nothing
    // left by any other end.
    void unnamedPartHasNoNameUntilPlaced_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<QByteArray>("result");
        QTest::newRow("new name, free") << "new" << false << QByteArray("unnamed until whole");
        QTest::newRow("new name, taken") << "new" << true << kEarlier;
        QTest::newRow("commit, keeping the earlier file") << "keep" << true << QByteArray("unnamed until whole");
        QTest::newRow("commit, durable") << "durable" << false << QByteArray("unnamed until whole");
        QTest::newRow("discarded") << "discard" << false << QByteArray("<missing>");
        QTest::newRow("dropped") << "drop" << true << kEarlier;
    }
    void unnamedPartHasNoNameUntilPlaced()
    {
        QFETCH(QString, end);
        QFETCH(bool, earlier);
        QFETCH(QByteArray, result);
        const QString target = out(QStringLiteral("page.html"));
        if (earlier)
            writeFile(target, kEarlier);
        const QDir::Filters every = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        const QStringList before = QDir(out(QString())).entryList(every);
        int fd = -1;
        {
            std::unique_ptr<CPartFile> keep(end == QLatin1String("keep") ? new CPartFile(target) : nullptr);
            CPartFile part(target, CPartFile::kUnnamed);
            QVERIFY(part.isReady());
            if (!part.isUnnamed())
                QSKIP("this file system makes no files without a name");
            QCOMPARE(part.path(), QString());
            fd = part.handle();
            QVERIFY(fd >= 0);
            QVERIFY(duWriteAll(fd, "unnamed until whole"));
            // Nothing of it in the folder yet (a keep part is the only new name).
            QStringList now = QDir(out(QString())).entryList(every);
            if (keep)
                now.removeAll(QFileInfo(keep->path()).fileName());
            QCOMPARE(now, before);
            if (end == QLatin1String("new")) {
                QCOMPARE(part.commitNew(), !earlier);
                if (earlier)
                    QCOMPARE(part.error(), EEXIST);
            } else if (end == QLatin1String("keep")) {
                QVERIFY(part.commit(false, keep.get()));
                QCOMPARE(readAll(keep->path()), kEarlier);
                QVERIFY(keep->commit(false));
                QCOMPARE(readAll(target), kEarlier);
                result = kEarlier;
            } else if (end == QLatin1String("durable")) {
                QVERIFY(part.commit());
            } else if (end == QLatin1String("discard")) {
                part.discard();
            }
            QVERIFY(!part.isReady() || end == QLatin1String("drop"));
        }
        QVERIFY(::fcntl(fd, F_GETFD) == -1 && errno == EBADF);
        QCOMPARE(readAll(target), result);
        QCOMPARE(partsIn(out(QString())), QStringList());
        QCOMPARE(QDir(out(QString())).entryList(every),
                 result == QByteArray("<missing>") ? QStringList() : QStringList({QStringLiteral("page.html")}));
    }

    // The parts of a run that is gone are removed by the next run, those of
    // a live run never: a child of this test makes parts and waits.
    void staleParts()
    {
        const QString folder = out(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(folder));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PK_PARTS_CHILD_FOLDER"), folder);
        environment.insert(QStringLiteral("PK_PARTS_CHILD_RECORDS"), recordFolder());
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("partsChild")});
        QVERIFY(child.waitForStarted(kPkEventCeilingMs));
        const qint64 pid = child.processId();
        // The child starts and makes them: long work.
        PK_TRY_WORK_COMPARE(partsIn(folder, pid).size(), 2);
        // Our own part beside them.
        CPartFile mine(folder + QStringLiteral("/mine.pdf"));
        QVERIFY(mine.isReady());

        // A live run's parts stay, whatever the next start does.
        QCOMPARE(CPartFile::removeStale(), 0);
        QCOMPARE(partsIn(folder, pid).size(), 2);
        f.tearDown();
        f.setUp();
        QCOMPARE(partsIn(folder, pid).size(), 2);

        // Gone: the next start removes them, and only them.
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QVERIFY(child.waitForFinished(kPkEventCeilingMs));
        writeFile(folder + QStringLiteral("/.notmine.1-2-3.pkpart"), "someone else's");
        writeFile(folder + QStringLiteral("/plain.pdf"), kEarlier);
        f.tearDown();
        f.setUp();
        QCOMPARE(partsIn(folder, pid), QStringList());
        QVERIFY(QFileInfo::exists(mine.path()));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/.notmine.1-2-3.pkpart")));
        QCOMPARE(readAll(folder + QStringLiteral("/plain.pdf")), kEarlier);
        // Its record went with them.
        QCOMPARE(QDir(recordFolder()).entryList({QStringLiteral("%1-*").arg(pid)}, QDir::Files), QStringList());
    }
    // The child's part of the test above.
    void partsChild()
    {
        const QString folder = qEnvironmentVariable("PK_PARTS_CHILD_FOLDER");
        if (folder.isEmpty())
            QSKIP("run by staleParts in a child process");
        CPartFile::setRecordFolder(qEnvironmentVariable("PK_PARTS_CHILD_RECORDS"));
        CPartFile first(folder + QStringLiteral("/a.pdf")), second(folder + QStringLiteral("/b.csv"));
        QVERIFY(first.isReady() && second.isReady());
        // Waits to be killed, however long the test takes to come to it.
        QVERIFY(!QTest::qWaitFor([] { return false; }, pkWorkCeilingMs()));
    }

    // ---- kill -9 in the middle of each export ----

    void killDuringExport_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("PDF table") << QStringLiteral("table");
        QTest::newRow("item pages PDF") << QStringLiteral("items");
        QTest::newRow("CSV export") << QStringLiteral("csv");
        QTest::newRow("HTML site") << QStringLiteral("site");
        QTest::newRow("report PDF") << QStringLiteral("report");
    }
    void killDuringExport()
    {
        QFETCH(QString, kind);
        const bool site = kind == QLatin1String("site");
        const QString target = site ? out(QStringLiteral("site")) : out(QStringLiteral("out.") + kind);
        const QString folder = site ? target : out(QString());
        const QStringList earlierFiles = site ? QStringList{QStringLiteral("index.html"), QStringLiteral("items/item1.html"),
                                                            QStringLiteral("items/images/thumb-noimage.png"),
                                                            QStringLiteral("mine.txt")}
                                              : QStringList{QString()};
        for (const QString &name : earlierFiles)
            writeFile(site ? target + QLatin1Char('/') + name : target, kEarlier);

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PK_EXPORT_CHILD_KIND"), kind);
        environment.insert(QStringLiteral("PK_EXPORT_CHILD_TARGET"), target);
        // The child's per-user folder is this process's: its record of
        // folders is the one the next start here reads.
        environment.insert(QStringLiteral("PK_EXPORT_CHILD_DATA"),
                           QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
        // The report manager runs without the main window: told directly.
        environment.insert(QStringLiteral("PK_EXPORT_CHILD_RECORDS"), recordFolder());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("exportChild")});
        QVERIFY(child.waitForStarted(kPkEventCeilingMs));
        const qint64 pid = child.processId();

        // The child stops itself in the middle of the output (see
        // exportChild) and says so; it is killed there, whatever the speed
        // of the machine.
        QByteArray said;
        while (!said.contains("stalled in the export") && child.state() == QProcess::Running) {
            child.waitForReadyRead(pkWorkCeilingMs());
            said += child.readAllStandardOutput();
        }
        QVERIFY2(child.state() == QProcess::Running, said.right(2000).constData());
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QVERIFY(child.waitForFinished(kPkEventCeilingMs));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // Under each name: the earlier file, or (a site's page) a whole new one.
        if (site) {
            QCOMPARE(readAll(target + QStringLiteral("/mine.txt")), kEarlier);
            for (const QString &name : {QStringLiteral("index.html"), QStringLiteral("items/item1.html")}) {
                const QByteArray bytes = readAll(target + QLatin1Char('/') + name);
                QVERIFY2(bytes == kEarlier || wholePage(bytes), qPrintable(name));
            }
            QDirIterator pages(target + QStringLiteral("/items"), {QStringLiteral("*.html")}, QDir::Files);
            while (pages.hasNext()) {
                const QString page = pages.next();
                QVERIFY2(wholePage(readAll(page)) || readAll(page) == kEarlier, qPrintable(page));
            }
        } else {
            QCOMPARE(readAll(target), kEarlier);
            QCOMPARE(QDir(folder).entryList({QStringLiteral("out.*")}, QDir::Files), QStringList{QFileInfo(target).fileName()});
        }
        // The stopped run left its parts; the next start removes them.
        QVERIFY(!partsBelow(folder, pid).isEmpty() || !partsIn(QDir::tempPath(), pid).isEmpty());
        f.tearDown();
        f.setUp();
        QCOMPARE(partsBelow(folder, pid), QStringList());
        QCOMPARE(partsIn(QDir::tempPath(), pid), QStringList());
        if (site) {
            QCOMPARE(readAll(target + QStringLiteral("/mine.txt")), kEarlier);
        } else {
            QCOMPARE(readAll(target), kEarlier);
        }
    }
    // The child's part of the test above: the export through the main window.
    void exportChild()
    {
        const QString kind = qEnvironmentVariable("PK_EXPORT_CHILD_KIND");
        const QString target = qEnvironmentVariable("PK_EXPORT_CHILD_TARGET");
        if (kind.isEmpty())
            QSKIP("run by killDuringExport in a child process");
        f.tearDown();
        qputenv("XDG_DATA_HOME", qgetenv("PK_EXPORT_CHILD_DATA"));
        f.setUp();
        CVuzerized *c = f.c();
        // Once the output is under way (bytes in a part, the table's in the
        // temporary folder; part of the site's pages), the window's thread
        // stops at its next turn of the event loop, in the middle of the
        // export, and waits to be killed; other threads go on.
        const qint64 me = QCoreApplication::applicationPid();
        QTimer stall;
        connect(&stall, &QTimer::timeout, [&]() {
            bool underWay = false;
            if (kind == QLatin1String("site"))
                underWay = QFileInfo::exists(target + QStringLiteral("/items/item40.html"));
            else if (kind == QLatin1String("table"))
                underWay = largestPart(QDir::tempPath(), me) > 0;
            else
                underWay = largestPart(QFileInfo(target).absolutePath(), me) > 0;
            // The earlier file touched at all: the output is under way too.
            underWay = underWay || (kind != QLatin1String("site") && QFileInfo(target).size() != kEarlier.size());
            if (!underWay)
                return;
            std::printf("stalled in the export\n");
            std::fflush(stdout);
            for (;;)
                QThread::sleep(60);
        });
        stall.start(1);
        if (kind == QLatin1String("table")) {
            f.writeAndOpen(4000);
            f.table()->clearSelection();
            c->m_tablePagesPerPart = 1;
            CUiSeam::setScriptedPaths({{target}});
            CInfoDlgWin::setScriptedAnswers({Answer(0)});
            c->genPDFReport();
        } else if (kind == QLatin1String("items")) {
            f.writeAndOpen(2000);
            f.table()->clearSelection();
            CUiSeam::setScriptedPaths({{target}});
            CInfoDlgWin::setScriptedAnswers({Answer(0)});
            c->OnGenFullPDFReport();
            PK_TRY_WORK_VERIFY(!c->m_reportRunning);
        } else if (kind == QLatin1String("csv")) {
            f.writeAndOpen(2000, longNotes);
            pkTakeOverWindows<CCSVTransferDlgWin>([](CCSVTransferDlgWin *window) { window->m_dlg->OnOk(); });
            CUiSeam::setScriptedPaths({{target}});
            c->OnExportCSV();
        } else if (kind == QLatin1String("site")) {
            f.writeAndOpen(3000);
            f.table()->clearSelection();
            CUiSeam::setScriptedPaths({{target}});
            // Yes: replace the files already in the folder.
            CInfoDlgWin::setScriptedAnswers({Answer(0)});
            c->genHTMLReport(false);
        } else if (kind == QLatin1String("report")) {
            CPartFile::setRecordFolder(qEnvironmentVariable("PK_EXPORT_CHILD_RECORDS"));
            CReportFixture fixture;
            std::unique_ptr<CCustomReportWin> win = reportManager(fixture, 3000);
            QVERIFY(win);
            CUiSeam::setScriptedPaths({{target}});
            CInfoDlgWin::setScriptedAnswers({Answer(0)});
            win->m_dlg->OnPDF();
        }
        QFAIL("the export was not stopped");
    }

    // ---- Cancel and failures keep the earlier file ----

    void tableCancelKeepsEarlierFile_data()
    {
        QTest::addColumn<int>("pagesPerPart");
        QTest::addColumn<bool>("failParts");
        QTest::newRow("cancel, one file") << 0 << false;
        QTest::newRow("cancel, joined parts") << 2 << false;
        QTest::newRow("parts can't be written") << 1 << true;
    }
    void tableCancelKeepsEarlierFile()
    {
        QFETCH(int, pagesPerPart);
        QFETCH(bool, failParts);
        f.writeAndOpen(600);
        f.table()->clearSelection();
        CVuzerized *c = f.c();
        c->m_tablePagesPerPart = pagesPerPart;
        if (!failParts) {
            connect(c->m_progress->m_bar, &QProgressBar::valueChanged, c, [c](int value) {
                if (value > 20)
                    c->m_progress->cancel();
            });
        }
        const QString path = out(QStringLiteral("table.pdf"));
        writeFile(path, kEarlier);
        const QByteArray temporary = qgetenv("TMPDIR");
        if (failParts)
            qputenv("TMPDIR", out(QStringLiteral("no/such/folder")).toUtf8());
        CUiSeam::setScriptedPaths({{path}});
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)}); // margins, error
        c->genPDFReport();
        qputenv("TMPDIR", temporary);
        QCOMPARE(c->m_stopReport, !failParts);
        QCOMPARE(readAll(path), kEarlier);
        QCOMPARE(partsIn(out(QString())), QStringList());
        QCOMPARE(partsIn(QDir::tempPath(), QCoreApplication::applicationPid()), QStringList());
        QCOMPARE(F::askedTexts().size(), failParts ? 2 : 1);
    }

    void itemPagesCancelKeepsEarlierFile()
    {
        f.writeAndOpen(5);
        f.table()->clearSelection();
        CVuzerized *c = f.c();
        connect(c->m_progress->m_bar, &QProgressBar::valueChanged, c, [c](int value) {
            if (value == 2 && c->m_reportRunning)
                c->m_progress->cancel();
        });
        const QString path = out(QStringLiteral("items.pdf"));
        writeFile(path, kEarlier);
        CUiSeam::setScriptedPaths({{path}});
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        c->OnGenFullPDFReport();
        PK_TRY_WORK_VERIFY(!c->m_reportRunning);
        QCOMPARE(c->m_reportRowPos, 2);
        QCOMPARE(readAll(path), kEarlier);
        QCOMPARE(partsIn(out(QString())), QStringList());
        QVERIFY(!c->m_reportPart);

        // Run to its end, the new file takes the name.
        disconnect(c->m_progress->m_bar, nullptr, c, nullptr);
        CUiSeam::setScriptedPaths({{path}});
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        c->OnGenFullPDFReport();
        PK_TRY_WORK_VERIFY(!c->m_reportRunning);
        QVERIFY(readAll(path).startsWith("%PDF"));
        QCOMPARE(partsIn(out(QString())), QStringList());
    }

    void csvCancelKeepsEarlierFile()
    {
        f.writeAndOpen(2000);
        CVuzerized *c = f.c();
        pkTakeOverWindows<CCSVTransferDlgWin>([](CCSVTransferDlgWin *window) { window->m_dlg->OnOk(); });
        const QString path = out(QStringLiteral("out.csv"));
        writeFile(path, kEarlier);
        // Cancelled while the rows are written: when the picture of
        // item 1000 has been copied (the export looks at the cancel
        // after every row, so no clock decides where it stops).
        f.addPictures(1, 1000);
        g_cancelOnPicture = c->m_progress;
        CVuzerized::setCsvPictureHook([](int copied) {
            if (copied == 1 && g_cancelOnPicture)
                g_cancelOnPicture->cancel();
        });
        CUiSeam::setScriptedPaths({{path}});
        c->OnExportCSV();
        QVERIFY(c->m_stopReport);
        QCOMPARE(readAll(path), kEarlier);
        QCOMPARE(F::askedTexts(), QStringList());
        QCOMPARE(partsIn(out(QString())), QStringList());
        // Nor is the copied picture left beside it.
        QCOMPARE(QDir(out(QString())).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.csv")});

        // Run to its end, the new file takes the name.
        CVuzerized::setCsvPictureHook(nullptr);
        CUiSeam::setScriptedPaths({{path}});
        c->OnExportCSV();
        QVERIFY(!c->m_stopReport);
        const QByteArray written = readAll(path);
        QVERIFY(written.contains("Item 01"));
        // The two heads, the rows, and the line end after the picture's
        // name in its cell.
        QCOMPARE(written.count("\r\n"), 2 + 2000 + 1);
        QCOMPARE(partsIn(out(QString())), QStringList());
    }

    // The report's own Cancel during the run, and a run to its end.
    void reportPdfCancelKeepsEarlierFile()
    {
        CReportFixture fixture;
        std::unique_ptr<CCustomReportWin> win = reportManager(fixture, 20);
        QVERIFY(win);
        const QString path = out(QStringLiteral("report.pdf"));
        writeFile(path, kEarlier);
        bool clicked = false;
        // Posted: it runs at the first turn of the run's loop, its progress
        // window shown; no clock is involved.
        QTimer::singleShot(0, win.get(), [&]() {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *progress = qobject_cast<CProgressDialog *>(widget);
                QPushButton *cancel = progress && progress->isVisible()
                                          ? progress->findChild<QPushButton *>(QStringLiteral("reportCancel"))
                                          : nullptr;
                if (cancel) {
                    cancel->click();
                    clicked = true;
                }
            }
        });
        CUiSeam::setScriptedPaths({{path}});
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        win->m_dlg->OnPDF();
        QVERIFY(clicked);
        QVERIFY(win->m_dlg->m_stop);
        QCOMPARE(readAll(path), kEarlier);
        QCOMPARE(partsIn(out(QString())), QStringList());

        CUiSeam::setScriptedPaths({{path}});
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        win->m_dlg->OnPDF();
        QVERIFY(!win->m_dlg->m_stop);
        QVERIFY(readAll(path).startsWith("%PDF"));
        QCOMPARE(partsIn(out(QString())), QStringList());
    }

    // The shipped sample collection: every PDF output and the CSV export
    // over earlier files of those names, each replaced by a whole new file
    // (poppler reads the PDFs), nothing left beside them.
    void shippedSampleReplacesWhole()
    {
        QVERIFY(!pkOpenShippedSample(f.c(), out(QStringLiteral("docs/"))).isEmpty());
        QCOMPARE(f.data()->doc.items.size(), 6);
        f.table()->clearSelection();
        CVuzerized *c = f.c();

        const QString table = out(QStringLiteral("table.pdf")), items = out(QStringLiteral("items.pdf")),
                      csv = out(QStringLiteral("books.csv"));
        for (const QString &path : {table, items, csv})
            writeFile(path, kEarlier);
        CUiSeam::setScriptedPaths({{table}});
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        c->genPDFReport();
        CUiSeam::setScriptedPaths({{items}});
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        c->OnGenFullPDFReport();
        PK_TRY_WORK_VERIFY(!c->m_reportRunning);
        pkTakeOverWindows<CCSVTransferDlgWin>([](CCSVTransferDlgWin *window) { window->m_dlg->OnOk(); });
        CUiSeam::setScriptedPaths({{csv}});
        c->OnExportCSV();
        QCOMPARE(F::askedTexts().filter(QStringLiteral("Error")), QStringList());

        for (const QString &pdf : {table, items}) {
            QProcess info;
            info.start(QStringLiteral("pdfinfo"), {pdf});
            QVERIFY(info.waitForFinished(pkWorkCeilingMs()));
            const QByteArray said = info.readAllStandardOutput() + info.readAllStandardError();
            QVERIFY2(info.exitCode() == 0 && said.contains("Pages:"), said.constData());
        }
        // The rows of all six books after the two heads' rows, to the end.
        const QByteArray written = readAll(csv);
        QVERIFY(written.startsWith("\"title\"") || written.startsWith("\""));
        QVERIFY(written.endsWith("\r\n"));
        QVERIFY(written.count("\r\n") >= 2 + 6);
        // Beside them only the pictures the CSV names.
        QCOMPARE(partsIn(out(QString())), QStringList());
        QCOMPARE(QDir(out(QString())).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression(
                     QStringLiteral("^(?!.*\\.(jpg|jpeg|png|gif|bmp)$).*$"), QRegularExpression::CaseInsensitiveOption)),
                 QStringList({"books.csv", "items.pdf", "table.pdf"}));
    }

    // A file written twice by one run: the second replaces the first, and
    // a rollback still puts back the file from before the run.
    void siteWriterSameFileTwice()
    {
        const QString root = out(QStringLiteral("w"));
        writeFile(root + QStringLiteral("/a.png"), kEarlier);
        CSiteWriter writer(root);
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(writer.writeImage(QStringLiteral("a.png"), image, "PNG"));
        image.fill(Qt::blue);
        QVERIFY(writer.writeImage(QStringLiteral("a.png"), image, "PNG"));
        QCOMPARE(QImage(root + QStringLiteral("/a.png")).pixelColor(0, 0), QColor(Qt::blue));
        QVERIFY(writer.writeText(QStringLiteral("b.html"), QStringLiteral("first")));
        QVERIFY(writer.writeText(QStringLiteral("b.html"), QStringLiteral("second")));
        QCOMPARE(readAll(root + QStringLiteral("/b.html")), QByteArray("second"));
        QCOMPARE(writer.m_failures, 0);
        writer.rollback();
        QCOMPARE(readAll(root + QStringLiteral("/a.png")), kEarlier);
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/b.html")));
        QCOMPARE(partsIn(root), QStringList());
    }

    // A cancelled site puts back every file it replaced and removes the
    // ones it made; files it never wrote stay.
    void siteCancelRestoresReplacedFiles()
    {
        f.writeAndOpen(30);
        f.table()->clearSelection();
        CVuzerized *c = f.c();
        const QString site = out(QStringLiteral("site"));
        const QStringList earlier{QStringLiteral("index.html"), QStringLiteral("items/item1.html"),
                                  QStringLiteral("items/images/thumb-noimage.png"), QStringLiteral("mine.txt")};
        for (const QString &name : earlier)
            writeFile(site + QLatin1Char('/') + name, kEarlier);
        // Cancelled once a few item pages are in place (index.html is by then).
        QTimer watch;
        connect(&watch, &QTimer::timeout, c, [c, site]() {
            if (QFileInfo::exists(site + QStringLiteral("/items/item5.html")))
                c->m_stopReport = true;
        });
        watch.start(0);
        CUiSeam::setScriptedPaths({{site}});
        // Yes: replace the files already in the folder.
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        c->genHTMLReport(false);
        watch.stop();
        QVERIFY(c->m_stopReport);
        QStringList files;
        QDirIterator it(site, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(site).relativeFilePath(it.next());
        files.sort();
        QStringList expected = earlier;
        expected.sort();
        QCOMPARE(files, expected);
        for (const QString &name : earlier)
            QCOMPARE(readAll(site + QLatin1Char('/') + name), kEarlier);
    }
};

PK_TEST_MAIN(TestExportsInPlace)
#include "tst_exportsinplace.moc"
