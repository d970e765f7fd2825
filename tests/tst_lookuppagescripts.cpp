// Look-up pages whose own scripts misbehave: dialogs, endless loops at once
// and later, window floods and printing, on the search page and on the
// item's page, through the Add window and the main window's Add (Web). The
// program stays alive, no script of the page runs (so none holds the
// window's thread), and the look-up ends with the item or a message.

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QtTest>

#include "cannedserver.h"
#include "collection/constructbasefile.h"
#include "dialogs/infodlgwin.h"
#include "itemcommandsfixture.h"
#include "lookup/lookuplimits.h"
#include "lookupcollection.h"
#include "online/adddlg.h"
#include "online/adddlgwin.h"
#include "seams/modaldriver.h"
#include "settings/serviceaddresses.h"
#include "shippedlookup.h"
#include "testenv.h"

namespace {
// Put before a page's own script: had it run, every heading of the page
// (the title the item takes, the hit the search lists) would read
// "Scripted". A script that does not run holds nothing.
const QByteArray kScriptMark = "<script>var h = document.querySelectorAll('h1, h2');"
                               "for (var i = 0; i < h.length; ++i) h[i].textContent = 'Scripted';</script>";
} // namespace

class TestLookupPageScripts : public QObject
{
    Q_OBJECT

    CCannedServer *m_server = nullptr;

    int popupRequests() const
    {
        int n = 0;
        for (const QString &r : m_server->requests)
            n += r.startsWith("/popup") ? 1 : 0;
        return n;
    }
    static QString title(CShippedAddWindow &w)
    {
        const CDataFile::slinedata *item = w.dlg->newItem;
        const QString *text = item ? item->values.at(w.collection->fieldIndex("title")).text() : nullptr;
        return text ? *text : QString();
    }

private slots:
    void initTestCase() { m_server = new CCannedServer; }
    void cleanupTestCase() { delete m_server; }
    void init()
    {
        m_server->requests.clear();
        // The note naming the subject the field's list lacks is answered.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0)});
    }
    void cleanup() { CInfoDlgWin::clearScript(); }

    void hostileScripts_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::newRow("alert") << QByteArray("<script>alert('one');</script>");
        QTest::newRow("confirm") << QByteArray("<script>if (confirm('sure?')) document.body.innerHTML = '';</script>");
        QTest::newRow("prompt") << QByteArray("<script>document.title = prompt('name?', 'x');</script>");
        QTest::newRow("thirty alerts") << QByteArray("<script>for (var i = 0; i < 30; ++i) alert(i);</script>");
        QTest::newRow("endless at once") << QByteArray("<script>while (true) {}</script>");
        QTest::newRow("endless later")
            << QByteArray("<script>setTimeout(function () { while (true) {} }, 500);</script>");
        QTest::newRow("endless on load") << QByteArray("<img src='x' onerror='while (true) {}'>"
                                                       "<script>window.onload = function () { while (true) {} };</script>");
        QTest::newRow("window.open flood")
            << QByteArray("<script>for (var i = 0; i < 200; ++i) window.open('/popup' + i, 'w' + i);</script>");
        QTest::newRow("print") << QByteArray("<script>window.print(); print();</script>");
    }

    // The script on the item's page: Auto-Add builds the item from the page
    // as the site sent it.
    void hostileScripts()
    {
        QFETCH(QByteArray, script);
        CShippedLookupSite site(m_server);
        site.serveSearch();
        m_server->page("/covers/c.png", CCannedServer::png(Qt::green), "image/png");
        m_server->page("/title/4711", CShippedLookupSite::bookPage("/covers/c.png", kScriptMark + script));
        CShippedAddWindow w(m_server);
        QVERIFY(w.searchDune());
        const int windows = QApplication::topLevelWidgets().size();
        w.autoAdd();
        PK_TRY_WORK_COMPARE(w.dlg->m_result, 1);
        // No script of a page runs, at any pace: a sound program passes
        // whatever the pause; it only gives a script that a fault let start
        // later (a timer of the page's) the time to show.
        QTest::qWait(800);
        QCOMPARE(title(w), QString("Dune"));
        QCOMPARE(popupRequests(), 0);
        QVERIFY(QApplication::topLevelWidgets().size() <= windows);
        // The one box is the note on the subject; none came from the page.
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().text.contains("Space opera"), qPrintable(asked.first().text));
    }

    // The same scripts on the search page: the hit is listed.
    void hostileScriptsOnTheSearchPage_data() { hostileScripts_data(); }
    void hostileScriptsOnTheSearchPage()
    {
        QFETCH(QByteArray, script);
        CShippedLookupSite site(m_server);
        site.serveSearch(kScriptMark + script);
        CShippedAddWindow w(m_server);
        QVERIFY(w.searchDune());
        // No script of a page runs, at any pace: a sound program passes
        // whatever the pause; it only gives a script that a fault let start
        // later (a timer of the page's) the time to show.
        QTest::qWait(800);
        QCOMPARE(w.entries(), QStringList({"Dune / Frank Herbert"}));
        QCOMPARE(popupRequests(), 0);
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    // A page that only its own script would fill ends with a message and
    // no item, at once rather than after the detail limit (here beyond any
    // wait of the test).
    void aPageMadeByItsScriptIsNotRead()
    {
        CShippedLookupSite site(m_server);
        site.serveSearch();
        CLookupLimits::current().reviewMs = pkWorkCeilingMs();
        m_server->page("/title/4711",
                       "<html><body><script>document.body.innerHTML = \"<main><h1 data-testid='title'>"
                       "Dune</h1></main>\"; alert('x'); while (true) {}</script></body></html>");
        CShippedAddWindow w(m_server);
        QVERIFY(w.searchDune());
        w.autoAdd();
        PK_TRY_WORK_VERIFY(w.dlg->m_titleEdit->isEnabled());
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().text, QString("The item's page could not be read."));
        QCOMPARE(w.dlg->m_result, -1);
        QVERIFY(!w.dlg->newItem);
    }

    // Through the main window: Add (Web) on a page that alerts and loops
    // later; the entry form opens on the book and saving adds it.
    void addWebThroughTheMainWindow()
    {
        CShippedLookupSite site(m_server);
        site.serveSearch(kScriptMark + "<script>alert('search');</script>");
        m_server->page("/covers/c.png", CCannedServer::png(Qt::green), "image/png");
        m_server->page("/title/4711", CShippedLookupSite::bookPage(
            "/covers/c.png", kScriptMark + "<script>alert('one'); confirm('two'); "
                                           "setTimeout(function () { while (true) {} }, 300);</script>"));
        CItemCommandsFixture f;
        pkOpenBooksForLookUp(f, m_server);
        int result = -2;
        CUiSeam::setDialogHandler([&result](QDialog *dialog) {
            auto *window = qobject_cast<CAddDlgWin *>(dialog);
            if (!window)
                return false;
            window->show();
            CAddDlg *dlg = window->m_dlg;
            dlg->m_codeEdit->setText("9780000000002");
            // The search and the detail are long work.
            if (QTest::qWaitFor([dlg] { return dlg->resultLinks.size() == 1 && !dlg->m_filling; },
                                pkWorkCeilingMs())) {
                dlg->m_hitList->setCurrentRow(0);
                dlg->m_btnAdd->click();
                (void)QTest::qWaitFor([dlg] { return dlg->m_result >= 0; }, pkWorkCeilingMs());
            }
            result = dlg->m_result;
            return true;
        });
        CModalDriver driver;
        driver.click(QStringLiteral("Ok"), QStringLiteral("Edit Item"));
        // The Edit Item window follows the look-up: long work.
        driver.start(pkWorkCeilingMs());
        CInfoDlgWin::addScriptedAnswer(CInfoDlgWin::sAnswer(0));
        f.c()->m_btnAddWeb->click();
        CUiSeam::clear();
        // The page's later loop never runs: a sound program passes whatever
        // the pause, which only gives a loop a fault let start the time to
        // hold the window.
        QTest::qWait(600);
        QCOMPARE(result, 1);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QCOMPARE(f.data()->doc.items.size(), 1);
        QCOMPARE(*f.data()->doc.items.last()->values.at(f.data()->indexByFieldID("title")).text(),
                 QString("Dune"));
        f.tearDown();
    }
};

PK_TEST_MAIN(TestLookupPageScripts)
#include "tst_lookuppagescripts.moc"
