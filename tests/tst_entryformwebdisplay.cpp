// The browser of the entry form's "Web search" page against hostile pages,
// through the real Add Item form of a main window with the shipped sample
// collection open. Each page is opened by a second copy of this test
// program (a crash or a held window must not take the test with it): it
// types the address, clicks "Open URL", watches its own event loop while
// the page loads and for a while after, then clicks Cancel and says what
// happened. The test fails when that copy crashes, stays silent for long
// (its window's thread is held) or cannot close the form. Picking pictures
// from an opened page and capturing it work through real clicks, on plain,
// linked, lazily loaded and SVG pictures, in every kind of box a result
// grid puts them in, with their clear parts as the page shows them and no
// selection in them; what the form says about a page (also that only its
// scripts would show its pictures, or that it has scripts) stands above
// the browser, where the user reads it, and the address box shows where a
// followed link led.
//
// A page's script dialogs crashed the program only on a real X display
// (Xvfb); test.sh runs this program there with PK_XVFB_DISPLAY_TEST=1:
//     PK_XVFB_DISPLAY_TEST=1 xvfb-run -a ./bin/tst_entryformwebdisplay
// Under ctest it runs headless, where held and flooded windows show too.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGraphicsView>
#include <QLabel>
#include <QWebHitTestResult>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

#include <cstdio>
#include <functional>
#include <memory>

#include "collection/datafile.h"
#include "collection/storage.h"
#include "dialogs/infodlgwin.h"
#include "entryform/entrydlg.h"
#include "entryform/entrydlgwin.h"
#include "entryform/websearchnetwork.h"
#include "entryform/websearchpage.h"
#include "entryform/websearchpicture.h"
#include "entryform/wview.h"
#include "lookup/lookuppage.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "mainwindow/vuzerized.h"
#include "pictures/imagemanager.h"
#include "seams/modaldriver.h"
#include "browserpages.h"
#include "picturecells.h"
#include "cannedserver.h"
#include "screenshot.h"
#include "shippedsample.h"
#include "testenv.h"

namespace {

// What the second copy is asked to do (environment variables).
const char kChildUrl[] = "PK_TEST_WEB_CHILD_URL";          // open this address in the form
const char kChildCancelMs[] = "PK_TEST_WEB_CHILD_CANCEL";  // Cancel this long after "Open URL" at the latest
const char kChildClick[] = "PK_TEST_WEB_CHILD_CLICK";       // click this point of the loaded page ("x,y")
const char kChildScriptPage[] = "PK_TEST_WEB_CHILD_SCRIPT"; // a scripted page's alert beside the form

bool displayWanted()
{
    return qgetenv("PK_XVFB_DISPLAY_TEST") == "1" && !qEnvironmentVariableIsEmpty("DISPLAY");
}

void say(const QByteArray &line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

// The form's "Web search" page shown.
bool showWebPage(CEntryDlg *form)
{
    for (int row = 0; row < form->m_pageList->count(); ++row) {
        if (form->m_pageList->item(row)->text() == QLatin1String("Web search")) {
            form->m_pageList->setCurrentRow(row);
            return true;
        }
    }
    return false;
}

// A point of the page (page coordinates) as a point of the graphics view's viewport.
QPoint viewportPoint(CEntryDlg *form, QPointF pagePoint)
{
    return form->m_webGraphicsView->mapFromScene(form->m_webView->mapToScene(pagePoint));
}

// The picture the browser shows at a point of the page (null: none).
QImage pictureAt(CEntryDlg *form, QPointF pagePoint)
{
    return form->m_webView->page()->mainFrame()->hitTestContent(pagePoint.toPoint()).pixmap().toImage();
}

// What the mouse sends for a double-click at a point of the page: press,
// release, press, double-click, release.
void doubleClickAt(CEntryDlg *form, QPointF pagePoint)
{
    QWidget *viewport = form->m_webGraphicsView->viewport();
    const QPoint at = viewportPoint(form, pagePoint);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
}

// The address typed into the form and "Open URL" clicked; true once it loaded.
bool openInBrowser(CEntryDlg *form, const QString &url)
{
    QSignalSpy loaded(form->m_webView, &QGraphicsWebView::loadFinished);
    QLineEdit *address = qobject_cast<QLineEdit *>(form->m_webEdits.value(1));
    address->clear();
    QTest::keyClicks(address, url);
    QTest::mouseClick(form->m_openUrlButton, Qt::LeftButton);
    while (loaded.wait(pkWorkCeilingMs())) {
        if (form->m_webView->url() == QUrl(url))
            return true;
    }
    return false;
}

// A screenshot of the form, with what it says about the page checked to
// stand above the browser, inside the form and readable; empty when it does.
// (What it says may also be what the last take did.)
QString shotOfNotice(CEntryDlg *form, const QString &name)
{
    const QImage shot = pkSaveShot(form, name);
    QLabel *notice = form->m_webNotice;
    if (!notice->isVisible() || notice->text().isEmpty())
        return QStringLiteral("no sentence shown");
    const QRect area(notice->mapTo(form, QPoint(0, 0)), notice->size());
    const QRect browser(form->m_webGraphicsView->mapTo(form, QPoint(0, 0)), form->m_webGraphicsView->size());
    // From the line kept above the page; more lines lie over its top.
    if (!form->rect().contains(area) || area.top() >= browser.top() || area.bottom() < browser.top() - 1
        || area.width() != browser.width())
        return QStringLiteral("sentence misplaced");
    if (!pkHasInk(shot, area) || pkContrast(shot, area) < 4.5)
        return QStringLiteral("sentence not readable");
    return QString();
}

// Whether the browser stays on path: no click on a link waits to be
// followed, and no load started since started began to listen.
bool pageStays(CEntryDlg *form, CWebSearchPage *page, const QSignalSpy &started, const QString &path)
{
    QCoreApplication::processEvents();
    return !page->m_linkTimer->isActive() && started.isEmpty() && form->m_webView->url().path() == path;
}

// A main window with the shipped sample open, its timers held; null when it failed.
std::unique_ptr<PK> openSample(const QString &folder)
{
    std::unique_ptr<PK> window(new PK);
    CVuzerized *c = window->m_controller;
    if (c->m_startupTimer)
        c->m_startupTimer->stop();
    c->m_statusWidget->m_timer->stop();
    window->show();
    if (pkOpenShippedSample(c, folder).isEmpty() || !c->m_entryForm)
        window.reset();
    return window;
}

// The Add Item form of a main window with the shipped sample open, on its
// "Web search" page: steps run there from the form's event loop, as the
// user's clicks would, then Cancel closes it. The window stays, for the
// test to look at what was stored (null: the sample did not open); what
// went wrong on the way is added to errors.
std::unique_ptr<PK> runInForm(const QString &folder, const std::function<void(CEntryDlg *, CWebSearchPage *)> &steps,
                              QStringList &errors)
{
    std::unique_ptr<PK> window = openSample(folder);
    if (!window)
        return window;
    CVuzerized *c = window->m_controller;
    CEntryDlg *form = c->m_entryForm->m_dlg;
    CModalDriver driver;
    driver.act([&](QWidget *) {
        CWebSearchPage *page = qobject_cast<CWebSearchPage *>(form->m_webView->page());
        if (showWebPage(form) && form->m_mainPictures && page)
            steps(form, page);
        else
            errors << QStringLiteral("no web search page with a picture list");
        QTest::mouseClick(form->m_cancelButton, Qt::LeftButton);
    });
    driver.start(kPkEventCeilingMs);
    c->OnAddItemNoWeb();
    errors << driver.errors();
    if (!driver.done())
        errors << QStringLiteral("the form was not driven");
    return window;
}

// The longest wait of the event loop while watching, measured by a timer
// that fires every 50 ms (a measure for the log, no verdict); every 250 ms
// it also says "tick", so that the test sees the window's thread run.
class CLoopWatch
{
public:
    CLoopWatch()
    {
        m_clock.start();
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            const qint64 now = m_clock.elapsed();
            if (m_watching && m_last >= 0)
                m_longest = qMax(m_longest, now - m_last);
            m_last = now;
            if (++m_beats % 5 == 0)
                say("tick");
        });
        m_timer.start();
    }
    void watch(bool on)
    {
        m_watching = on;
        m_last = m_clock.elapsed();
    }
    qint64 longest() const { return m_longest; }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = -1;
    qint64 m_longest = 0;
    int m_beats = 0;
    bool m_watching = false;
};

// The second copy, form mode: Add Item on the shipped sample, "Open URL" on
// the address, watch, Cancel. Says "opened", "loaded <0|1>" (each load of
// the browser), "gap <longest wait in ms>", "bytes <what the page brought>",
// "closed <form still visible 0|1>" and "result <form result>".
int runFormChild(const QString &url)
{
    CInfoDlgWin::setScriptedAnswers({});
    QTemporaryDir dir;
    std::unique_ptr<PK> window = openSample(dir.path());
    if (!window) {
        say("cannot open");
        return 3;
    }
    CVuzerized *c = window->m_controller;
    CEntryDlg *form = c->m_entryForm->m_dlg;
    const int cancelMs = qEnvironmentVariableIsSet(kChildCancelMs) ? qEnvironmentVariableIntValue(kChildCancelMs)
                                                                   : pkWorkCeilingMs();
    const QStringList click = qEnvironmentVariable(kChildClick).split(QLatin1Char(','), Qt::SkipEmptyParts);
    CLoopWatch loop;
    bool loaded = false;
    CModalDriver driver;
    driver.act([&](QWidget *) {
        if (!showWebPage(form)) {
            say("no web page");
            form->m_cancelButton->click();
            return;
        }
        QLineEdit *address = qobject_cast<QLineEdit *>(form->m_webEdits.value(1));
        address->clear();
        QTest::keyClicks(address, url);
        const QString path = QUrl(url).path();
        QObject::connect(form->m_webView, &QGraphicsWebView::loadFinished, form, [&, path](bool ok) {
            // Not the empty page the fill put there.
            if (form->m_webView->url().path() != path)
                return;
            say("loaded " + QByteArray::number(ok));
            say("title " + form->m_webView->title().toUtf8());
            if (loaded)
                return;
            loaded = true;
            if (click.size() == 2) {
                const QPointF at(click.at(0).toInt(), click.at(1).toInt());
                // Posted: the click comes in the turn after the load.
                QTimer::singleShot(0, form, [form, at]() {
                    QTest::mouseClick(form->m_webGraphicsView->viewport(), Qt::LeftButton, Qt::NoModifier,
                                      viewportPoint(form, at));
                    say("clicked");
                });
            }
            // Long enough for what the page does a moment after its load.
            // No verdict of a sound program rests on it: the page's own
            // scripts never run, so nothing comes after the load but this.
            QTimer::singleShot(2000, form, [form]() { QTest::mouseClick(form->m_cancelButton, Qt::LeftButton); });
        });
        loop.watch(true);
        QTest::mouseClick(form->m_openUrlButton, Qt::LeftButton);
        say("opened");
        // A page that does not finish loading: Cancel works all the same
        // (by default only for a page that never loads: the work ceiling).
        QTimer::singleShot(cancelMs, form, [form]() { QTest::mouseClick(form->m_cancelButton, Qt::LeftButton); });
    });
    driver.start(kPkEventCeilingMs);
    c->OnAddItemNoWeb();
    loop.watch(false);
    const CWebSearchPage *page = qobject_cast<CWebSearchPage *>(form->m_webView->page());
    say("gap " + QByteArray::number(loop.longest()));
    say("bytes " + QByteArray::number(page ? page->network()->bytesTaken() : -1));
    say("closed " + QByteArray::number(c->m_entryForm->isVisible()));
    say("result " + QByteArray::number(form->m_result));
    return 0;
}

// The second copy, script mode: with the entry form built (as it is while a
// collection is open), a page of the program whose scripts run shows an
// alert, answered by nobody. Says "alerted" when the page has loaded.
int runScriptChild(const QString &url)
{
    QTemporaryDir dir;
    std::unique_ptr<PK> window = openSample(dir.path());
    if (!window) {
        say("cannot open");
        return 3;
    }
    CLookupPage page;
    page.settings()->setAttribute(QWebSettings::JavascriptEnabled, true);
    QSignalSpy loaded(&page, &QWebPage::loadFinished);
    page.mainFrame()->load(QUrl(url));
    if (!loaded.wait(pkWorkCeilingMs()))
        return 4;
    say("alerted");
    return 0;
}

// One run of the second copy.
struct sChildRun
{
    QList<QByteArray> lines;
    bool held = false; // silent for over kSilenceMs: killed
    bool late = false; // not ended within the ceiling: killed
    bool crashed = false;
    int exitCode = -1;
    QByteArray errors;

    QByteArray value(const QByteArray &key) const
    {
        for (const QByteArray &line : lines) {
            if (line.startsWith(key + ' '))
                return line.mid(key.size() + 1);
        }
        return QByteArray("none");
    }
    bool has(const QByteArray &line) const { return lines.contains(line); }
    QByteArray summary() const
    {
        QList<QByteArray> told;
        for (const QByteArray &line : lines) {
            if (line != "tick")
                told << line;
        }
        return "said: " + told.join(" | ") + (held ? " (held, killed)" : "") + (late ? " (not ended, killed)" : "") + (crashed ? " (crashed)" : "")
               + " exit " + QByteArray::number(exitCode) + "\n" + errors.right(3000);
    }
};

// The second copy is killed when its window's thread says nothing for this
// long (held for good), and when it has not ended after a few times that.
constexpr int kSilenceMs = kPkEventCeilingMs;

sChildRun runChild(const QProcessEnvironment &extra)
{
    sChildRun run;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));
    child.setProcessEnvironment(env);
    QEventLoop loop;
    QTimer silence;
    silence.setSingleShot(true);
    QObject::connect(&silence, &QTimer::timeout, &loop, [&]() {
        run.held = true;
        child.kill();
    });
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &loop, [&]() {
        silence.start(kSilenceMs);
        while (child.canReadLine())
            run.lines << child.readLine().trimmed();
    });
    QObject::connect(&child, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     [&]() { loop.quit(); });
    QTimer ceiling;
    ceiling.setSingleShot(true);
    QObject::connect(&ceiling, &QTimer::timeout, &loop, [&]() {
        run.late = true;
        child.kill();
    });
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    if (!child.waitForStarted(kPkEventCeilingMs))
        return run;
    // Opening the collection before the first word is long work, and so is
    // the whole run; the window's ticks each follow at once.
    silence.start(pkWorkCeilingMs());
    ceiling.start(pkWorkCeilingMs());
    loop.exec();
    while (child.canReadLine())
        run.lines << child.readLine().trimmed();
    run.crashed = !run.held && !run.late && child.exitStatus() == QProcess::CrashExit;
    run.exitCode = child.exitCode();
    run.errors = child.readAllStandardError();
    return run;
}

sChildRun openInForm(const QString &url, int cancelMs = -1, QPoint click = QPoint(-1, -1))
{
    QProcessEnvironment env;
    env.insert(QString::fromLatin1(kChildUrl), url);
    if (cancelMs >= 0)
        env.insert(QString::fromLatin1(kChildCancelMs), QString::number(cancelMs));
    if (click.x() >= 0)
        env.insert(QString::fromLatin1(kChildClick), QStringLiteral("%1,%2").arg(click.x()).arg(click.y()));
    return runChild(env);
}

// The run ended well: alive, never held for good, the form closed by Cancel.
// (How long the window waited at most is in the summary: a measure, no
// verdict.)
#define VERIFY_FORM_RUN(run)                                                                  \
    do {                                                                                      \
        const QByteArray told = (run).summary();                                              \
        QVERIFY2(!(run).crashed, told.constData());                                           \
        QVERIFY2(!(run).held && !(run).late, told.constData());                               \
        QVERIFY2((run).exitCode == 0, told.constData());                                      \
        QVERIFY2((run).value("closed") == "0", told.constData());                             \
        QVERIFY2((run).value("result") == "-1", told.constData());                            \
    } while (false)

} // namespace

class TestEntryFormWebDisplay : public QObject
{
    Q_OBJECT
    std::unique_ptr<CCannedServer> m_server;

private slots:
    void initTestCase()
    {
        if (displayWanted() && QGuiApplication::platformName() != QLatin1String("xcb"))
            QFAIL("the X display was asked for but is not in use");
    }
    void init()
    {
        m_server.reset(new CCannedServer);
        CInfoDlgWin::setScriptedAnswers({});
    }
    void cleanup()
    {
        m_server.reset();
        CInfoDlgWin::clearScript();
    }

    // Pages whose scripts crashed the program, held its window for good or
    // flood it: the program lives, no script of the page runs (so none holds
    // the window's thread), no window the page asks for is fetched, and
    // Cancel closes the form.
    void scriptedPage_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::newRow("alert") << QByteArray("alert('one')");
        QTest::newRow("confirm") << QByteArray("confirm('one')");
        QTest::newRow("prompt") << QByteArray("prompt('one', 'x')");
        QTest::newRow("alert after a delay") << QByteArray("setTimeout(function() { alert('late'); }, 200)");
        QTest::newRow("endless loop") << QByteArray("while (true) {}");
        QTest::newRow("endless loop after a delay")
            << QByteArray("setTimeout(function() { while (true) {} }, 200)");
        QTest::newRow("window.open flood") << QByteArray("for (var i = 0; i < 500; ++i) window.open('/w' + i);");
        QTest::newRow("print") << QByteArray("print(); print();");
    }
    void scriptedPage()
    {
        QFETCH(QByteArray, script);
        // Had a script of the page run, its title would read "Scripted": a
        // script that does not run holds nothing.
        m_server->page(QStringLiteral("/page.html"),
                       "<html><head><title>Page</title></head><body><p>Page</p>"
                       "<script>document.title = 'Scripted';</script><script>" + script + "</script></body></html>");
        const sChildRun run = openInForm(m_server->base() + QStringLiteral("/page.html"));
        VERIFY_FORM_RUN(run);
        QVERIFY2(run.value("loaded") == "1", run.summary().constData());
        QVERIFY2(run.value("title") == "Page", run.summary().constData());
        for (const QString &request : m_server->requests)
            QVERIFY2(!request.startsWith(QLatin1String("/w")), qPrintable(request));
    }

    // What a page can do without scripts is bounded: a refresh loop stops
    // after a few rounds, an endless page is cut off, and Cancel closes the
    // form while a page still loads.
    void refreshLoopStops()
    {
        m_server->page(QStringLiteral("/again.html"),
                       "<html><head><meta http-equiv=\"refresh\" content=\"0; url=/again.html?more\"></head>"
                       "<body>again</body></html>");
        const sChildRun run = openInForm(m_server->base() + QStringLiteral("/again.html"));
        VERIFY_FORM_RUN(run);
        QVERIFY2(m_server->requests.size() >= 2, qPrintable(m_server->requests.join(' ')));
        QVERIFY2(m_server->requests.size() <= 25, qPrintable(QString::number(m_server->requests.size())));
    }
    void endlessPageIsCutOff_data()
    {
        QTest::addColumn<QByteArray>("piece");
        QTest::newRow("text") << QByteArray("<p>more and more</p>\n");
        QTest::newRow("pictures") << QByteArray("<p><img src=\"/pic.png\" width=\"20\" height=\"20\"></p>\n");
    }
    void endlessPageIsCutOff()
    {
        QFETCH(QByteArray, piece);
        m_server->page(QStringLiteral("/pic.png"), CCannedServer::png(QColor(10, 200, 30), QSize(20, 20)), "image/png");
        CCannedServer::Answer endless;
        endless.endless = true;
        endless.body = piece.repeated(2000);
        m_server->answer(QStringLiteral("/endless.html"), endless);
        const sChildRun run = openInForm(m_server->base() + QStringLiteral("/endless.html"));
        VERIFY_FORM_RUN(run);
        QVERIFY2(run.value("loaded") != "none", run.summary().constData());
        // What the page brought stops at the limit of one page (and what
        // was on its way when it was cut off).
        const qint64 bytes = run.value("bytes").toLongLong();
        QVERIFY2(bytes > 0 && bytes < CWebSearchNetwork().maxDocumentBytes + 1024 * 1024, run.summary().constData());
        qInfo("longest wait of the window: %s ms", run.value("gap").constData());
    }
    // A result page of several megabytes opens whole, and the form answers.
    void largePageOpens()
    {
        m_server->page(QStringLiteral("/pic.png"), CCannedServer::png(QColor(10, 200, 30), QSize(200, 100)), "image/png");
        m_server->page(QStringLiteral("/large.html"), pkLargeResultPage(6 * 1024 * 1024));
        const sChildRun run = openInForm(m_server->base() + QStringLiteral("/large.html"));
        VERIFY_FORM_RUN(run);
        QVERIFY2(run.value("loaded") == "1", run.summary().constData());
        QVERIFY2(run.value("bytes").toLongLong() >= 6 * 1024 * 1024, run.summary().constData());
        QVERIFY2(m_server->requests.contains(QStringLiteral("/pic.png")), run.summary().constData());
        qInfo("longest wait of the window: %s ms", run.value("gap").constData());
    }
    void cancelWhileLoading()
    {
        CCannedServer::Answer never;
        never.held = true;
        m_server->answer(QStringLiteral("/never.html"), never);
        const sChildRun run = openInForm(m_server->base() + QStringLiteral("/never.html"), 1000);
        VERIFY_FORM_RUN(run);
        QCOMPARE(m_server->requests, QStringList{QStringLiteral("/never.html")});
    }

    // A click on a file field opens no chooser over the form: the page
    // gets no file, and Cancel closes the form.
    void fileFieldOpensNoChooser()
    {
        m_server->page(QStringLiteral("/upload.html"),
                       "<html><body style=\"margin:0\"><form><input type=\"file\" name=\"f\" "
                       "style=\"position:absolute;left:0;top:0;width:400px;height:120px\"></form></body></html>");
        const sChildRun run = openInForm(m_server->base() + QStringLiteral("/upload.html"), -1, QPoint(100, 60));
        VERIFY_FORM_RUN(run);
        QVERIFY2(run.has("clicked"), run.summary().constData());
    }

    // The engine crashed when a page of the program showed a dialog while
    // another page of the process (the form's off-screen search page) had
    // no main frame yet.
    void scriptDialogBesideTheForm()
    {
        m_server->page(QStringLiteral("/alert.html"), "<html><body><script>alert('one')</script></body></html>");
        QProcessEnvironment env;
        env.insert(QString::fromLatin1(kChildScriptPage), m_server->base() + QStringLiteral("/alert.html"));
        const sChildRun run = runChild(env);
        QVERIFY2(!run.crashed && !run.held && run.exitCode == 0, run.summary().constData());
        QVERIFY2(run.has("alerted"), run.summary().constData());
    }

    // On a page opened with "Open URL": a double-click and a right-click on
    // a picture add it to the item's pictures, the capture button adds the
    // visible page; Ok saves the item with the three.
    void picturesFromAnOpenedPage()
    {
        m_server->page(QStringLiteral("/pic.png"), CCannedServer::png(QColor(10, 200, 30), QSize(300, 200)),
                       "image/png");
        m_server->page(QStringLiteral("/pictures.html"),
                       "<html><body style=\"margin:0;background:#fff\"><img src=\"/pic.png\" "
                       "style=\"position:absolute;left:0;top:0\"><p style=\"margin-top:260px\">text</p>"
                       "</body></html>");
        QTemporaryDir dir;
        std::unique_ptr<PK> window = openSample(dir.path());
        QVERIFY(window);
        CVuzerized *c = window->m_controller;
        CEntryDlg *form = c->m_entryForm->m_dlg;
        const int items = c->m_dataFile->doc.items.size();
        // What the form shows once the page is there: picks, capture, a
        // screenshot, then Ok. It runs from the window's event loop, after
        // the page's load, as the user's clicks would.
        int before = -1;
        QList<idNameImg> added;
        QImage shot;
        QPoint inShot;
        auto pick = [&]() {
            CImageManager *pictures = form->m_mainPictures;
            before = pictures->pictureRefs.size();
            QWidget *viewport = form->m_webGraphicsView->viewport();
            QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, viewportPoint(form, QPointF(150, 100)));
            QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, viewportPoint(form, QPointF(100, 50)));
            // Text adds nothing.
            QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, viewportPoint(form, QPointF(20, 270)));
            QTest::mouseClick(form->m_captureButton, Qt::LeftButton);
            added = pictures->pictureRefs.mid(before);
            shot = pkSaveShot(form, QStringLiteral("entryform-web-opened-page.png"));
            inShot = form->m_webGraphicsView->mapTo(form, viewportPoint(form, QPointF(150, 100)));
            QTest::mouseClick(form->m_okButton, Qt::LeftButton);
        };
        CModalDriver driver;
        driver.act([&](QWidget *) {
            if (!showWebPage(form) || !form->m_mainPictures) {
                form->m_cancelButton->click();
                return;
            }
            QLineEdit *address = qobject_cast<QLineEdit *>(form->m_webEdits.value(1));
            address->clear();
            QTest::keyClicks(address, m_server->base() + QStringLiteral("/pictures.html"));
            QObject::connect(form->m_webView, &QGraphicsWebView::loadFinished, form, [&](bool ok) {
                // Posted: the picking comes in the turn after the load.
                if (ok && form->m_webView->url().path() == QLatin1String("/pictures.html"))
                    QTimer::singleShot(0, form, pick);
            });
            QTest::mouseClick(form->m_openUrlButton, Qt::LeftButton);
            // Only a page that never loads ends the run so (at the work
            // ceiling): the load decides, not the clock.
            QTimer::singleShot(pkWorkCeilingMs(), form, [form]() { form->m_cancelButton->click(); });
        });
        driver.start(kPkEventCeilingMs);
        c->OnAddItemNoWeb();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(driver.done());

        // The double-click and the right-click took the picture, the capture
        // button the page with it; the text added nothing.
        QCOMPARE(added.size(), 3);
        const QImage picked = c->m_storage->getImage(added.at(0).id);
        QCOMPARE(picked.size(), QSize(300, 200));
        QCOMPARE(QColor(picked.pixel(150, 100)).green(), 200);
        QCOMPARE(c->m_storage->getImage(added.at(1).id).size(), QSize(300, 200));
        const QImage page = c->m_storage->getImage(added.at(2).id);
        QCOMPARE(page.size(), form->m_webView->page()->viewportSize());
        QCOMPARE(QColor(page.pixel(10, 10)).green(), 200);
        // The browser showed the picture.
        QCOMPARE(QColor(shot.pixel(inShot)).green(), 200);
        // Ok saved the new item with them.
        QCOMPARE(c->m_dataFile->doc.items.size(), items + 1);
        const QList<idNameImg> kept = c->m_dataFile->doc.items.last()->values.at(2).imageList()->images.mid(before);
        QCOMPARE(kept.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(kept.at(i).id, added.at(i).id);
        // No page script ran there either.
        QVERIFY(!form->m_webView->page()->settings()->testAttribute(QWebSettings::JavascriptEnabled));
    }

    // In the Add Item form: a result grid's pictures that wait for its
    // scripts show and are added by a double-click and a right-click, the
    // form says which picture only a script could show; a double-click on
    // a linked picture adds it and stays, a click follows the link; a page
    // past the limit is cut and says so. No page script runs.
    void browserInTheForm()
    {
        pkServeLazyGrid(*m_server);
        m_server->page(QStringLiteral("/pic.png"), CCannedServer::png(QColor(10, 200, 30), QSize(300, 200)), "image/png");
        m_server->page(QStringLiteral("/linked.html"),
                       "<html><body style=\"margin:0\"><a href=\"/next.html\"><img src=\"/pic.png\" "
                       "style=\"position:absolute;left:0;top:0\"></a></body></html>");
        m_server->page(QStringLiteral("/next.html"), "<html><body>next</body></html>");
        m_server->page(QStringLiteral("/large.html"), pkLargeResultPage(3 * 1024 * 1024));
        QList<idNameImg> added;
        QStringList gridNotices, linkedNotices, cutNotices, shots;
        QString title, afterDoubleClick, afterClick, addressAfterClick, cutHtml;
        QStringList early, errors;
        bool stayed = false;
        QTemporaryDir dir;
        std::unique_ptr<PK> window = runInForm(dir.path(), [&](CEntryDlg *form, CWebSearchPage *page) {
            CImageManager *pictures = form->m_mainPictures;
            const int before = pictures->pictureRefs.size();
            QWidget *viewport = form->m_webGraphicsView->viewport();
            // The grid.
            if (openInBrowser(form, m_server->base() + QStringLiteral("/lazy/grid.html"))) {
                for (int i = 0; i < 5; ++i)
                    PK_TRY_WORK_COMPARE(pictureAt(form, QPointF(i * 120 + 50, 50)).size(), QSize(80, 80));
                doubleClickAt(form, QPointF(50, 50));
                QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, viewportPoint(form, QPointF(4 * 120 + 50, 50)));
                gridNotices = page->notices();
                shots << shotOfNotice(form, QStringLiteral("entryform-web-lazy-grid.png"));
                title = form->m_webView->title();
            }
            // The linked picture.
            if (openInBrowser(form, m_server->base() + QStringLiteral("/linked.html"))) {
                PK_TRY_WORK_VERIFY(!pictureAt(form, QPointF(150, 100)).isNull());
                linkedNotices = page->notices();
                QSignalSpy started(page, &QWebPage::loadStarted);
                doubleClickAt(form, QPointF(150, 100));
                stayed = pageStays(form, page, started, QStringLiteral("/linked.html"));
                afterDoubleClick = form->m_webView->url().path();
                early = m_server->requests;
                QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, viewportPoint(form, QPointF(150, 100)));
                PK_TRY_WORK_COMPARE(form->m_webView->url().path(), QStringLiteral("/next.html"));
                afterClick = form->m_webView->url().path();
                addressAfterClick = qobject_cast<QLineEdit *>(form->m_webEdits.value(1))->text();
            }
            // The page past the limit.
            page->network()->maxDocumentBytes = 1024 * 1024;
            if (openInBrowser(form, m_server->base() + QStringLiteral("/large.html"))) {
                cutNotices = page->notices();
                cutHtml = form->m_webView->page()->mainFrame()->toHtml().right(200);
                shots << shotOfNotice(form, QStringLiteral("entryform-web-cut-page.png"));
            }
            added = pictures->pictureRefs.mid(before);
        }, errors);
        QVERIFY(window);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        CVuzerized *c = window->m_controller;
        const CEntryDlg *form = c->m_entryForm->m_dlg;

        // The grid's pictures came and two were added; the one only a
        // script could show is told about; no script ran.
        QCOMPARE(added.size(), 3);
        // (The sample keeps its pictures as JPEG: shades move a little.)
        QVERIFY(qAbs(QColor(c->m_storage->getImage(added.at(0).id).pixel(40, 40)).red() - pkLazyGridRed(0)) < 10);
        QVERIFY(qAbs(QColor(c->m_storage->getImage(added.at(1).id).pixel(40, 40)).red() - pkLazyGridRed(4)) < 10);
        QCOMPARE(gridNotices, QStringList{CWebSearchPage::noScriptsText()});
        QCOMPARE(title, QStringLiteral("Grid"));
        // The linked picture: added, and the link followed only on a click.
        QCOMPARE(c->m_storage->getImage(added.at(2).id).size(), QSize(300, 200));
        QCOMPARE(linkedNotices, QStringList());
        QCOMPARE(afterDoubleClick, QStringLiteral("/linked.html"));
        QVERIFY(stayed);
        QVERIFY(!early.contains(QStringLiteral("/next.html")));
        QCOMPARE(afterClick, QStringLiteral("/next.html"));
        // The address box shows where the link led.
        QCOMPARE(addressAfterClick, m_server->base() + QStringLiteral("/next.html"));
        // The page past the limit kept what came and says so.
        QCOMPARE(cutNotices, QStringList{QStringLiteral("The page is larger than 1 MB and was cut.")});
        QVERIFY(!cutHtml.contains(QStringLiteral("last")));
        QCOMPARE(shots, QStringList({QString(), QString()}));
        QVERIFY(!form->m_webView->page()->settings()->testAttribute(QWebSettings::JavascriptEnabled));
    }

    // SVG pictures in the Add Item form, by real clicks: a right-click and a
    // double-click take them as the page draws them (a double-click on the
    // linked one stays on its page), and the form says nothing about them.
    void svgPicturesInTheForm()
    {
        pkServeSvgPage(*m_server);
        QList<idNameImg> added;
        QStringList notices, errors;
        QString afterDoubleClick;
        bool stayed = false;
        QImage shot;
        QPoint inShot;
        QTemporaryDir dir;
        std::unique_ptr<PK> window = runInForm(dir.path(), [&](CEntryDlg *form, CWebSearchPage *page) {
            CImageManager *pictures = form->m_mainPictures;
            const int before = pictures->pictureRefs.size();
            QWidget *viewport = form->m_webGraphicsView->viewport();
            if (openInBrowser(form, m_server->base() + QStringLiteral("/svg/page.html"))) {
                QSignalSpy started(page, &QWebPage::loadStarted);
                QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, viewportPoint(form, QPointF(60, 45)));
                doubleClickAt(form, QPointF(310, 10));
                QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, viewportPoint(form, QPointF(25, 175)));
                stayed = pageStays(form, page, started, QStringLiteral("/svg/page.html"));
                afterDoubleClick = form->m_webView->url().path();
                notices = page->notices();
                shot = pkSaveShot(form, QStringLiteral("entryform-web-svg.png"));
                inShot = form->m_webGraphicsView->mapTo(form, viewportPoint(form, QPointF(10, 10)));
            }
            added = pictures->pictureRefs.mid(before);
        }, errors);
        QVERIFY(window);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        CVuzerized *c = window->m_controller;

        // Each as drawn, at its shown size: its colour, its white middle.
        const QList<QSize> sizes = {QSize(120, 90), QSize(120, 90), QSize(50, 50)};
        QCOMPARE(added.size(), sizes.size());
        for (int i = 0; i < sizes.size(); ++i) {
            const QImage picture = c->m_storage->getImage(added.at(i).id);
            QCOMPARE(picture.size(), sizes.at(i));
            QVERIFY(pkNearColour(picture.pixel(3, 3), pkSvgColour()));
            QVERIFY(pkNearColour(picture.pixel(picture.width() / 2, picture.height() / 2), Qt::white));
        }
        QCOMPARE(notices, QStringList());
        QCOMPARE(afterDoubleClick, QStringLiteral("/svg/page.html"));
        QVERIFY(stayed);
        QVERIFY(!m_server->requests.contains(QStringLiteral("/svg/next.html")));
        // The browser showed them.
        QVERIFY(pkNearColour(shot.pixel(inShot), pkSvgColour()));
    }

    // A result grid whose cards lay a transparent link (over a JPEG
    // picture, over a CSS background), an empty box (over an SVG
    // picture), a translucent layer or a gradient link over the whole card,
    // in the Add Item form by real clicks, each card scrolled into the
    // browser's view as a user does: a right-click and a double-click on
    // each card take the picture shown there and the page stays. The bar
    // above the browser says what the last take did: after a picture that
    // has not loaded, the next one taken says it was added; the page never
    // moves under the pointer.
    void overlaidCardsInTheForm()
    {
        pkServeOverlayCards(*m_server);
        const QStringList ids = {QStringLiteral("jpeg"), QStringLiteral("svg"), QStringLiteral("background"),
                                 QStringLiteral("tinted"), QStringLiteral("gradient")};
        QList<sPkOverlayCard> cards;
        for (const sPkOverlayCard &card : pkOverlayCards()) {
            if (ids.contains(card.id))
                cards << card;
        }
        QList<idNameImg> added;
        QStringList told, shots, errors;
        bool stayed = false, unmoved = false;
        QTemporaryDir dir;
        std::unique_ptr<PK> window = runInForm(dir.path(), [&](CEntryDlg *form, CWebSearchPage *page) {
            CImageManager *pictures = form->m_mainPictures;
            const int before = pictures->pictureRefs.size();
            QWidget *viewport = form->m_webGraphicsView->viewport();
            const QString path = QStringLiteral("/overlay/cards.html");
            if (!openInBrowser(form, m_server->base() + path))
                return;
            PK_TRY_WORK_COMPARE(page->network()->runningReplies(), 0);
            QWebFrame *frame = page->mainFrame();
            // The card's picture scrolled into the browser's view (the
            // grid is taller than the view); its middle, in the view.
            auto middle = [frame](const QString &id) {
                const QRect box = frame->findFirstElement(QLatin1Char('#') + id + QStringLiteral("-picture")).geometry();
                frame->setScrollPosition(QPoint(0, qMax(0, box.top() - 8)));
                return QPointF(box.center() - frame->scrollPosition());
            };
            // The engine asks for a background picture once it draws its box.
            for (const sPkOverlayCard &card : cards)
                PK_TRY_WORK_VERIFY(CWebSearchPicture(frame, middle(card.id).toPoint()).found());
            const QRect browser = form->m_webGraphicsView->geometry();
            const QPoint jpegInView = viewportPoint(form, middle(QStringLiteral("jpeg")));
            QSignalSpy started(page, &QWebPage::loadStarted);
            for (const sPkOverlayCard &card : cards) {
                QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, viewportPoint(form, middle(card.id)));
                doubleClickAt(form, middle(card.id));
            }
            stayed = pageStays(form, page, started, path);
            QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, viewportPoint(form, middle(QStringLiteral("missing"))));
            told << form->m_webNotice->text();
            shots << shotOfNotice(form, QStringLiteral("entryform-web-bar-failed.png"));
            const QPointF jpeg = middle(QStringLiteral("jpeg"));
            const QPoint scrolled = frame->scrollPosition();
            QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, viewportPoint(form, jpeg));
            told << form->m_webNotice->text();
            shots << shotOfNotice(form, QStringLiteral("entryform-web-bar-added.png"));
            unmoved = form->m_webGraphicsView->geometry() == browser && viewportPoint(form, jpeg) == jpegInView
                      && frame->scrollPosition() == scrolled;
            stayed = stayed && pageStays(form, page, started, path);
            added = pictures->pictureRefs.mid(before);
        }, errors);
        QVERIFY(window);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        CVuzerized *c = window->m_controller;

        // Two of each card, then the one more after the failed take.
        QCOMPARE(added.size(), 2 * cards.size() + 1);
        for (int i = 0; i < added.size(); ++i) {
            const sPkOverlayCard &card = i < 2 * cards.size() ? cards.at(i / 2) : cards.first();
            const QImage picture = c->m_storage->getImage(added.at(i).id);
            const QByteArray name = card.name.toUtf8();
            QVERIFY2(picture.size() == card.size, name.constData());
            QVERIFY2(pkNearColour(picture.pixel(picture.width() / 2, picture.height() / 2), card.colour), name.constData());
        }
        QVERIFY(stayed);
        for (const sPkOverlayCard &card : pkOverlayCards()) {
            if (!card.link.isEmpty())
                QVERIFY2(!m_server->requests.contains(card.link), qPrintable(card.link));
        }
        QCOMPARE(told, QStringList({CWebSearchPage::notLoadedText(), CWebSearchPage::addedText()}));
        QCOMPARE(shots, QStringList({QString(), QString()}));
        QVERIFY(unmoved);
    }

    // Pictures in every kind of box a result grid puts them in, taken by a
    // real double-click and right-click in the Add Item form: whole, at
    // their shown size, and the form says nothing about them.
    void picturesInGridCellsInTheForm()
    {
        pkServePictureCells(*m_server);
        const QList<sPkPictureCell> cells = pkPictureCells();
        QList<QList<idNameImg>> added;
        QList<QStringList> notices;
        QStringList errors;
        QTemporaryDir dir;
        std::unique_ptr<PK> window = runInForm(dir.path(), [&](CEntryDlg *form, CWebSearchPage *page) {
            CImageManager *pictures = form->m_mainPictures;
            QWebFrame *frame = form->m_webView->page()->mainFrame();
            QWidget *viewport = form->m_webGraphicsView->viewport();
            for (const sPkPictureCell &cell : cells) {
                const int before = pictures->pictureRefs.size();
                if (!openInBrowser(form, m_server->base() + cell.path)) {
                    errors << cell.name + QStringLiteral(": not opened");
                    break;
                }
                QPoint at;
                PK_TRY_WORK_VERIFY(
                    !CWebSearchPicture(frame->hitTestContent(at = pkShowCell(frame, cell))).image().isNull());
                doubleClickAt(form, at);
                QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, viewportPoint(form, at));
                added << pictures->pictureRefs.mid(before);
                notices << page->notices();
                if (cell.id == QLatin1String("lazy"))
                    pkSaveShot(form, QStringLiteral("entryform-web-result-cards.png"));
            }
        }, errors);
        QVERIFY(window);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        CVuzerized *c = window->m_controller;
        QCOMPARE(added.size(), cells.size());
        for (int i = 0; i < cells.size(); ++i) {
            const QByteArray name = cells.at(i).name.toUtf8();
            QVERIFY2(added.at(i).size() == 2, name.constData());
            QVERIFY2(notices.at(i).isEmpty(), (name + ": " + notices.at(i).join(' ').toUtf8()).constData());
            for (const idNameImg &picture : added.at(i)) {
                const QString fault = pkCellPictureFault(c->m_storage->getImage(picture.id), cells.at(i));
                QVERIFY2(fault.isEmpty(), (name + ": " + fault.toUtf8()).constData());
            }
        }
    }

    // In the Add Item form: clear parts of a picture come out as the page
    // showed them, and a double-click on a picture that carries words
    // selects none of them; no selection shows in a taken picture.
    void clearPartsAndSelectionInTheForm()
    {
        pkServeClearPictures(*m_server);
        pkServeWordPictures(*m_server);
        const QStringList clearIds = {QStringLiteral("svg-white"), QStringLiteral("png-white"),
                                      QStringLiteral("svg-tinted"), QStringLiteral("png-tinted")};
        QList<idNameImg> clear, words;
        QString selectedAfterDoubleClick = QStringLiteral("not reached");
        QStringList errors;
        QTemporaryDir dir;
        std::unique_ptr<PK> window = runInForm(dir.path(), [&](CEntryDlg *form, CWebSearchPage *) {
            CImageManager *pictures = form->m_mainPictures;
            QWebFrame *frame = form->m_webView->page()->mainFrame();
            QWidget *viewport = form->m_webGraphicsView->viewport();
            int before = pictures->pictureRefs.size();
            if (openInBrowser(form, m_server->base() + QStringLiteral("/clear/page.html"))) {
                for (const QString &id : clearIds) {
                    const sPkPictureCell cell{id, QString(), id, QSize(100, 150), Qt::white};
                    QPoint at;
                    PK_TRY_WORK_VERIFY(CWebSearchPicture(frame->hitTestContent(at = pkShowCell(frame, cell))).found());
                    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, viewportPoint(form, at));
                }
                pkSaveShot(form, QStringLiteral("entryform-web-clear-pictures.png"));
            }
            clear = pictures->pictureRefs.mid(before);
            before = pictures->pictureRefs.size();
            if (openInBrowser(form, m_server->base() + QStringLiteral("/words/page.html"))) {
                const QPoint at = frame->findFirstElement(QStringLiteral("#inline")).geometry().topLeft() + QPoint(40, 45);
                QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, viewportPoint(form, at));
                doubleClickAt(form, at);
                selectedAfterDoubleClick = form->m_webView->page()->selectedText();
                pkSaveShot(form, QStringLiteral("entryform-web-word-picture.png"));
                form->m_webView->page()->triggerAction(QWebPage::SelectAll);
                QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, viewportPoint(form, at));
            }
            words = pictures->pictureRefs.mid(before);
        }, errors);
        QVERIFY(window);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        CVuzerized *c = window->m_controller;

        QCOMPARE(clear.size(), clearIds.size());
        for (int i = 0; i < clear.size(); ++i) {
            const QImage picture = c->m_storage->getImage(clear.at(i).id);
            const QColor background = i < 2 ? QColor(Qt::white) : pkTintColour();
            QCOMPARE(picture.size(), QSize(100, 150));
            QVERIFY2(pkNearColour(picture.pixel(0, 0), background), qPrintable(clearIds.at(i)));
            QVERIFY2(pkNearColour(picture.pixel(99, 149), background), qPrintable(clearIds.at(i)));
            QVERIFY2(pkNearColour(picture.pixel(50, 75), pkShapeColour()), qPrintable(clearIds.at(i)));
        }

        QCOMPARE(selectedAfterDoubleClick, QString());
        QCOMPARE(words.size(), 3);
        const QImage first = c->m_storage->getImage(words.at(0).id);
        QCOMPARE(first.size(), QSize(120, 90));
        QVERIFY(pkNearColour(first.pixel(5, 5), pkSvgColour()));
        for (int i = 1; i < words.size(); ++i) {
            const int differ = pkDifferingPixels(first, c->m_storage->getImage(words.at(i).id));
            QVERIFY2(differ == 0, qPrintable(QStringLiteral("picture %1: %2 pixels differ").arg(i).arg(differ)));
        }
    }

    // Pages whose pictures only their scripts would put there are told, above
    // the browser: a grid a script fills, results kept as data inside a
    // script. A page whose script shows no sign of pictures (analytics) is
    // told only that its scripts do not run. A page without scripts or
    // pictures, or with a picture, is told nothing.
    void scriptPagesInTheForm()
    {
        pkServeScriptPages(*m_server);
        const QStringList names = {QStringLiteral("grid"), QStringLiteral("json"), QStringLiteral("analytics"),
                                   QStringLiteral("plain"), QStringLiteral("pictured")};
        QList<QStringList> notices;
        QStringList shots, titles, errors;
        QList<bool> shown;
        QTemporaryDir dir;
        std::unique_ptr<PK> window = runInForm(dir.path(), [&](CEntryDlg *form, CWebSearchPage *page) {
            for (const QString &name : names) {
                if (!openInBrowser(form, m_server->base() + QStringLiteral("/scripts/%1.html").arg(name)))
                    break;
                notices << page->notices();
                titles << form->m_webView->title();
                shown << form->m_webNotice->isVisible();
                const QString shotName = QStringLiteral("entryform-web-scripts-%1.png").arg(name);
                if (page->notices().isEmpty())
                    pkSaveShot(form, shotName);
                else
                    shots << shotOfNotice(form, shotName);
            }
        }, errors);
        QVERIFY(window);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));

        const QStringList told{CWebSearchPage::noScriptsText()};
        const QStringList scriptsOnly{CWebSearchPage::scriptsNotRunText()};
        QCOMPARE(notices, QList<QStringList>({told, told, scriptsOnly, QStringList(), QStringList()}));
        QCOMPARE(shown, QList<bool>({true, true, true, false, false}));
        QCOMPARE(shots, QStringList({QString(), QString(), QString()}));
        for (const QString &title : titles)
            QCOMPARE(title, QStringLiteral("Scripts"));
        QCOMPARE(titles.size(), names.size());
    }
};

int main(int argc, char *argv[])
{
    pkPrepareTestEnvironment();
    if (displayWanted())
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    pkFinishTestEnvironment();
    if (qEnvironmentVariableIsSet(kChildUrl))
        return runFormChild(qEnvironmentVariable(kChildUrl));
    if (qEnvironmentVariableIsSet(kChildScriptPage))
        return runScriptChild(qEnvironmentVariable(kChildScriptPage));
    TestEntryFormWebDisplay tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_entryformwebdisplay.moc"
