// The page loader: pages loaded off screen from a local server, the element
// searches its scripts use, what it hands back, and agreement with an
// independent CSS selector engine (lxml with cssselect) on the same pages.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QWebFrame>
#include <QWebPage>
#include <QtTest>

#include "cannedserver.h"
#include "lookup/parserhtml.h"
#include "lookup/schemefiltermanager.h"
#include "messagelog.h"
#include "testenv.h"

namespace {
using Record = QMap<QString, QString>;

// The script is the second entry of the only section. The 0, 1 that the tests pass to setPage
// match that place: section 0, entry 1.
scriptStruct pageBundle(const QString &script)
{
    scriptStruct bundle;
    bundle.sections.append(scrLangLevel{QStringLiteral("Page"), {QString(), script}});
    return bundle;
}

// The Debian interpreter: the oracle's modules are Debian packages.
QString systemPython()
{
    // Without that file the name alone is used, and the interpreter is looked up through PATH.
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}
} // namespace

class TestPageLoader : public QObject
{
    Q_OBJECT

    CCannedServer *m_server = nullptr;
    // A child of the test object, which deletes it. The server is deleted by cleanupTestCase
    // instead.
    CSchemeFilterManager *m_manager = nullptr;

    // Loads path with script as the page script (a detail request unless
    // type says otherwise) and waits for what it hands back.
    Record detailOf(const QString &path, const QString &script)
    {
        ParserHtml loader;
        loader.setNetworkAccessManager(m_manager);
        // The type has to be set before setPage, which loads nothing without one;
        // setPageBeforeSetTypeLoadsNothing holds it to that.
        loader.setType(DetailRequest);
        // Connected before the load starts, so an early signal is not missed.
        QSignalSpy details(&loader, &ParserHtml::finishParserDetail);
        loader.setPage(m_server->base() + path, pageBundle(script), 0, 1);
        // On a timeout the spy is empty and first() must not be called. The record returned has
        // none of the keys the tests ask for, so their checks fail with a readable value.
        if (!details.wait(pkWorkCeilingMs()))
            return Record{{"timed out", "yes"}};
        return details.first().first().value<Record>();
    }

private slots:
    void initTestCase()
    {
        // A QSignalSpy can store an argument only if its type is registered, and under the name
        // the signal's signature uses.
        qRegisterMetaType<QList<Record>>("QList<Record>");
        m_server = new CCannedServer;
        m_manager = new CSchemeFilterManager(CSchemeFilterManager::webSchemes(), this);
        // Each address is the file's name without its ending. selectorsAgreeWithLxml derives the
        // address that way, so keep the two in step.
        m_server->fixture("/search", "lookup-pages/search.html");
        m_server->fixture("/detail", "lookup-pages/detail.html");
        m_server->fixture("/select", "lookup-pages/select.html");
        m_server->fixture("/dynamic", "lookup-pages/dynamic.html");
        m_server->fixture("/nohits", "lookup-pages/nohits.html");
    }
    void cleanupTestCase() { delete m_server; }

    void setPageBeforeSetTypeLoadsNothing()
    {
        ParserHtml loader;
        loader.setNetworkAccessManager(m_manager);
        // Looks for a load at three places: the frame's start signal, the loader's results and the
        // server's request list.
        QSignalSpy started(loader.page()->mainFrame(), &QWebFrame::loadStarted);
        QSignalSpy details(&loader, &ParserHtml::finishParserDetail);
        QSignalSpy rows(&loader, &ParserHtml::finishParserCommon);
        // The server is shared by all tests and keeps earlier requests, so only the difference
        // counts.
        const int before = m_server->requests.size();
        loader.setPage(m_server->base() + "/detail", pageBundle("PTools.setRequest({a: 1});"), 0, 1);
        // A sound loader loads nothing at any pace; the pause only gives a
        // load a fault would start the time to show.
        QTest::qWait(300);
        QCOMPARE(started.size(), 0);
        QCOMPARE(details.size() + rows.size(), 0);
        QCOMPARE(m_server->requests.size(), before);
    }

    void searchesWithoutMatchStoreNothing()
    {
        // A three-argument search goes through the document and starts the stored sets anew; the
        // five-argument form searches inside one stored element and adds a set only if something
        // matches. Here li.hit stores two elements as set 0 and the table search adds nothing, so
        // (-1, 1) is still the second hit. The table.none search then leaves no set at all, and
        // the last two reads find nothing.
        const Record r = detailOf("/search", QStringLiteral(
            "var hits = PTools.findAllElements('li.hit', '', '');"
            "var nested = PTools.findAllElements(0, 0, 'table', '', '');"
            "var stillHits = PTools.getElements(-1, 1, 'span.name', '', '').join();"
            "var none = PTools.findAllElements('table.none', '', '');"
            "PTools.setRequest({hits: hits, nested: nested, stillHits: stillHits, none: none,"
            "  afterTexts: PTools.getElements(-1, 0, 'span', '', '').length,"
            "  afterAttr: String(PTools.getAtribute(-1, 0, 'a', 'href'))});"));
        QCOMPARE(r.value("hits"), QString("2"));
        QCOMPARE(r.value("nested"), QString("0"));
        QCOMPARE(r.value("stillHits"), QString("Beta")); // -1 still names the document search
        QCOMPARE(r.value("none"), QString("0"));
        QCOMPARE(r.value("afterTexts"), QString("0"));
        // String() in the script would turn undefined into the word "undefined", so this also
        // shows that a missing element gives an empty text.
        QCOMPARE(r.value("afterAttr"), QString(""));
    }

    void elementTextsAndAttributes()
    {
        // The order of the properties matters, as each is evaluated in turn. filteredDoc searches
        // inside #main and stores one td as the newest set, so nestedText reads inside that td and
        // finds no elements. arrRemoveLast drops the set again, and -1 means #main for the last
        // read.
        const Record r = detailOf("/select", QStringLiteral(
            "PTools.findAllElements('#main', '', '');"
            "PTools.setRequest({"
            "  all: PTools.getElements(0, 0, 'li', '', '').join('|'),"
            "  kindA: PTools.getElements(0, 0, 'li', 'data-kind', 'a').join('|'),"
            "  kindCase: PTools.getElements(0, 0, 'li', 'data-kind', 'A').join('|'),"
            "  firstHref: PTools.getAtribute(0, 0, 'a', 'href'),"
            "  filteredDoc: PTools.findAllElements(0, 0, 'td', 'lang', 'de'),"
            "  nestedText: PTools.getElements(-1, 0, '*', '', '').length,"
            "  badSub: PTools.getElements(0, 5, 'li', '', '').length,"
            "  removed: (PTools.arrRemoveLast(), PTools.getElements(-1, 0, 'td.k', '', '').join('|'))"
            "});"));
        QCOMPARE(r.value("all"), QString("red|blue|green"));
        QCOMPARE(r.value("kindA"), QString("red|green"));
        // The attribute value is matched with its case: 'a' finds two items, 'A' none.
        QCOMPARE(r.value("kindCase"), QString(""));
        QCOMPARE(r.value("firstHref"), QString("/one"));
        QCOMPARE(r.value("filteredDoc"), QString("1"));
        QCOMPARE(r.value("nestedText"), QString("0"));
        // Element 5 does not exist in a set of one. That gives an empty list, not a script error.
        QCOMPARE(r.value("badSub"), QString("0"));
        QCOMPARE(r.value("removed"), QString("Title|Year|Pages"));
    }

    void numbersArriveAsText()
    {
        const Record r = detailOf("/detail", QStringLiteral(
            "PTools.setRequest({year: 1999, half: 2.5, yes: true, text: 'x'});"));
        // Script numbers are floating point, but a whole one must arrive without a fraction:
        // "1999", not "1999.0".
        QCOMPARE(r.value("year"), QString("1999"));
        QCOMPARE(r.value("half"), QString("2.5"));
        QCOMPARE(r.value("yes"), QString("true"));
        QCOMPARE(r.value("text"), QString("x"));
    }

    void handOverShapes()
    {
        // No page is loaded here: setRequest is called directly, as a script would do it. The type
        // set last decides which signal is sent.
        ParserHtml loader;
        QSignalSpy rows(&loader, &ParserHtml::finishParserCommon);
        QSignalSpy details(&loader, &ParserHtml::finishParserDetail);
        loader.setType(SearchRequest);
        // A search should hand over a list. A single map still gives a signal, with no rows, so
        // whoever waits for the search gets an answer.
        loader.setRequest(QVariantMap{{"name", "one"}});
        loader.setRequest(QVariantList{QVariantMap{{"name", "a"}, {"id", 7}}});
        loader.setType(DetailRequest);
        // The reverse case: a list handed over for a detail request arrives as an empty record.
        loader.setRequest(QVariantList{QVariantMap{{"name", "a"}}});
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows.at(0).at(0).value<QList<Record>>().isEmpty());
        // value(0) gives an empty record if the row is missing, so a fault fails the comparison
        // instead of stopping the program.
        QCOMPARE(rows.at(1).at(0).value<QList<Record>>().value(0).value("id"), QString("7"));
        QCOMPARE(details.size(), 1);
        QVERIFY(details.first().first().value<Record>().isEmpty());
    }

    // The page's own scripts do not run (nothing could stop an endless
    // one); the parser script reads the document as the site sent it.
    void pageOwnScriptsDoNotRun()
    {
        const Record r = detailOf("/dynamic", QStringLiteral(
            "var n = PTools.findAllElements('li.hit', '', '');"
            "PTools.setRequest({n: n, lists: PTools.findAllElements('ul#list', '', '')});"));
        QCOMPARE(r.value("n"), QString("0"));
        // The list itself is found, so the 0 above means that no hits were added, not that the
        // page failed to load.
        QCOMPARE(r.value("lists"), QString("1"));
    }

    void searchRowsInDocumentOrder()
    {
        ParserHtml loader;
        loader.setNetworkAccessManager(m_manager);
        loader.setType(SearchRequest);
        QSignalSpy rows(&loader, &ParserHtml::finishParserCommon);
        // The loop condition searches again on each round. That is harmless, since a document
        // search starts the sets anew and the hits are set 0 every time.
        loader.setPage(m_server->base() + "/search", pageBundle(QStringLiteral(
            "var out = [];"
            "for (var i = 0; i < PTools.findAllElements('li', 'class', 'hit'); ++i)"
            "  out.push({name: PTools.getElements(0, i, 'span', '', '')[0],"
            "            id: PTools.getAtribute(0, i, 'a', 'href')});"
            "PTools.setRequest(out);")), 0, 1);
        QVERIFY(rows.wait(pkWorkCeilingMs()));
        const QList<Record> list = rows.first().first().value<QList<Record>>();
        QCOMPARE(list.size(), 2);
        // One value from each row: together they show that the rows keep the page's order and that
        // name and id come from the same place.
        QCOMPARE(list.at(0).value("name"), QString("Alpha"));
        QCOMPARE(list.at(1).value("id"), QString("P2"));
    }

    // A newer page replaces one still loading: the script runs once, on it.
    // The first page's answer is held until the newer page was asked for.
    void aReplacedLoadRunsNoScript()
    {
        CCannedServer::Answer slow;
        slow.body = m_server->fixtureText("lookup-pages/nohits.html");
        slow.held = true;
        m_server->answer("/slow", slow);
        ParserHtml loader;
        loader.setNetworkAccessManager(m_manager);
        loader.setType(DetailRequest);
        QSignalSpy details(&loader, &ParserHtml::finishParserDetail);
        const scriptStruct bundle = pageBundle(QStringLiteral(
            "PTools.setRequest({hits: PTools.findAllElements('li.hit', '', '')});"));
        loader.setPage(m_server->base() + "/slow", bundle, 0, 1);
        // The first load must have reached the server before it is replaced; otherwise the newer
        // page might only replace a load that never began.
        PK_TRY_VERIFY(m_server->requests.contains(QStringLiteral("/slow")));
        loader.setPage(m_server->base() + "/search", bundle, 0, 1);
        // Released only now, so the old answer can arrive while the newer page is loading or after
        // it.
        m_server->release(QStringLiteral("/slow"));
        QVERIFY(details.wait(pkWorkCeilingMs()));
        // The replaced page's script never runs: a sound loader passes at any
        // pace; the pause only gives a run a fault would start the time.
        QTest::qWait(1000);
        QCOMPARE(details.size(), 1);
        // 2 is the number of hits on the search page, so the one script run was on the newer page.
        QCOMPARE(details.first().first().value<Record>().value("hits"), QString("2"));
    }

    void selectorsAgreeWithLxml_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("selector");
        // Covers classes, ids, attribute tests, positions, child and descendant steps and a comma
        // list.
        const QStringList selectors = {
            "td.v", "td.k", "li[data-kind='a']", "li[data-kind]", "p.note", "p.note.extra",
            "#main a", "a[title='Two']", "div td:nth-child(2)", "#side .v", "ul.tags li:first-child",
            "table tr", "span", "li", "h1, span.year", "div > span"};
        // The row name starts with the page, so the same selector can be used on several pages and
        // still be told apart.
        for (const QString &selector : selectors)
            QTest::newRow(qPrintable("select " + selector)) << "select.html" << selector;
        for (const char *selector : {"li.hit", "li.hit span.name", "a", "ul#results > li"})
            QTest::newRow(qPrintable(QString("search ") + selector)) << "search.html" << selector;
        for (const char *selector : {"div.item h1", "img.cover", "span.year"})
            QTest::newRow(qPrintable(QString("detail ") + selector)) << "detail.html" << selector;
    }
    void selectorsAgreeWithLxml()
    {
        QFETCH(QString, page);
        QFETCH(QString, selector);
        // The oracle reads the same fixture from disk that the loader gets through the server.
        const QString file = QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/lookup-pages/") + page;
        QProcess oracle;
        oracle.start(systemPython(),
                     {QStringLiteral(PK_TESTS_SOURCE_DIR "/tools/css_select.py"), file, selector});
        // False also when the interpreter could not be started.
        QVERIFY(oracle.waitForFinished(pkWorkCeilingMs()));
        // Shows the oracle's own error output, for instance when one of its modules is not
        // installed.
        QVERIFY2(oracle.exitCode() == 0, oracle.readAllStandardError().constData());
        // The oracle prints a JSON object with the selector as key and the list of matching texts
        // as value.
        QStringList expected = QJsonDocument::fromJson(oracle.readAllStandardOutput())
                                         .object().value(selector).toVariant().toStringList();

        QString quoted = selector;
        // The selector goes into a single-quoted script string: li[data-kind='a'] becomes
        // li[data-kind=\'a\'].
        quoted.replace(QLatin1Char('\''), QLatin1String("\\'"));
        // "select.html" becomes "/select". One arg() fills both %1 places. getElements reads only
        // inside a stored element, so after the count the body is stored as set 0 and the texts
        // are read from there. They are joined with character 1, which keeps a text with commas or
        // line breaks in one piece.
        const Record r = detailOf("/" + page.section('.', 0, 0), QStringLiteral(
            "var count = PTools.findAllElements('%1', '', '');"
            "PTools.findAllElements('body', '', '');"
            "PTools.setRequest({count: count,"
            "  texts: PTools.getElements(0, 0, '%1', '', '').join('\\u0001')});").arg(quoted));
        QStringList texts = r.value("texts").split(QChar(1));
        // Splitting an empty string gives one empty entry, not an empty list, so a selector
        // without matches needs this to agree with the oracle.
        if (r.value("count").toInt() == 0)
            texts.clear();
        // Rendered text puts blanks between table cells where the markup has
        // none: the words must agree, not the spacing.
        const QRegularExpression blanks(QStringLiteral("\\s+"));
        for (QString &text : texts)
            text.remove(blanks);
        for (QString &text : expected)
            text.remove(blanks);
        QCOMPARE(r.value("count").toInt(), expected.size());
        // The lists are compared in order, so both engines must also agree on the order of the
        // matches.
        QCOMPARE(texts, expected);
    }

    void onlyWebAddressesAreLoaded_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("data") << "data:text/html,<p>root:x:0:0</p>";
        QTest::newRow("qrc") << "qrc:/qt-project.org/qmime/freedesktop.org.xml";
        QTest::newRow("ftp") << "ftp://127.0.0.1/";
        // The first address is a web address here and only its redirect leads to a file, so the
        // scheme has to be checked for each request, not just for the address given. {B} is
        // replaced with the server's base in the test.
        QTest::newRow("redirect to file") << "{B}/tofile";
    }
    void onlyWebAddressesAreLoaded()
    {
        QFETCH(QString, url);
        m_server->answer("/tofile", QByteArray(), 302, "file:///etc/passwd");
        url.replace("{B}", m_server->base());
        ParserHtml loader;
        loader.setNetworkAccessManager(m_manager);
        loader.setType(DetailRequest);
        QSignalSpy details(&loader, &ParserHtml::finishParserDetail);
        QSignalSpy failed(&loader, &ParserHtml::detailPageFailed);
        // If the script ran, it would hand back the page's text as a detail, which the checks
        // below would count.
        loader.setPage(url, pageBundle(QStringLiteral(
            "PTools.findAllElements('body', '', '');"
            "PTools.setRequest({body: PTools.getElements(0, 0, '*', '', '').join('')});")), 0, 1);
        // A refused address gives the empty page at once; a detail is then
        // not read at all, and says so.
        QVERIFY(failed.size() == 1 || failed.wait(pkWorkCeilingMs()));
        // No detail comes after: a sound loader passes at any pace; the
        // pause only gives one a fault would send the time.
        QTest::qWait(200);
        QCOMPARE(details.size(), 0);
        QCOMPARE(failed.size(), 1);
        // The frame is checked as well as the signals, since content could be loaded without being
        // handed over. "root:" would come from the file or the data address, "mime-info" from the
        // qrc one.
        const QString body = loader.page()->mainFrame()->toHtml();
        QVERIFY2(!body.contains("root:") && !body.contains("mime-info"), qPrintable(body));
    }

    void failingPageScriptsAreReported_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("error");
        QTest::newRow("throws") << "throw new Error('broken page script');"
                                << "Script error: Error: broken page script";
        // The 300 in the message is the budget set in the test body; change both together.
        QTest::newRow("never ends") << "while (true) {}" << "Script error: stopped after 300 ms";
    }
    void failingPageScriptsAreReported()
    {
        QFETCH(QString, script);
        QFETCH(QString, error);
        ParserHtml loader;
        loader.setScriptBudget(300);
        loader.setNetworkAccessManager(m_manager);
        loader.setType(DetailRequest);
        QSignalSpy finished(loader.page()->mainFrame(), &QWebFrame::loadFinished);
        QSignalSpy details(&loader, &ParserHtml::finishParserDetail);
        // Created before the load, so that it is there when the script's error is reported.
        PkMessageLog log;
        loader.setPage(m_server->base() + "/detail", pageBundle(script), 0, 1);
        // The load is waited for on its own, so a page that never arrives is not taken for a
        // missing script error.
        QVERIFY(finished.wait(pkWorkCeilingMs()));
        // The error (a throw, or the budget's stop of a script that runs on
        // until it) is the event waited for.
        PK_TRY_VERIFY2(log.lines.join('\n').contains(error), qPrintable(log.lines.join('\n')));
        // Neither script gets as far as handing anything over, and the loader must not make up a
        // detail for it.
        QCOMPARE(details.size(), 0);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its generated .moc has to be included
// after it.
PK_TEST_MAIN(TestPageLoader)
#include "tst_pageloader.moc"
