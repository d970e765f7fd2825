// An add-on update stopped for good in the middle of a download (the
// program killed while the parser bundle, a template page or a template
// picture arrives or is put in place, run for real in a child process of
// this test)
// leaves nothing behind once the program starts again: the downloader's
// files are parts of the run, which the next start removes.
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <signal.h>

#include <cstdio>
#include <memory>

#include "addonrun.h"
#include "cannedserver.h"
#include "collectionfiles.h"
#include "dialogs/infodlgwin.h"
#include "itempane/templatemenu.h"
#include "lookup/parserbundlereader.h"
#include "mainwindow/pk.h"
#include "mainwindow/vuzerized.h"
#include "parserbundles.h"
#include "platform/filereplace.h"
#include "settings/appsettings.h"
#include "testenv.h"

namespace {

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// Hidden files with content directly in folder: while a download runs, its
// own file is the only one (the parts it will take the place of are empty;
// the template folder's note of what the program put there does not count).
bool downloadUnderWay(const QString &folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : files) {
        if (file.fileName().startsWith(QLatin1Char('.')) && file.size() > 0
            && file.fileName() != CTemplateMenu::kWrittenNote)
            return true;
    }
    return false;
}

// Renames the child lets pass before it stops.
int g_renamesBeforeStall = 0;

// Says so, and waits to be killed; other threads go on.
[[noreturn]] void stallHere()
{
    std::printf("stalled in the download\n");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(60);
}

const QByteArray kMyGarden = "<html><body>%%POS0%% my own garden</body></html>";

// The add-on server's template "Garden": its page and its picture.
void serveGarden(CCannedServer &server, const QByteArray &page, const QColor &picture)
{
    server.page(kPkTemplateIndex, "Garden.html[,]leaf.png", "text/plain");
    server.page(QStringLiteral("/qvd/layouts/Garden.html"), page);
    server.page(QStringLiteral("/qvd/layouts/Garden/leaf.png"), CCannedServer::png(picture), "image/png");
}

// The parser index names the installed bundle (which the server does not
// offer again): only templates change.
void serveInstalledBundle(CCannedServer &server, CVuzerized *c)
{
    const scriptStruct user = CParserBundleReader::readFolder(c->m_settings->userFolder + QStringLiteral("/OstrelPK"));
    server.page(kPkParserIndex,
                QStringLiteral("x[,]%1[,]%2[,]p.prb").arg(user.bundleVersion, user.bundleKind).toUtf8(),
                "text/plain");
}

} // namespace

class TestAddOnStopped : public QObject
{
    Q_OBJECT
    std::unique_ptr<PK> m_window;

    // Runs the test function in a child process of this test with the
    // variables set, and kills it once it says it stalled (its output in
    // *said). The child's per-user folder is this process's: its record of
    // the folders it made parts in is the one the next start here reads.
    void killChildWhenStalled(const QString &function, const QList<QPair<QString, QString>> &variables,
                              QByteArray *said)
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto &variable : variables)
            environment.insert(variable.first, variable.second);
        environment.insert(QStringLiteral("PK_ADDON_CHILD_DATA"), dataFolder());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {function});
        QVERIFY(child.waitForStarted(kPkEventCeilingMs));
        while (!said->contains("stalled in the download") && child.state() == QProcess::Running) {
            // The child runs an update up to its stall: long work.
            child.waitForReadyRead(pkWorkCeilingMs());
            *said += child.readAllStandardOutput();
        }
        QVERIFY2(child.state() == QProcess::Running, said->right(2000).constData());
        QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
        QVERIFY(child.waitForFinished(kPkEventCeilingMs));
    }

private slots:
    void init() { pkStartAddOnCase(); }
    void cleanup()
    {
        m_window.reset();
        pkEndAddOnCase();
    }

    // Each file of an update, killed while its body arrives and as it is
    // put in place.
    void killedUpdateLeavesNothing_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("point");
        for (const char *step : {"bundle", "page", "picture"}) {
            for (const char *point : {"body", "rename"})
                QTest::addRow("%s, %s", step, point) << QString::fromLatin1(step) << QString::fromLatin1(point);
        }
    }
    void killedUpdateLeavesNothing()
    {
        QFETCH(QString, step);
        QFETCH(QString, point);
        // A first start puts the shipped data in place.
        QVERIFY(pkOpenAddOnWindow(m_window, QString()));
        m_window.reset();
        const QStringList before = fileTree(dataFolder());

        QByteArray said;
        killChildWhenStalled(QStringLiteral("updateChild"),
                             {{QStringLiteral("PK_ADDON_CHILD_STEP"), step},
                              {QStringLiteral("PK_ADDON_CHILD_POINT"), point}},
                             &said);
        if (QTest::currentTestFailed())
            return;

        // The stopped run left its download's file, and the parts it was
        // to take the place of.
        auto added = [&before]() {
            QStringList files;
            for (const QString &file : fileTree(dataFolder())) {
                // The runs' records and the settings are not the update's.
                if (!before.contains(file) && !file.contains(QLatin1String("OstrelPK/parts/"))
                    && !file.endsWith(QLatin1String(".cfg")))
                    files << file;
            }
            return files;
        };
        QVERIFY2(!added().isEmpty(), qPrintable(said));

        // The next start removes every one of them.
        QVERIFY(pkOpenAddOnWindow(m_window, QString()));
        QCOMPARE(added(), QStringList());
    }

    // "Update Add-ons" replacing the template "Garden" whose page the user
    // changed after an earlier update put it there (the user said Yes), the
    // program killed before the page is put in place, between the page and
    // its picture, and before the note of what it wrote: whatever the files
    // are then, the next update asks before it replaces the page, as none
    // of them can be taken for the update's own.
    void killedUpdateNeverTakesTheUsersPage_data()
    {
        QTest::addColumn<int>("renames"); // the renames the child lets pass
        QTest::addColumn<bool>("mineStays");
        // Each download is renamed into its part first (the page's, then
        // the picture's); then the page, the picture and the note go in.
        QTest::newRow("before the page goes in") << 2 << true;
        QTest::newRow("before the picture goes in") << 3 << false;
        QTest::newRow("before the note goes in") << 4 << false;
    }
    void killedUpdateNeverTakesTheUsersPage()
    {
        QFETCH(int, renames);
        QFETCH(bool, mineStays);
        QVERIFY(pkOpenAddOnWindow(m_window, QString()));
        m_window.reset();

        QByteArray said;
        killChildWhenStalled(QStringLiteral("changedUpdateChild"),
                             {{QStringLiteral("PK_ADDON_CHILD_RENAMES"), QString::number(renames)}}, &said);
        if (QTest::currentTestFailed())
            return;

        CCannedServer server;
        serveGarden(server, "<html><body>%%POS0%% garden three</body></html>", Qt::yellow);
        QVERIFY(pkOpenAddOnWindow(m_window, server.base() + QLatin1Char('/')));
        CVuzerized *c = m_window->m_controller;
        serveInstalledBundle(server, c);
        const QString folder = CTemplateMenu::templateFolder(c->m_settings);
        QCOMPARE(readFile(folder + "Garden.html") == kMyGarden, mineStays);
        const QStringList files = fileTree(folder);
        QByteArray page = readFile(folder + "Garden.html");

        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(-1), CInfoDlgWin::sAnswer(0)});
        c->m_actUpdateAddOns->trigger();
        PK_TRY_WORK_VERIFY(!c->m_addOnRunning);
        const QList<CInfoDlgWin::sAsked> boxes = CInfoDlgWin::askedBoxes();
        QCOMPARE(boxes.size(), 2);
        QVERIFY2(boxes.first().text.contains("Garden.html"), qPrintable(boxes.first().text));
        QVERIFY2(boxes.last().text.contains("The item-view template Garden was not updated"),
                 qPrintable(boxes.last().text));
        QCOMPARE(readFile(folder + "Garden.html"), page);
        QCOMPARE(fileTree(folder), files);
    }

    // The child's part of the test above: an update adds "Garden", the
    // user changes its page, and the next update, told Yes, stops after the
    // given number of renames and waits to be killed.
    void changedUpdateChild()
    {
        const int renames = qEnvironmentVariableIntValue("PK_ADDON_CHILD_RENAMES");
        if (renames <= 0)
            QSKIP("run by killedUpdateNeverTakesTheUsersPage in a child process");
        qputenv("XDG_DATA_HOME", qgetenv("PK_ADDON_CHILD_DATA"));
        CCannedServer server;
        std::unique_ptr<PK> window;
        QVERIFY(pkOpenAddOnWindow(window, server.base() + QLatin1Char('/')));
        CVuzerized *c = window->m_controller;
        serveInstalledBundle(server, c);
        serveGarden(server, "<html><body>%%POS0%% garden one</body></html>", Qt::green);
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        c->m_actUpdateAddOns->trigger();
        PK_TRY_WORK_VERIFY(!c->m_addOnRunning);
        QVERIFY2(CInfoDlgWin::askedBoxes().size() == 1
                     && CInfoDlgWin::askedBoxes().first().text.contains("Garden (added)"),
                 qPrintable(askedTexts().join('\n')));

        const QString folder = CTemplateMenu::templateFolder(c->m_settings);
        QVERIFY(writeFile(folder + "Garden.html", kMyGarden));
        serveGarden(server, "<html><body>%%POS0%% garden two, longer</body></html>", Qt::red);
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        g_renamesBeforeStall = renames + 1;
        duSetReplaceHook([](int replaceStep) {
            if (replaceStep == 0 && --g_renamesBeforeStall == 0)
                stallHere();
        });
        c->m_actUpdateAddOns->trigger();
        // The hook stops the update for good; an update that ends fails.
        QVERIFY(QTest::qWaitFor([c] { return !c->m_addOnRunning; }, pkWorkCeilingMs()));
        duSetReplaceHook(nullptr);
        QFAIL("the update was not stopped");
    }

    // The child's part of the test above: a start-up update against a
    // server of its own, stopped while the step's file arrives (its body
    // dripping slowly) or as it is renamed into place.
    void updateChild()
    {
        const QString step = qEnvironmentVariable("PK_ADDON_CHILD_STEP");
        const QString point = qEnvironmentVariable("PK_ADDON_CHILD_POINT");
        if (step.isEmpty())
            QSKIP("run by killedUpdateLeavesNothing in a child process");
        qputenv("XDG_DATA_HOME", qgetenv("PK_ADDON_CHILD_DATA"));
        CCannedServer server;
        std::unique_ptr<PK> window;
        QVERIFY(pkOpenAddOnWindow(window, server.base() + QLatin1Char('/')));
        CVuzerized *c = window->m_controller;
        const QString user = c->m_settings->userFolder + QStringLiteral("/OstrelPK");
        const scriptStruct installed = CParserBundleReader::readFolder(user);
        QVERIFY(!installed.sections.isEmpty());

        const bool bundle = step == QLatin1String("bundle");
        const bool slowBody = point == QLatin1String("body");
        // A bundle that replaces the installed one: newer, of its kind, its
        // start-up script declaring a source.
        QJsonObject spec;
        spec.insert(QStringLiteral("version"), QStringLiteral("99999.1"));
        spec.insert(QStringLiteral("kind"), installed.bundleKind);
        spec.insert(QStringLiteral("sections"),
                    QJsonArray{pkBundleSection(QStringLiteral("Init"), {QStringLiteral("PTools.setParserList(['T-EN']);")}),
                               pkBundleSection(QStringLiteral("T-EN"), {QStringLiteral("a"), QStringLiteral("b")})});
        CCannedServer::Answer slow;
        slow.type = "application/octet-stream";
        slow.body = QByteArray(400000, 's');
        slow.dripBytes = 200;
        slow.dripIntervalMs = 20;
        server.page(kPkParserIndex,
                    QStringLiteral("x[,]%1[,]%2[,]p.prb")
                        .arg(bundle ? QStringLiteral("99999.1") : installed.bundleVersion, installed.bundleKind)
                        .toUtf8(),
                    "text/plain");
        if (bundle && slowBody) {
            server.answer(QStringLiteral("/qvd/desk-parsers/1/p.prb"), slow);
        } else if (bundle) {
            const QByteArray bytes = pkParserBundleBytes(spec);
            QVERIFY(!bytes.isEmpty());
            server.page(QStringLiteral("/qvd/desk-parsers/1/p.prb"), bytes, "application/octet-stream");
        }
        server.page(kPkTemplateIndex, "Fresh.html[,]f.png", "text/plain");
        if (step == QLatin1String("page") && slowBody)
            server.answer(QStringLiteral("/qvd/layouts/Fresh.html"), slow);
        else
            server.page(QStringLiteral("/qvd/layouts/Fresh.html"), "<html><body>%%POS0%% fresh</body></html>");
        if (step == QLatin1String("picture") && slowBody)
            server.answer(QStringLiteral("/qvd/layouts/Fresh/f.png"), slow);
        else
            server.page(QStringLiteral("/qvd/layouts/Fresh/f.png"), CCannedServer::png(Qt::green), "image/png");

        // Once bytes of the step's file are on disk, or as the file is to be
        // renamed into place (the page's rename comes before the picture's),
        // the window's thread stops in the middle of the update and waits
        // to be killed.
        const QString templates = CTemplateMenu::templateFolder(c->m_settings);
        const QString folder = bundle ? user : step == QLatin1String("page") ? templates : templates + "Fresh";
        // The slow body comes in two thousand pieces, each sent from a turn
        // of this event loop, which looks for the file at every turn: the
        // look comes while the body arrives however slow the machine.
        QTimer watch;
        if (slowBody) {
            connect(&watch, &QTimer::timeout, [&folder]() {
                if (downloadUnderWay(folder))
                    stallHere();
            });
            watch.start(1);
        } else {
            g_renamesBeforeStall = step == QLatin1String("picture") ? 2 : 1;
            duSetReplaceHook([](int replaceStep) {
                if (replaceStep == 0 && --g_renamesBeforeStall == 0)
                    stallHere();
            });
        }
        c->onUpdateAddOns();
        // The hook or the watch stops the update for good; an update that
        // ends fails.
        QVERIFY(QTest::qWaitFor([c] { return !c->m_addOnRunning; }, pkWorkCeilingMs()));
        duSetReplaceHook(nullptr);
        QFAIL("the update was not stopped");
    }
};

PK_TEST_MAIN(TestAddOnStopped)
#include "tst_addonstopped.moc"
