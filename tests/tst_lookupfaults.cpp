// The web look-up against sites that fail it: a search that never answers,
// a cover that is late, missing or moved, an item page that cannot be read,
// and subjects the Subject field's list lacks. Each ends with the item or a
// message the user sees, never silently or with an empty item.

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

#include "cannedserver.h"
#include "generouslimits.h"
#include "lookup/parsermapping.h"
#include "parserbundles.h"
#include "dialogs/infodlgwin.h"
#include "infoboxshot.h"
#include "lookupcollection.h"
#include "lookupfixture.h"
#include "online/adddlg.h"
#include "online/adddlgwin.h"
#include "seams/modaldriver.h"
#include "screenshot.h"
#include "shippedlookup.h"
#include "testenv.h"

Q_DECLARE_METATYPE(CCannedServer::Answer)

namespace {
const QString kCoverNote = QStringLiteral("The cover could not be fetched: the item is added without it.");
const QString kUnread = QStringLiteral("The item's page could not be read.");

CCannedServer::Answer answer(int status, const QByteArray &body, const QByteArray &type = "text/html")
{
    CCannedServer::Answer a;
    a.status = status;
    a.body = body;
    a.type = type;
    return a;
}
// A bundle whose one parser "Web" reads pages with the element scripts:
// hits are links of class "hit", the title is the page's heading.
struct PageRoadBundle
{
    QTemporaryDir dir;
    QString kept = CParserMapping::bundleFolderPath();
    CLookupLimits limits = CLookupLimits::current();
    bool written = false;
    explicit PageRoadBundle(const QString &base)
    {
        const QJsonArray init({"PTools.setParserList([\"Web\"]);\n"
                               "PTools.setParserLang({\"English\": \"en\"});\n",
                               "PTools.setFieldsSetTmp([{name: 'Title', idName: 'title', type: 'TYPE_STRING'}]);"});
        const QJsonArray walk({QString(),
                               "if (PTools.getWebTagName() == 'a' && PTools.getAttribute('class') == 'hit') {\n"
                               "  PTools.appendToAhref(PTools.getAttribute('href', 0));\n"
                               "  PTools.appendToAhreftext(PTools.getPlainText());\n"
                               "  PTools.appendToAhrefi(PTools.getAttribute('data-img', 0));\n"
                               "  PTools.appendToAhrefpx();\n}\n",
                               "if (PTools.getWebTagName() == 'h1') PTools.setTitle(PTools.getPlainText());\n"
                               "if (PTools.getWebTagName() == 'img') PTools.getImg(PTools.getAttribute('src', 0));\n"});
        written = pkUseParserBundle(dir.path(),
                                    QJsonArray({QJsonArray({"Init", init}),
                                                QJsonArray({"Web[#]English", QJsonArray({base + "/web/search?q="})}),
                                                QJsonArray({CAddDlg::pageWalkSectionKey(), walk})}));
        CLookupLimits::current().reviewMs = pkWorkCeilingMs();
    }
    ~PageRoadBundle()
    {
        CParserMapping::setBundleFolder(kept);
        CLookupLimits::current() = limits;
    }
};

} // namespace

class TestLookupFaults : public QObject
{
    Q_OBJECT

    CCannedServer *m_server = nullptr;

    int requestsOf(const QString &path) const { return m_server->requests.count(path); }
    static QList<idNameImg> images(CShippedAddWindow &w)
    {
        return w.dlg->newItem->values.at(w.collection->fieldIndex("images")).imageList()->images;
    }
    static QString text(CShippedAddWindow &w, const char *id)
    {
        const QString *t = w.dlg->newItem->values.at(w.collection->fieldIndex(id)).text();
        return t ? *t : QString();
    }
    // The page road's search answer: one hit "One", its picture /web/t.png,
    // that leads to item.
    void servePageRoadHit(const QByteArray &item)
    {
        m_server->page("/web/t.png", CCannedServer::png(Qt::red), "image/png");
        m_server->page("/web/search",
                       "<html><body><a class='hit' href='" + item + "' data-img='/web/t.png'>One</a></body></html>");
    }
    // The text of the hit list's one line; empty while it has none or more.
    static QString onlyHit(CAddDlg *dlg)
    {
        return dlg->m_hitList->count() == 1 ? dlg->m_hitList->item(0)->text() : QString();
    }
    // The book was added from its page without the cover, and the one box
    // says so first.
    static void checkAddedWithoutCover(CShippedAddWindow &w)
    {
        QCOMPARE(text(w, "title"), QString("Dune"));
        QCOMPARE(text(w, "publ"), QString("Chilton Books"));
        QVERIFY(images(w).isEmpty());
        const QStringList asked = askedTexts();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().startsWith(kCoverNote), qPrintable(asked.first()));
        QVERIFY(!asked.join(' ').contains("Unable to connect"));
    }
    // The detail look-up's wait is ended, as its time-out ends it, once the
    // server is asked for path (the nth time from now): what had to arrive
    // first has, and what is asked then never comes. The look-up's own
    // time-out is the work ceiling, so that only this ends the wait.
    void endDetailWaitAt(CAddDlg *dlg, const QString &path, int nth = 1)
    {
        CLookupLimits::current().reviewMs = pkWorkCeilingMs();
        auto seen = std::make_shared<int>(0);
        m_server->onRequest = [dlg, path, nth, seen](const QString &asked) {
            if (asked == path && ++*seen == nth)
                endDetailWait(dlg);
        };
    }
    static void endDetailWait(CAddDlg *dlg)
    {
        QMetaObject::invokeMethod(
            dlg,
            [dlg] {
                for (QTimer *timer : dlg->findChildren<QTimer *>()) {
                    if (timer->isActive() && timer->isSingleShot() && timer->interval() == pkWorkCeilingMs())
                        timer->start(0);
                }
            },
            Qt::QueuedConnection);
    }

    static QStringList askedTexts()
    {
        QStringList out;
        for (const CInfoDlgWin::sAsked &a : CInfoDlgWin::askedBoxes())
            out << a.text;
        return out;
    }

private slots:
    void initTestCase() { m_server = new CCannedServer; }
    void cleanupTestCase() { delete m_server; }
    void init()
    {
        CLookupLimits::current() = CLookupLimits();
        pkGenerousLookupLimits();
        m_server->onRequest = nullptr;
        m_server->requests.clear();
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0)});
    }
    void cleanup()
    {
        m_server->onRequest = nullptr;
        CInfoDlgWin::clearScript();
    }

    // ---- A search without an answer ----

    void searchWithoutAnswer_data()
    {
        QTest::addColumn<CCannedServer::Answer>("search");
        CCannedServer::Answer never;
        never.held = true;
        CCannedServer::Answer stalled = answer(200, QByteArray(4000, 'x'));
        stalled.stall = true;
        CCannedServer::Answer drip = answer(200, QByteArray(100000, 'x'));
        drip.dripBytes = 1;
        drip.dripIntervalMs = 200;
        QTest::newRow("never answers") << never;
        QTest::newRow("headers, then nothing") << stalled;
        QTest::newRow("a byte now and then") << drip;
    }
    void searchWithoutAnswer()
    {
        QFETCH(CCannedServer::Answer, search);
        CShippedLookupSite site(m_server);
        m_server->answer("/search", search);
        // The server never ends the search: its time-out is the only end.
        CLookupLimits::current().reviewMs = 1500;
        CShippedAddWindow w(m_server);
        w.dlg->m_codeEdit->setText("9780000000002");
        PK_TRY_WORK_COMPARE(w.entries(), QStringList({"The site did not answer."}));
        if (QTest::currentDataTag() == QLatin1String("never answers"))
            pkSaveShot(w.win, "webadd-search-no-answer.png");
        // The search is given up: its connection ends, so nothing arrives
        // later to replace the message.
        PK_TRY_VERIFY(m_server->closedConnections >= m_server->requests.size());
        QCOMPARE(w.entries(), QStringList({"The site did not answer."}));
        QVERIFY(w.dlg->m_titleEdit->isEnabled());
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    // ---- The cover ----

    void coverNotFetched_data()
    {
        QTest::addColumn<CCannedServer::Answer>("cover");
        CCannedServer::Answer never;
        never.held = true;
        CCannedServer::Answer stalled = answer(200, CCannedServer::png(Qt::green), "image/png");
        stalled.stall = true;
        QTest::newRow("never arrives") << never;
        QTest::newRow("stops after the headers") << stalled;
        QTest::newRow("missing") << answer(404, "gone");
        QTest::newRow("not a picture") << answer(200, "text", "text/plain");
        QTest::newRow("moved to a file") << answer(302, QByteArray());
    }
    // The record is kept: the item is added without the cover, and the
    // user is told.
    void coverNotFetched()
    {
        QFETCH(CCannedServer::Answer, cover);
        CShippedLookupSite site(m_server);
        site.serveSearch();
        if (cover.status == 302)
            cover.location = "file:///etc/hostname";
        m_server->answer("/covers/c.png", cover);
        m_server->page("/title/4711", CShippedLookupSite::bookPage("/covers/c.png"));
        CShippedAddWindow w(m_server);
        QVERIFY(w.searchDune());
        // A cover that never comes: the detail's time-out ends the wait once
        // it is asked for.
        if (cover.held || cover.stall)
            endDetailWaitAt(w.dlg, "/covers/c.png");
        w.autoAdd();
        PK_TRY_WORK_COMPARE(w.dlg->m_result, 1);
        checkAddedWithoutCover(w);
    }

    // The hit list asked for the same picture and got no answer either:
    // the page of the book arrived, so the record is still added, without
    // the cover, and the user is told. Auto-Add is pressed once the list is
    // complete, and while the list still waits for that picture.
    void coverHangsLikeItsThumbnail_data()
    {
        QTest::addColumn<bool>("whileListing");
        QTest::newRow("list complete") << false;
        QTest::newRow("list still waiting") << true;
    }
    void coverHangsLikeItsThumbnail()
    {
        QFETCH(bool, whileListing);
        CShippedLookupSite site(m_server);
        site.serveSearch(QByteArray(), "/covers/hung.png");
        CCannedServer::Answer never;
        never.held = true;
        m_server->answer("/covers/hung.png", never);
        m_server->page("/title/4711", CShippedLookupSite::bookPage("/covers/hung.png"));
        // The list's thumbnail never comes: its time-out is its only end.
        CLookupLimits::current().thumbnailMs = 3000;
        CShippedAddWindow w(m_server);
        if (whileListing) {
            // The first request of the picture is the list's: Auto-Add
            // goes while it waits; a second is the detail's, whose wait the
            // detail's time-out then ends.
            int asked = 0;
            m_server->onRequest = [&](const QString &path) {
                if (path != QLatin1String("/covers/hung.png"))
                    return;
                if (++asked == 1)
                    QMetaObject::invokeMethod(w.dlg, [&]() { w.autoAdd(); }, Qt::QueuedConnection);
                else if (asked == 2)
                    endDetailWait(w.dlg);
            };
            w.dlg->m_codeEdit->setText("9780000000002");
            PK_TRY_WORK_VERIFY2(asked >= 1 && w.dlg->m_result == 1, qPrintable(askedTexts().join(QStringLiteral(" | "))));
            m_server->onRequest = nullptr;
        } else {
            QVERIFY(w.searchDune());
            endDetailWaitAt(w.dlg, "/covers/hung.png");
            w.autoAdd();
            PK_TRY_WORK_COMPARE(w.dlg->m_result, 1);
        }
        checkAddedWithoutCover(w);
    }

    void coverFetchedOnce_data()
    {
        QTest::addColumn<QByteArray>("named");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("direct") << QByteArray("/covers/c.png") << QStringList({"/covers/c.png"});
        QTest::newRow("moved on the site") << QByteArray("/covers/moved")
                                           << QStringList({"/covers/moved", "/covers/c.png"});
        QTest::newRow("moved twice") << QByteArray("/covers/moved-twice")
                                     << QStringList({"/covers/moved-twice", "/covers/moved", "/covers/c.png"});
    }
    // A cover behind redirects on the site arrives, and each address is
    // asked for once.
    void coverFetchedOnce()
    {
        QFETCH(QByteArray, named);
        QFETCH(QStringList, asked);
        CShippedLookupSite site(m_server);
        site.serveSearch();
        m_server->page("/covers/c.png", CCannedServer::png(Qt::green), "image/png");
        m_server->answer("/covers/moved", QByteArray(), 302, "/covers/c.png");
        m_server->answer("/covers/moved-twice", QByteArray(), 301, (m_server->base() + "/covers/moved").toLatin1());
        m_server->page("/title/4711", CShippedLookupSite::bookPage(named));
        CShippedAddWindow w(m_server);
        QVERIFY(w.searchDune());
        w.autoAdd();
        PK_TRY_WORK_COMPARE(w.dlg->m_result, 1);
        QCOMPARE(images(w).size(), 1);
        const QColor stored = pkCentreColour(w.collection->data->storage->getImage(images(w).first().id));
        QVERIFY2(stored.green() > 200 && stored.red() < 50, qPrintable(stored.name()));
        for (const QString &path : asked)
            QCOMPARE(requestsOf(path), 1);
        // Only the subject note, no word about the cover.
        QCOMPARE(askedTexts().size(), 1);
        QVERIFY(!askedTexts().first().contains(kCoverNote));
    }

    // ---- The item's page ----

    void pageNotRead_data()
    {
        QTest::addColumn<CCannedServer::Answer>("page");
        const QByteArray book = CShippedLookupSite::bookPage("/covers/c.png");
        QTest::newRow("404 with a book-like body") << answer(404, book);
        QTest::newRow("500") << answer(500, book);
        CCannedServer::Answer toFile = answer(302, QByteArray());
        toFile.location = "file:///etc/passwd";
        QTest::newRow("redirect to a file") << toFile;
        QTest::newRow("script sends it to a file")
            << answer(200, "<html><body><script>location.href = 'file:///etc/passwd';</script></body></html>");
        QTest::newRow("refresh to a file")
            << answer(200, "<html><head><meta http-equiv='refresh' content='0;url=file:///etc/passwd'>"
                           "</head><body></body></html>");
        QTest::newRow("nothing the parser knows") << answer(200, "<html><body><p>Sorry</p></body></html>");
    }
    // Nothing is added: no empty item, no Edit Item window; the user is told.
    void pageNotRead()
    {
        QFETCH(CCannedServer::Answer, page);
        CShippedLookupSite site(m_server);
        site.serveSearch();
        m_server->page("/covers/c.png", CCannedServer::png(Qt::green), "image/png");
        m_server->answer("/title/4711", page);
        // Told at once, not when the detail limit runs out: the limit (the
        // work ceiling, from init) lies beyond the wait for the message.
        CShippedAddWindow w(m_server);
        QVERIFY(w.searchDune());
        w.autoAdd();
        PK_TRY_WORK_COMPARE(askedTexts(), QStringList({kUnread}));
        PK_TRY_VERIFY(w.dlg->m_titleEdit->isEnabled());
        QCOMPARE(w.dlg->m_result, -1);
        QVERIFY(!w.dlg->newItem);
        QVERIFY(w.win->isVisible());
    }

    // ---- Subjects ----

    void subjectsLeftOut_data()
    {
        QTest::addColumn<QByteArray>("subjects");
        QTest::addColumn<QString>("note");
        QTest::newRow("one unknown") << QByteArray("<li>Fiction</li><li>Space opera</li><li>history</li>")
                                     << "Space opera";
        QTest::newRow("two unknown, one twice")
            << QByteArray("<li>Cyberpunk</li><li>Fiction</li><li>Space opera</li><li>cyberpunk</li>")
            << "Cyberpunk, Space opera";
        QTest::newRow("all known") << QByteArray("<li>Fiction</li><li>HISTORY</li>") << QString();
    }
    void subjectsLeftOut()
    {
        QFETCH(QByteArray, subjects);
        QFETCH(QString, note);
        CShippedLookupSite site(m_server);
        site.serveSearch();
        m_server->page("/covers/c.png", CCannedServer::png(Qt::green), "image/png");
        m_server->page("/title/4711", CShippedLookupSite::bookPage("/covers/c.png").replace(
            "<li>Fiction</li><li>Space opera</li><li>history</li>", subjects));
        CShippedAddWindow w(m_server);
        QVERIFY(w.searchDune());
        w.autoAdd();
        PK_TRY_WORK_COMPARE(w.dlg->m_result, 1);
        const int subject = w.collection->fieldIndex("subj");
        const QVector<QString> &list = w.collection->data->doc.fields.at(subject).values;
        QList<int> known{list.indexOf("Fiction")};
        if (subjects.toLower().contains("history"))
            known << list.indexOf("History");
        QCOMPARE(w.dlg->newItem->values.at(subject).categorySet()->indexes, known);
        const QStringList asked = askedTexts();
        if (note.isEmpty()) {
            QVERIFY2(asked.isEmpty(), qPrintable(asked.join('|')));
            return;
        }
        QCOMPARE(asked.size(), 1);
        const QString title = w.collection->data->doc.fields.at(subject).title;
        QCOMPARE(asked.first(), QString("Not in the list of the field \"%1\", so left out: %2").arg(title, note));
    }

    // ---- The page-walking road ----

    void pageRoadSearchWithoutAnswer()
    {
        PageRoadBundle bundle(m_server->base());
        QVERIFY(bundle.written);
        CCannedServer::Answer never;
        never.held = true;
        m_server->answer("/web/search", never);
        // The server never ends the search: its time-out is the only end.
        CLookupLimits::current().reviewMs = 1500;
        CLookupCollection c(true);
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        win.show();
        CAddDlg *dlg = win.m_dlg;
        QCOMPARE(dlg->m_parserBox->currentText(), QString("Web"));
        dlg->m_titleEdit->setText("review");
        PK_TRY_WORK_COMPARE(onlyHit(dlg), QString("The site did not answer."));
        QVERIFY(dlg->m_titleEdit->isEnabled());
    }

    void pageRoadPageNotRead_data()
    {
        QTest::addColumn<CCannedServer::Answer>("page");
        QTest::newRow("404") << answer(404, "<html><body><p>No such page</p></body></html>");
        CCannedServer::Answer toFile = answer(302, QByteArray());
        toFile.location = "file:///etc/passwd";
        QTest::newRow("redirect to a file") << toFile;
        QTest::newRow("script sends it to a file")
            << answer(200, "<html><body><script>location.href = 'file:///etc/passwd';</script></body></html>");
    }
    void pageRoadPageNotRead()
    {
        QFETCH(CCannedServer::Answer, page);
        PageRoadBundle bundle(m_server->base());
        QVERIFY(bundle.written);
        servePageRoadHit("/web/item");
        m_server->answer("/web/item", page);
        CLookupCollection c(true);
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        win.show();
        CAddDlg *dlg = win.m_dlg;
        dlg->m_titleEdit->setText("review");
        PK_TRY_WORK_COMPARE(onlyHit(dlg), QString("One"));
        dlg->m_hitList->setCurrentRow(0);
        dlg->m_btnAdd->click();
        PK_TRY_WORK_COMPARE(askedTexts().size(), 1);
        QCOMPARE(askedTexts().first(), kUnread);
        QCOMPARE(dlg->m_result, -1);
        QVERIFY(!dlg->newItem);
        QVERIFY(dlg->m_titleEdit->isEnabled());
    }

    // A cover that never comes on the page road: the item is added with
    // the title read and without the cover, and the user is told.
    void pageRoadCoverNotFetched()
    {
        PageRoadBundle bundle(m_server->base());
        QVERIFY(bundle.written);
        servePageRoadHit("/web/book");
        m_server->page("/web/book", "<html><body><h1>One in detail</h1><img src='/web/late.png'></body></html>");
        CCannedServer::Answer never;
        never.held = true;
        m_server->answer("/web/late.png", never);
        CLookupCollection c(true);
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        win.show();
        CAddDlg *dlg = win.m_dlg;
        dlg->m_titleEdit->setText("review");
        PK_TRY_WORK_COMPARE(onlyHit(dlg), QString("One"));
        // The cover never comes: the detail's time-out ends the wait once it
        // is asked for.
        endDetailWaitAt(dlg, "/web/late.png");
        dlg->m_hitList->setCurrentRow(0);
        dlg->m_btnAdd->click();
        PK_TRY_WORK_COMPARE(dlg->m_result, 1);
        QCOMPARE(*dlg->newItem->values.at(c.fieldIndex("title")).text(), QString("One in detail"));
        QVERIFY(dlg->newItem->values.at(c.fieldIndex("images")).imageList()->images.isEmpty());
        QCOMPARE(askedTexts(), QStringList({kCoverNote}));
    }

    // ---- The messages as shown ----

    void messagesAsShown()
    {
        CShippedLookupSite site(m_server);
        site.serveSearch();
        m_server->answer("/covers/c.png", answer(404, "gone"));
        m_server->page("/title/4711", CShippedLookupSite::bookPage("/covers/c.png"));
        m_server->answer("/title/4712", answer(404, "gone"));
        CInfoDlgWin::clearScript();
        {
            CShippedAddWindow w(m_server);
            QVERIFY(w.searchDune());
            CModalDriver driver;
            sInfoBoxShot box;
            pkShootNextInfoBox(driver, &box, "Add", "webadd-autoadd-notes.png", pkWorkCeilingMs());
            w.autoAdd();
            PK_TRY_WORK_COMPARE(w.dlg->m_result, 1);
            QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
            QVERIFY(box.drawn);
            QVERIFY2(box.text.contains(kCoverNote) && box.text.contains("Space opera"), qPrintable(box.text));
        }
        {
            m_server->page("/search", QByteArray(
                "<html><body><main><ol><li data-testid='search-result-1'><a href='/title/4712'>"
                "<h2>Dune</h2></a><span data-testid='author-1'>Frank Herbert</span></li></ol></main></body></html>"));
            CShippedAddWindow w(m_server);
            QVERIFY(w.searchDune());
            CModalDriver driver;
            sInfoBoxShot box;
            pkShootNextInfoBox(driver, &box, "Error", "webadd-page-not-read.png", pkWorkCeilingMs());
            w.autoAdd();
            PK_TRY_WORK_VERIFY(w.dlg->m_titleEdit->isEnabled());
            QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
            QVERIFY(box.drawn);
            QCOMPARE(box.text, kUnread);
        }
    }
};

PK_TEST_MAIN(TestLookupFaults)
#include "tst_lookupfaults.moc"
