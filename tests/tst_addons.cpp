// The add-on refresh against a server on 127.0.0.1: the parser index and
// bundle, the template index with its pages and pictures, forced updates,
// version order, damaged bodies, names that would leave the template folder,
// cancel and silence. Bundles come from the independent generator.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "addonrun.h"
#include "cannedserver.h"
#include "collectionfiles.h"
#include "dialogs/infodlgwin.h"
#include "hangguard.h"
#include "itempane/templatemenu.h"
#include "lookup/parserbundlereader.h"
#include "mainwindow/pk.h"
#include "mainwindow/vuzerized.h"
#include "online/addonindex.h"
#include "online/onlinelimits.h"
#include "parserbundles.h"
#include "peakmemory.h"
#include "platform/plainname.h"
#include "infoboxshot.h"
#include "seams/modaldriver.h"
#include "settings/appsettings.h"
#include "settings/serviceaddresses.h"
#include "testenv.h"
#include "widgets/progressdialog.h"

namespace {

QJsonObject bundleSpec(const QString &version, const QString &kind = QStringLiteral("books"))
{
    QJsonObject spec;
    spec.insert(QStringLiteral("version"), version);
    spec.insert(QStringLiteral("kind"), kind);
    // A bundle the look-ups can use: its start-up script declares its source.
    spec.insert(QStringLiteral("sections"),
                QJsonArray{QJsonArray{QStringLiteral("Init"),
                                      QJsonArray{QStringLiteral("PTools.setParserList(['Test-EN']);")}},
                           QJsonArray{QStringLiteral("Test-EN"),
                                      QJsonArray{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}}});
    return spec;
}

QByteArray bundleBytes(const QString &version, const QString &kind = QStringLiteral("books"))
{
    // The generator is a separate program: each bundle is made once.
    static QHash<QString, QByteArray> made;
    const QString name = version + QLatin1Char('/') + kind;
    if (made.contains(name))
        return made.value(name);
    const QByteArray bytes = pkParserBundleBytes(bundleSpec(version, kind));
    if (!bytes.isEmpty())
        made.insert(name, bytes);
    return bytes;
}

} // namespace

class TestAddOns : public QObject
{
    Q_OBJECT

    std::unique_ptr<PK> m_window;
    std::unique_ptr<CCannedServer> m_server;
    QList<double> m_progress;
    QTemporaryDir m_noProgramData;

    CVuzerized *c() const { return m_window->m_controller; }
    QString userFolder() const { return c()->m_settings->userFolder + QStringLiteral("/OstrelPK"); }
    QString templateFolder() const { return CTemplateMenu::templateFolder(c()->m_settings); }
    QString userBundle() const { return userFolder() + QStringLiteral("/parser.prb"); }

    // A window whose settings point the add-on server at the local server
    // (or at nothing); the start-up run is left to the test.
    void makeWindow(bool configured = true, bool shippedBundle = false)
    {
        // The start-up run of the constructor: let it end before the test's own.
        QVERIFY(pkOpenAddOnWindow(m_window, configured ? m_server->base() + QStringLiteral("/") : QString()));
        // Each case starts from an empty template folder (the first start
        // copies the shipped item-view template there).
        if (!shippedBundle)
            QDir(templateFolder()).removeRecursively();
        // Most cases compare the user's bundle with the server alone.
        if (!shippedBundle)
            c()->m_settings->templatesFolder = m_noProgramData.path() + QLatin1Char('/');
        m_server->requests.clear();
        m_progress.clear();
        connect(c(), &CVuzerized::addOnProgress, this, [this](double v) { m_progress << v; });
    }

    void serveParserIndex(const QString &version, const QString &kind = QStringLiteral("books"),
                          const QString &file = QStringLiteral("parser-new.prb"))
    {
        m_server->page(kPkParserIndex, QStringLiteral("x[,]%1[,]%2[,]%3[n]ignored[,]9[,]9[,]9")
                                         .arg(version, kind, file)
                                         .toLatin1(),
                       "text/plain");
    }

    void run(bool forced = false)
    {
        // "Update Add-ons" ends with its report: acknowledged.
        if (forced)
            CInfoDlgWin::addScriptedAnswer(CInfoDlgWin::sAnswer(0));
        if (forced)
            c()->onForcedUpdate();
        else
            c()->onUpdateAddOns();
        PK_TRY_WORK_VERIFY(!c()->m_addOnRunning);
    }

    // The texts of the message boxes shown so far.
    static QStringList shownTexts()
    {
        QStringList texts;
        for (const CInfoDlgWin::sAsked &asked : CInfoDlgWin::askedBoxes())
            texts << asked.text;
        return texts;
    }

    int count(const QString &path) const { return m_server->requests.count(path); }

    QString bundleVersion() const { return CParserBundleReader::readFolder(userFolder()).bundleVersion; }

private slots:
    void init()
    {
        pkStartAddOnCase();
        CInfoDlgWin::setScriptedAnswers({});
        m_server.reset(new CCannedServer);
    }

    void cleanup()
    {
        m_window.reset();
        m_server.reset();
        COnlineLimits::current() = COnlineLimits();
        pkEndAddOnCase();
    }

    // ---- the index files and the name and version rules ----

    void parserIndex_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << QByteArray("x[,]2.0[,]books[,]p.prb") << true << "2.0" << "p.prb";
        QTest::newRow("only the first line") << QByteArray("x[,]3[,]k[,]a.prb[n]y[,]4[,]k[,]b.prb") << true
                                             << "3" << "a.prb";
        QTest::newRow("NUL bytes dropped") << QByteArray("x[,]2\0.1[,]k[,]p.prb", 20) << true << "2.1"
                                           << "p.prb";
        QTest::newRow("three fields") << QByteArray("x[,]2.0[,]books") << false << "" << "";
        QTest::newRow("empty body") << QByteArray() << false << "" << "";
        QTest::newRow("an error page") << QByteArray("<html>Not found</html>") << false << "" << "";
    }

    void parserIndex()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, read);
        CAddOnIndex::sParserOffer offer;
        QCOMPARE(CAddOnIndex::readParserIndex(body, offer), read);
        QTEST(offer.version, "version");
        QTEST(offer.fileName, "file");
    }

    void templateIndex()
    {
        const QList<CAddOnIndex::sTemplateEntry> entries = CAddOnIndex::readTemplateIndex(
            "garden.html[,]a.png[|]b.jpg[,]unused[#]plain.html[#]");
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0).fileName, QStringLiteral("garden.html"));
        QCOMPARE(entries.at(0).pictures, (QStringList{"a.png", "b.jpg"}));
        QCOMPARE(CAddOnIndex::pageName(entries.at(0).fileName), QStringLiteral("garden"));
        QVERIFY(entries.at(1).pictures.isEmpty());
        QCOMPARE(entries.at(2).fileName, QString());
        QVERIFY(CAddOnIndex::readTemplateIndex(QByteArray()).isEmpty());
    }

    void versionOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("10 after 9") << "9" << "10" << -1;
        QTest::newRow("2015.10 after 2015.3") << "2015.3" << "2015.10" << -1;
        QTest::newRow("leading zeros are equal") << "2024.03.01" << "2024.3.1" << 0;
        QTest::newRow("longer is newer") << "1.2" << "1.2.1" << -1;
        QTest::newRow("letters as text") << "1.0b" << "1.0a" << 1;
        QTest::newRow("empty first") << "" << "1" << -1;
        QTest::newRow("same") << "7.1" << "7.1" << 0;
    }

    void versionOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(CAddOnIndex::compareVersions(a, b), order);
        QCOMPARE(CAddOnIndex::compareVersions(b, a), -order);
    }

    void plainNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("picture") << "a b.png" << true;
        QTest::newRow("up") << "../x" << false;
        QTest::newRow("up inside") << "a/img/../../x" << false;
        QTest::newRow("absolute") << "/etc/x" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("control") << QString("a\nb") << false;
    }

    void plainNames()
    {
        QFETCH(QString, name);
        QTEST(isPlainFileName(name), "plain");
    }

    // ---- runs through the main window ----

    void notConfiguredSendsNothing()
    {
        makeWindow(false);
        c()->onUpdateAddOns();
        // Without an address the run does not even start.
        QVERIFY(!c()->m_addOnRunning);
        QVERIFY(m_server->requests.isEmpty());
        // The menu command says what is missing, and sends nothing either.
        CInfoDlgWin::addScriptedAnswer(CInfoDlgWin::sAnswer(0));
        QVERIFY(c()->m_actUpdateAddOns->isEnabled());
        c()->m_actUpdateAddOns->trigger();
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QVERIFY(m_server->requests.isEmpty());
    }

    void startUpWithTheShippedBundle()
    {
        // The program's own bundle, as the first start copied it.
        const scriptStruct shipped =
            CParserBundleReader::readFolder(pkTestDataFolder() + QStringLiteral("templates/parsers"));
        QVERIFY(!shipped.sections.isEmpty());
        serveParserIndex(shipped.bundleVersion, shipped.bundleKind);
        m_server->page(kPkTemplateIndex, "garden.html[,]leaf.png[#]plain.html", "text/plain");
        m_server->page(QStringLiteral("/qvd/layouts/garden.html"), "<html>garden</html>");
        m_server->page(QStringLiteral("/qvd/layouts/garden/leaf.png"), CCannedServer::png(Qt::green));
        m_server->page(QStringLiteral("/qvd/layouts/plain.html"), "<html>plain</html>");
        makeWindow(true, true);

        // The start-up run of the constructor did it all.
        QCOMPARE(bundleVersion(), shipped.bundleVersion);
        QCOMPARE(readFile(templateFolder() + "garden.html"), QByteArray("<html>garden</html>"));
        QCOMPARE(readFile(templateFolder() + "garden/leaf.png"), CCannedServer::png(Qt::green));
        QVERIFY(QFile::exists(templateFolder() + "plain.html"));
        QVERIFY(!c()->m_progress->isVisible());

        // A second run finds everything in place: no bundle, no page, no window.
        run();
        QCOMPARE(count(kPkParserIndex), 1);
        QCOMPARE(count(kPkTemplateIndex), 1);
        QCOMPARE(m_server->requests.size(), 2);
        QVERIFY(m_progress.isEmpty());
    }

    void progressSteps_data()
    {
        QTest::addColumn<bool>("bundle");
        QTest::addColumn<QList<double>>("steps");
        QTest::newRow("after a bundle") << true << QList<double>{0, 50, 50, 61.5, 74, 86.5, 99, 99};
        QTest::newRow("templates only") << false << QList<double>{10, 23, 48, 73, 98, 99};
    }

    void progressSteps()
    {
        QFETCH(bool, bundle);
        makeWindow();
        QVERIFY(writeFile(userBundle(), bundleBytes("1.0")));
        serveParserIndex(bundle ? "2.0" : "1.0");
        m_server->page("/qvd/desk-parsers/1/parser-new.prb", bundleBytes("2.0"), "application/octet-stream");
        m_server->page(kPkTemplateIndex, "a.html[#]b.html[#]c.html[#]d.html", "text/plain");
        for (const char *page : {"a", "b", "c", "d"})
            m_server->page(QStringLiteral("/qvd/layouts/%1.html").arg(page), "<p>page</p>");
        run();
        QTEST(m_progress, "steps");
        QCOMPARE(bundleVersion(), bundle ? QStringLiteral("2.0") : QStringLiteral("1.0"));
        QCOMPARE(fileTree(templateFolder()).filter(".html").size(), 4);
        QVERIFY(!c()->m_progress->isVisible());
    }

    void forcedReplacesEverything()
    {
        makeWindow();
        QVERIFY(writeFile(userBundle(), bundleBytes("1.0")));
        QVERIFY(writeFile(templateFolder() + "old.html", "old"));
        serveParserIndex("1.0");
        m_server->page("/qvd/desk-parsers/1/parser-new.prb", bundleBytes("1.0"), "application/octet-stream");
        m_server->page(kPkTemplateIndex, "keep.html[,]p.png", "text/plain");
        m_server->page("/qvd/layouts/keep.html", "stale copy");
        m_server->page("/qvd/layouts/keep/p.png", CCannedServer::png(Qt::red));
        // An earlier run put the page there.
        run();
        QCOMPARE(readFile(templateFolder() + "keep.html"), QByteArray("stale copy"));
        m_server->page("/qvd/layouts/keep.html", "fresh copy");
        m_server->requests.clear();

        // Not forced: up to date, and keep.html is present, so nothing is fetched.
        run();
        QCOMPARE(m_server->requests.size(), 2);

        run(true);
        QCOMPARE(count("/qvd/desk-parsers/1/parser-new.prb"), 1);
        // The listed page is replaced; a page the index does not list stays.
        QCOMPARE(fileTree(templateFolder()),
                 (QStringList{CTemplateMenu::kWrittenNote, "keep.html", "keep/p.png", "old.html"}));
        QCOMPARE(readFile(templateFolder() + "keep.html"), QByteArray("fresh copy"));
    }

    void forcedWithABadIndexKeepsTemplates_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404") << 404 << QByteArray("<html>missing</html>");
        QTest::newRow("500 with a page") << 500 << QByteArray("keep.html");
        QTest::newRow("empty") << 200 << QByteArray();
    }

    void forcedWithABadIndexKeepsTemplates()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        makeWindow();
        QVERIFY(writeFile(userBundle(), bundleBytes("1.0")));
        QVERIFY(writeFile(templateFolder() + "mine.html", "mine"));
        serveParserIndex("1.0");
        m_server->page("/qvd/desk-parsers/1/parser-new.prb", bundleBytes("1.0"), "application/octet-stream");
        m_server->answer(kPkTemplateIndex, body, status);
        run(true);
        QCOMPARE(fileTree(templateFolder()), QStringList{"mine.html"});
    }

    void shippedBundleOrder_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("shipped");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("10 replaces 9") << "9" << "10" << true;
        QTest::newRow("2015.10 replaces 2015.3") << "2015.3" << "2015.10" << true;
        QTest::newRow("2024.3.1 is 2024.03.01") << "2024.03.01" << "2024.3.1" << false;
        QTest::newRow("older stays") << "5" << "4" << false;
    }

    void shippedBundleOrder()
    {
        QFETCH(QString, user);
        QFETCH(QString, shipped);
        QFETCH(bool, replaced);
        makeWindow();
        QTemporaryDir programData;
        QVERIFY(writeFile(programData.filePath("parsers/parser.prb"), bundleBytes(shipped)));
        c()->m_settings->templatesFolder = programData.path() + QLatin1Char('/');
        QVERIFY(writeFile(userBundle(), bundleBytes(user)));
        // The index offers nothing new, so only the shipped bundle can change it.
        serveParserIndex(QStringLiteral("offered"), QStringLiteral("books"), QStringLiteral("parser-new.prb"));
        m_server->page("/qvd/desk-parsers/1/parser-new.prb", "<html>busy</html>");
        m_server->page(kPkTemplateIndex, "", "text/plain");
        run();
        QCOMPARE(bundleVersion(), replaced ? shipped : user);
    }

    void damagedUserBundleIsReplaced()
    {
        makeWindow();
        QTemporaryDir programData;
        const QByteArray good = bundleBytes("3.1");
        QVERIFY(writeFile(programData.filePath("parsers/parser.prb"), good));
        c()->m_settings->templatesFolder = programData.path() + QLatin1Char('/');
        // The same version text, cut inside its sections.
        QVERIFY(writeFile(userBundle(), good.left(good.size() - 6)));
        QVERIFY(CParserBundleReader::readFolder(userFolder()).sections.isEmpty());
        serveParserIndex("3.1");
        m_server->page(kPkTemplateIndex, "", "text/plain");
        run();
        QCOMPARE(readFile(userBundle()), good);
        // The repaired bundle is the offered one: nothing was downloaded.
        QCOMPARE(count("/qvd/desk-parsers/1/parser-new.prb"), 0);
    }

    void badBundleBodiesKeepTheUsers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("an html page") << 200 << QByteArray("<html>Service unavailable</html>");
        QTest::newRow("404") << 404 << QByteArray("missing");
        QTest::newRow("a cut bundle") << 200 << QByteArray("cut");
        QTest::newRow("another format") << 200 << QByteArray("\x00\x70\x72\x73\x00\x00\x00\x03", 8);
    }

    void badBundleBodiesKeepTheUsers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        makeWindow();
        const QByteArray mine = bundleBytes("1.0");
        QVERIFY(writeFile(userBundle(), mine));
        serveParserIndex("2.0");
        m_server->answer("/qvd/desk-parsers/1/parser-new.prb", body, status);
        m_server->page(kPkTemplateIndex, "t.html", "text/plain");
        m_server->page("/qvd/layouts/t.html", "<p>t</p>");
        run();
        QCOMPARE(readFile(userBundle()), mine);
        // The run goes on with the templates.
        QVERIFY(QFile::exists(templateFolder() + "t.html"));
    }

    void shortParserIndexEndsCleanly()
    {
        makeWindow();
        m_server->page(kPkParserIndex, "x[,]2.0[,]books", "text/plain");
        run();
        QCOMPARE(m_server->requests, QStringList{kPkParserIndex});
        QVERIFY(!c()->m_progress->isVisible());
    }

    void errorPagesAndOutsideNamesWriteNothing()
    {
        makeWindow();
        QVERIFY(writeFile(userBundle(), bundleBytes("1.0")));
        serveParserIndex("1.0");
        m_server->page(kPkTemplateIndex,
                       "../evil.html[#]a/b.html[#]good.html[,]../x[|]a/img/../../x[|]/etc/x[|]ok.png[#]gone.html",
                       "text/plain");
        m_server->page("/qvd/layouts/good.html", "<p>good</p>");
        m_server->page("/qvd/layouts/good/ok.png", CCannedServer::png(Qt::blue));
        m_server->answer("/qvd/layouts/gone.html", "<html>Not Found</html>", 404);
        const QStringList before = fileTree(pkTestHome());
        run();
        QStringList added;
        for (const QString &file : fileTree(pkTestHome())) {
            // The run's record of the folders it made parts in is its own.
            if (!before.contains(file) && !file.contains(QLatin1String("/OstrelPK/parts/")))
                added << file;
        }
        const QString prefix = QDir(pkTestHome()).relativeFilePath(templateFolder()) + QLatin1Char('/');
        // With the note of what the program put there.
        QCOMPARE(added, (QStringList{prefix + CTemplateMenu::kWrittenNote, prefix + "good.html",
                                     prefix + "good/ok.png"}));
        // The bad names were never asked for.
        for (const QString &request : m_server->requests)
            QVERIFY2(!request.contains("..") && !request.contains("evil"), qPrintable(request));
    }

    void cancelStopsTheRun()
    {
        makeWindow();
        QVERIFY(writeFile(userBundle(), bundleBytes("1.0")));
        QVERIFY(writeFile(templateFolder() + "mine.html", "mine"));
        serveParserIndex("1.0");
        m_server->page(kPkTemplateIndex, "one.html[,]slow.png[#]two.html[#]three.html", "text/plain");
        m_server->page("/qvd/layouts/one.html", "<p>one</p>");
        CCannedServer::Answer stall;
        stall.stall = true;
        stall.body = QByteArray(1000, 'x');
        m_server->answer("/qvd/layouts/one/slow.png", stall);
        m_server->page("/qvd/layouts/two.html", "<p>two</p>");
        // Cancel while the picture hangs: the run waits inside the request,
        // so a timer looks for it rather than a nested wait.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [this, &poll]() {
            if (!m_server->requests.contains("/qvd/layouts/one/slow.png"))
                return;
            poll.stop();
            // The window's own Cancel button, the one it shows.
            for (QPushButton *button : c()->m_progress->findChildren<QPushButton *>()) {
                if (button->isVisible())
                    button->click();
            }
        });
        poll.start(20);
        run(true);
        QVERIFY(!c()->m_progress->isVisible());
        QCOMPARE(count("/qvd/layouts/two.html"), 0);
        QCOMPARE(count("/qvd/layouts/three.html"), 0);
        // The forced run was cut: the user's templates stay as they were.
        QCOMPARE(fileTree(templateFolder()), QStringList{"mine.html"});
    }

    void silenceEndsTheRun()
    {
        makeWindow();
        // A time-out against a server that sends nothing may be short.
        COnlineLimits::current().addOnIndex.idleMs = 400;
        QVERIFY(writeFile(userBundle(), bundleBytes("1.0")));
        serveParserIndex("1.0");
        CCannedServer::Answer stall;
        stall.stall = true;
        stall.body = QByteArray(1000, 'x');
        m_server->answer(kPkTemplateIndex, stall);
        run();
        QCOMPARE(m_server->requests, (QStringList{kPkParserIndex, kPkTemplateIndex}));
        QVERIFY(!c()->m_progress->isVisible());
        QVERIFY(!QFile::exists(templateFolder() + "slow.html"));

        // A slow index that keeps sending is not silence. Each gap is one
        // event of the server's that follows at once: the idle time is the
        // ceiling of such an event, so that no stalled turn of a busy
        // machine turns a gap into silence.
        COnlineLimits::current().addOnIndex.idleMs = kPkEventCeilingMs;
        CCannedServer::Answer drip;
        drip.body = "slow.html[#]" + QByteArray(12, ' ');
        drip.type = "text/plain";
        drip.dripBytes = 1;
        drip.dripIntervalMs = 100;
        m_server->answer(kPkTemplateIndex, drip);
        m_server->page("/qvd/layouts/slow.html", "<p>slow</p>");
        run();
        QVERIFY(!c()->m_addOnCancelled);
        QVERIFY(QFile::exists(templateFolder() + "slow.html"));
    }

    void templatePageTimeOut()
    {
        makeWindow();
        COnlineLimits::current().addOnFile.idleMs = 300;
        QVERIFY(writeFile(userBundle(), bundleBytes("1.0")));
        serveParserIndex("1.0");
        m_server->page(kPkTemplateIndex, "hang.html[#]next.html", "text/plain");
        CCannedServer::Answer stall;
        stall.stall = true;
        stall.body = QByteArray(1000, 'x');
        m_server->answer("/qvd/layouts/hang.html", stall);
        m_server->page("/qvd/layouts/next.html", "<p>next</p>");
        run();
        // The hanging page is skipped and the run goes on.
        QVERIFY(!QFile::exists(templateFolder() + "hang.html"));
        QVERIFY(QFile::exists(templateFolder() + "next.html"));
    }

    // A hostile index: page names whose picture folder would be the
    // template folder itself or the one above, pictures named after the
    // user's parser bundle or leading out, and a picture folder that is a
    // link elsewhere. Nothing outside the template folder changes, and the
    // parser bundle is never written by a template.
    void hostileIndexStaysInTheTemplateFolder_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::newRow("start-up") << false;
        QTest::newRow("forced") << true;
    }
    void hostileIndexStaysInTheTemplateFolder()
    {
        QFETCH(bool, forced);
        makeWindow();
        const QByteArray mine = bundleBytes("1.0");
        QVERIFY(writeFile(userBundle(), mine));
        QTemporaryDir outside;
        QVERIFY(writeFile(outside.filePath("keep.txt"), "keep"));
        serveParserIndex("1.0");
        m_server->page(kPkTemplateIndex,
                       "...html[,]parser.prb[|]x.png[#]..html[,]parser.prb[#]"
                       "ok.html[,]../parser.prb[|]..[|].[|]good.png[#]link.html[,]p.png",
                       "text/plain");
        const QByteArray hostile = "HOSTILE";
        for (const char *path : {"/qvd/layouts/...html", "/qvd/layouts/..html", "/qvd/layouts/ok.html",
                                 "/qvd/layouts/link.html", "/qvd/layouts/../parser.prb", "/qvd/layouts/parser.prb",
                                 "/qvd/layouts/ok/good.png", "/qvd/layouts/link/p.png", "/qvd/layouts/./parser.prb",
                                 "/qvd/layouts/../x.png"})
            m_server->page(QString::fromLatin1(path), hostile, "application/octet-stream");
        // The picture folder of "link" is a link to a folder elsewhere.
        QVERIFY(QDir().mkpath(templateFolder()));
        QVERIFY(QFile::link(outside.path(), templateFolder() + "link"));
        const QStringList before = fileTree(pkTestHome());
        const QStringList outsideBefore = fileTree(outside.path());
        run(forced);

        QCOMPARE(readFile(userBundle()), mine);
        QCOMPARE(fileTree(outside.path()), outsideBefore);
        QStringList added;
        for (const QString &file : fileTree(pkTestHome())) {
            // The run's record of the folders it made parts in is its own.
            if (!before.contains(file) && !file.contains(QLatin1String("/OstrelPK/parts/")))
                added << file;
        }
        const QString prefix = QDir(pkTestHome()).relativeFilePath(templateFolder()) + QLatin1Char('/');
        QStringList expected{prefix + CTemplateMenu::kWrittenNote, prefix + "ok.html", prefix + "ok/good.png"};
        expected.sort();
        added.sort();
        QCOMPARE(added, expected);
        // Names that would leave their folder were never asked for.
        for (const QString &request : m_server->requests)
            QVERIFY2(!request.contains("..") && !request.contains("parser.prb") && !request.contains("/./"),
                     qPrintable(request));
    }

    // A downloaded bundle takes the user's place only when it reads as a
    // bundle of the same kind and a newer version; the check happens before
    // the rename, so nothing else is ever under the bundle's name.
    void downloadedBundleRules_data()
    {
        QTest::addColumn<QByteArray>("offered");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("newer") << bundleBytes("2.0") << true;
        QTest::newRow("newer by number") << bundleBytes("1.10") << true;
        QTest::newRow("same version") << bundleBytes("1.9") << false;
        QTest::newRow("older") << bundleBytes("1.2") << false;
        QTest::newRow("another kind") << bundleBytes("2.0", QStringLiteral("stamps")) << false;
        QTest::newRow("not a bundle") << QByteArray("<html>not a bundle</html>") << false;
    }
    void downloadedBundleRules()
    {
        QFETCH(QByteArray, offered);
        QFETCH(bool, replaced);
        makeWindow();
        const QByteArray mine = bundleBytes("1.9");
        QVERIFY(writeFile(userBundle(), mine));
        // The index names another version, so the bundle is fetched.
        serveParserIndex("9.9");
        m_server->page("/qvd/desk-parsers/1/parser-new.prb", offered, "application/octet-stream");
        m_server->page(kPkTemplateIndex, "", "text/plain");
        run(true);
        QCOMPARE(count("/qvd/desk-parsers/1/parser-new.prb"), 1);
        QCOMPARE(readFile(userBundle()), replaced ? offered : mine);
        // No temporary file is left beside it.
        QCOMPARE(QDir(userFolder()).entryList(QStringList("*prb*"), QDir::Files | QDir::Hidden),
                 QStringList{"parser.prb"});
    }

    // "Update Add-ons" says what it did; the start-up run never speaks.
    void forcedRunReports_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QStringList>("phrases");
        QTest::newRow("updated") << "newer"
                                 << QStringList{"Updated:", "The parser bundle, version 2.0",
                                                "The item-view template fresh"};
        QTest::newRow("nothing newer") << "same" << QStringList{"Nothing newer was found"};
        QTest::newRow("not reached") << "closed" << QStringList{"The add-on server could not be reached."};
        QTest::newRow("index not understood") << "garbage"
                                              << QStringList{"The add-on server's reply was not understood."};
        QTest::newRow("index 404") << "404"
                                   << QStringList{"The add-on server's reply was not understood.", "404"};
    }
    void forcedRunReports()
    {
        QFETCH(QString, server);
        QFETCH(QStringList, phrases);
        makeWindow();
        QVERIFY(writeFile(userBundle(), bundleBytes("1.0")));
        serveParserIndex("1.0");
        m_server->page("/qvd/desk-parsers/1/parser-new.prb", bundleBytes("1.0"), "application/octet-stream");
        m_server->page(kPkTemplateIndex, "fresh.html", "text/plain");
        m_server->page("/qvd/layouts/fresh.html", "<p>fresh</p>");
        // The start-up run (which puts the page there) says nothing.
        run(false);
        QCOMPARE(shownTexts(), QStringList());
        if (server == "newer") {
            serveParserIndex("2.0");
            m_server->page("/qvd/desk-parsers/1/parser-new.prb", bundleBytes("2.0"), "application/octet-stream");
            m_server->page("/qvd/layouts/fresh.html", "<p>fresher</p>");
        }
        if (server == "garbage")
            m_server->page(kPkParserIndex, "<html>holiday</html>", "text/html");
        if (server == "404")
            m_server->answer(kPkParserIndex, "<html>gone</html>", 404);
        if (server == "closed") {
            const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(CCannedServer::closedPort());
            CServiceAddresses::setAddress(c()->m_settings, QLatin1String(CServiceAddresses::kAddOnServer), address);
        }
        // Not even when it fails.
        if (server != "newer" && server != "same") {
            run(false);
            QCOMPARE(shownTexts(), QStringList());
        }
        run(true);
        const QStringList texts = shownTexts();
        QCOMPARE(texts.size(), 1);
        for (const QString &phrase : phrases)
            QVERIFY2(texts.first().contains(phrase), qPrintable(texts.first()));
        QCOMPARE(CInfoDlgWin::askedBoxes().first().title, QStringLiteral("Update Add-ons"));
    }

    // The report as the user sees it: the real box, its lines drawn.
    void forcedRunReportIsShown()
    {
        makeWindow();
        QVERIFY(writeFile(userBundle(), bundleBytes("1.0")));
        serveParserIndex("2.0");
        m_server->page("/qvd/desk-parsers/1/parser-new.prb", bundleBytes("2.0"), "application/octet-stream");
        m_server->page(kPkTemplateIndex, "garden.html[#]gone.html", "text/plain");
        m_server->page("/qvd/layouts/garden.html", "<p>garden</p>");
        CInfoDlgWin::clearScript();
        CModalDriver driver;
        sInfoBoxShot box;
        // The box ends the run: long work.
        pkShootNextInfoBox(driver, &box, "Update Add-ons", "addons-report.png", pkWorkCeilingMs());
        c()->onForcedUpdate();
        PK_TRY_WORK_VERIFY(!c()->m_addOnRunning);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(box.drawn);
        const QString &shown = box.text;
        QVERIFY2(shown.contains("The parser bundle, version 2.0") && shown.contains("The item-view template garden")
                     && shown.contains("Some item-view templates could not be downloaded."),
                 qPrintable(shown));
    }

    // Servers that never finish: a drip of one byte a second and an endless
    // fast body, for the index and for a template page. Each request ends
    // within its limits, the run ends, and the memory stays low.
    void requestsThatNeverEnd_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("endless");
        QTest::newRow("parser index drips") << kPkParserIndex << false;
        QTest::newRow("parser index endless") << kPkParserIndex << true;
        QTest::newRow("template index drips") << kPkTemplateIndex << false;
        QTest::newRow("template page endless") << "/qvd/layouts/big.html" << true;
        QTest::newRow("template page drips") << "/qvd/layouts/big.html" << false;
    }
    void requestsThatNeverEnd()
    {
        QFETCH(QString, path);
        QFETCH(bool, endless);
        makeWindow();
        COnlineLimits &limits = COnlineLimits::current();
        limits.addOnIndex.deadlineMs = 3000;
        limits.addOnFile.deadlineMs = 3000;
        // Far above what the memory may grow by: the page goes to its file.
        limits.addOnFile.maxBytes = qint64(160) * 1024 * 1024;
        QVERIFY(writeFile(userBundle(), bundleBytes("1.0")));
        serveParserIndex("1.0");
        m_server->page(kPkTemplateIndex, "big.html[#]small.html", "text/plain");
        m_server->page("/qvd/layouts/small.html", "<p>small</p>");
        CCannedServer::Answer never;
        never.type = "text/plain";
        never.body = QByteArray(4000, 'x');
        never.endless = endless;
        if (!endless) {
            never.dripBytes = 1;
            never.dripIntervalMs = 1000;
        }
        m_server->answer(path, never);
        CPeakMemory memory;
        {
            CHangGuard guard(QStringLiteral("an add-on run against a server that never ends its answer"));
            run(true);
        }
        QVERIFY2(memory.growthMB() < 100.0, qPrintable(QString::number(memory.growthMB())));
        QVERIFY(!c()->m_progress->isVisible());
        QVERIFY(!QFile::exists(templateFolder() + "big.html"));
        // A page that never ends does not stop the others.
        if (path.endsWith("big.html"))
            QVERIFY(QFile::exists(templateFolder() + "small.html"));
        QCOMPARE(shownTexts().size(), 1);
    }
};

PK_TEST_MAIN(TestAddOns)
#include "tst_addons.moc"
