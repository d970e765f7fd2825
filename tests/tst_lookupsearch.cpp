// Searches and detail look-ups end to end: the fixture bundle and the shipped
// bundle's parsers against a local server, through the runner's requests, the
// XML reply walker and the page loader.

#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include "cannedserver.h"
#include "generouslimits.h"
#include "lookup/lookuplimits.h"
#include "lookup/script.h"
#include "lookupfixture.h"
#include "messagelog.h"
#include "peakmemory.h"
#include "testenv.h"

namespace {
// Reads one argument of one recorded emission as a string list. For searchResult, argument 0 holds
// the picture addresses, 1 the names and 2 the item ids, and the same index means the same hit in
// all three. The emission must exist, so callers check a wait or the spy's size first.
QStringList argList(const QSignalSpy &spy, int signal, int argument)
{
    return spy.at(signal).at(argument).toStringList();
}
} // namespace

// One server and one bundle serve every test, while each test makes its own runner. The server's
// request lists keep growing from test to test, so a test notes their size beforehand and reads
// from that index. Only the routes set in init() are put back between tests; a test that changes
// another shared route has to restore it itself.
class TestLookupSearch : public QObject
{
    Q_OBJECT

    CCannedServer *m_server = nullptr;
    // Built once in initTestCase() for the server's host and then handed to a fresh runner in each
    // test that uses the fixture parsers against this server.
    scriptStruct m_bundle;

    void serveReply(const QString &path, const QString &file)
    {
        m_server->page(path, m_server->fixtureText("lookup-replies/" + file), "text/xml");
    }
    void answer(const QString &path, const QByteArray &body, int status = 200)
    {
        m_server->answer(path, body, status);
    }

private slots:
    void initTestCase()
    {
        // The server has to exist before the bundle, because the bundle is built from its host.
        m_server = new CCannedServer;
        m_bundle = pkLookupFixtureBundle(m_server->host());
        // A failure here makes Qt Test skip all the test functions, which is clearer than each of
        // them failing on an empty bundle.
        QVERIFY(!m_bundle.sections.isEmpty());
        // The two pictures differ in colour so that a test can tell from the centre pixel which
        // address was loaded, and in which order.
        m_server->page("/img/red.png", CCannedServer::png(Qt::red), "image/png");
        m_server->page("/img/blue.png", CCannedServer::png(Qt::blue), "image/png");
        // These two page routes are set once and not by init(), so
        // pageAddressesAreReadAgainstThePage(), which replaces them, puts them back itself.
        m_server->fixture("/pages/search", "lookup-pages/search.html");
        m_server->fixture("/pages/detail/P1", "lookup-pages/detail.html");
    }
    void cleanupTestCase() { delete m_server; }
    // Qt Test calls this before each test function and before each data row, so limits and XML
    // answers changed by one row do not reach the next.
    void init()
    {
        // The reset drops limits that an earlier row tightened, such as the 500 ms time-out or the
        // 3000 ms deadline. The generous values must come second, since the reset would wipe them
        // out.
        CLookupLimits::current() = CLookupLimits();
        pkGenerousLookupLimits();
        // twoQuickSearchesShowOnlyTheSecond() clears its handler itself, but a failed check leaves
        // that function early, and the handler would then still be set here.
        m_server->onRequest = nullptr;
        // The title search and the ISBN search get the same three records, so tests tell the two
        // roads apart by the requested path and not by the hits.
        serveReply("/xml/search", "search.xml");
        serveReply("/xml/ISBN", "search.xml");
        serveReply("/xml/ASIN", "detail.xml");
        answer("/reviews/45", "<div>rating: 4.5 of 5</div>");
    }

    void xmlSearchGivesItsRecords()
    {
        Script runner;
        runner.setScript(m_bundle);
        // The spies are connected before the search starts, so a signal emitted during the call
        // itself is recorded too.
        QSignalSpy results(&runner, &Script::searchResult);
        QSignalSpy status(&runner, &Script::statusMes);
        // The count so far is also the index that the next request will take.
        const int before = m_server->rawRequests.size();
        // The accented letters and the space check the encoding: "é" goes out as its UTF-8 bytes
        // %C3%A9 and the space as %20, not as a plus sign.
        runner.setNameAndCode(QStringLiteral("Café crème"), QString(), "Amazon", "Veruz", "English");
        QVERIFY(results.wait(pkWorkCeilingMs()));
        QCOMPARE(argList(results, 0, 1), QStringList({"First", "Second", "Third"}));
        QCOMPARE(argList(results, 0, 2), QStringList({"B1", "B2", "B3"}));
        // Only the first record has a picture. The others keep an empty entry, since dropping them
        // would shift the addresses against names and ids.
        QCOMPARE(argList(results, 0, 0),
                 QStringList({m_server->base() + "/img/red.png", QString(), QString()}));
        // A search that found hits ends with an empty status message; the failing searches below
        // leave a text there.
        QCOMPARE(status.last().first().toString(), QString());
        QVERIFY(runner.getResImage().contains("<ItemSearchResponse"));
        // The raw request: the term percent-encoded as the script built it,
        // the localization's code and a time stamp; no header of our own.
        const QByteArray raw = m_server->rawRequests.value(before);
        // If no request came, value() gives an empty array and the match fails with a message
        // instead of reading past the end. The colons of the time must arrive encoded as %3A.
        QVERIFY2(QRegularExpression("^GET /xml/search\\?q=Caf%C3%A9%20cr%C3%A8me&lang=en&ts="
                                    "\\d{4}-\\d\\d-\\d\\dT\\d\\d%3A\\d\\d%3A\\d\\dZ HTTP/1.1\r\n")
                     .match(QString::fromLatin1(raw)).hasMatch(),
                 raw.constData());
        QVERIFY(raw.contains("\r\nHost: " + m_server->host().toLatin1()));
        QVERIFY(!raw.contains("Authorization"));
    }

    void codeSearchAsksByIsbn()
    {
        Script runner;
        runner.setScript(m_bundle);
        QSignalSpy results(&runner, &Script::searchResult);
        const int before = m_server->requests.size();
        // With an empty name and a code, the runner picks the ISBN look-up. Type and id are set
        // within the call, so they are checked before any reply is waited for.
        runner.setNameAndCode(QString(), "9780000000002", "Amazon", "Veruz", "English");
        QCOMPARE(runner.getIdType(), QString("ISBN"));
        QCOMPARE(runner.getItemId(), QString("9780000000002"));
        QVERIFY(results.wait(pkWorkCeilingMs()));
        QCOMPARE(m_server->requests.value(before), QString("/xml/ISBN?id=9780000000002"));
        QCOMPARE(argList(results, 0, 2).size(), 3);
        // A title search afterwards runs the title script; the type stays.
        runner.setNameAndCode("x", QString(), "Amazon", "Veruz", "English");
        QCOMPARE(runner.getIdType(), QString("ISBN"));
    }

    // An answer that is no list of hits says so: an error page found
    // nothing, a reply that stalled or broke off is named for what it was.
    // A good reply without hits is "Not found" as well.
    void xmlSearchBadReplies_data()
    {
        // An empty "reported" marks the rows where no searchResult may come at all. In the other
        // rows one must come, with no hits and with this text as the last status.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("reported");
        QTest::newRow("no items") << 200 << QByteArray("<?xml version='1.0'?><R><Items/></R>") << ""
                                  << "Not found";
        QTest::newRow("500") << 500 << QByteArray("Internal error") << "" << "Not found";
        QTest::newRow("404 with XML") << 404 << QByteArray("<R><Items/></R>") << "" << "Not found";
        // An empty or malformed body with status 200 gives neither hits nor a "Not found", unlike
        // the well-formed reply without items above.
        QTest::newRow("empty body") << 200 << QByteArray() << "" << "";
        QTest::newRow("broken XML") << 200 << QByteArray("<R><Item><ASIN>B1</R>") << "" << "";
        QTest::newRow("never answers") << 200 << QByteArray("<R/>") << "stall" << "The site stopped answering.";
        QTest::newRow("closed mid-body") << 200 << QByteArray("<R><Items><Item/></Items></R>")
                                         << "cut" << "The download broke off.";
    }
    void xmlSearchBadReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shape);
        QFETCH(QString, reported);
        CCannedServer::Answer a;
        a.status = status;
        a.body = body;
        a.stall = shape == "stall";
        // For the "cut" row the body has 29 bytes, so the connection closes after 14 of them, with
        // "<R><Items><Ite" sent. The other rows pass -1 and are not cut.
        a.closeAfter = shape == "cut" ? body.size() / 2 : -1;
        // This replaces the answer that init() set for the same path; the next init() puts the
        // good reply back.
        m_server->answer("/xml/search", a);
        // A time-out against a server that sends nothing may be short.
        if (a.stall)
            CLookupLimits::current().downloadMs = 500;
        Script runner;
        runner.setScript(m_bundle);
        QSignalSpy results(&runner, &Script::searchResult);
        QSignalSpy status2(&runner, &Script::statusMes);
        runner.setNameAndCode("t", QString(), "Amazon", "Veruz", "English");
        // The status is read only after searchResult has arrived, so the message must have been
        // sent by then.
        if (!reported.isEmpty()) {
            QVERIFY(results.wait(pkWorkCeilingMs()));
            QVERIFY(argList(results, 0, 1).isEmpty());
            QCOMPARE(status2.last().first().toString(), reported);
        } else {
            // A sound runner reports nothing at any pace; the pause only gives a
            // report that a fault would send the time to come.
            QTest::qWait(800);
            QCOMPARE(results.size(), 0);
        }
    }

    // Offline or refused: the site could not be reached, on the web-service
    // road and on the page road alike; not "Not found".
    void unreachableSiteIsSaidSo_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::newRow("web service") << "Amazon";
        QTest::newRow("page") << "Pages";
    }
    void unreachableSiteIsSaidSo()
    {
        QFETCH(QString, parser);
        // The server is not asked here. The test builds its own bundle for a local port where
        // nothing listens, and both parsers run into the same refused connection.
        const QString host = QStringLiteral("127.0.0.1:%1").arg(CCannedServer::closedPort());
        Script runner;
        runner.setScript(pkLookupFixtureBundle(host));
        QSignalSpy results(&runner, &Script::searchResult);
        QSignalSpy status(&runner, &Script::statusMes);
        runner.setNameAndCode("t", QString(), parser, "Veruz", "English");
        QVERIFY(results.wait(pkWorkCeilingMs()));
        QVERIFY(argList(results, 0, 1).isEmpty());
        QCOMPARE(status.last().first().toString(), QStringLiteral("The site could not be reached."));
    }

    // Search, detail and field-list replies are bounded like pages: a server
    // that drips a byte a second or never stops sending cannot hold the
    // runner. Each request ends within its limits, the dialogs' waits end,
    // and the memory stays low.
    void repliesThatNeverEnd_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("endless");
        QTest::newRow("search drips") << "search" << false;
        QTest::newRow("search endless") << "search" << true;
        QTest::newRow("detail drips") << "detail" << false;
        QTest::newRow("detail endless") << "detail" << true;
        QTest::newRow("field list drips") << "fields" << false;
        QTest::newRow("field list endless") << "fields" << true;
    }
    // The three requests end differently. A search still gives an empty searchResult and a reason,
    // a detail look-up gives a reason but no fieldsClose, and a field list gives no signal, so its
    // end shows only in the server's count of closed connections.
    void repliesThatNeverEnd()
    {
        QFETCH(QString, request);
        QFETCH(bool, endless);
        // Set before the runner starts its request. At one byte a second the 4000-byte body would
        // take over an hour, so in the drip rows this deadline ends the request long before the
        // reply is complete.
        CLookupLimits::current().deadlineMs = 3000;
        CCannedServer::Answer never;
        never.type = "text/xml";
        never.body = QByteArray(4000, ' ');
        never.endless = endless;
        if (!endless) {
            never.dripBytes = 1;
            never.dripIntervalMs = 1000;
        }
        // The answer must sit on the path that the row's request will ask for: title search, item
        // detail or the field list of "stamps".
        const QString path = request == "search" ? "/xml/search"
                             : request == "detail" ? "/xml/ASIN"
                                                   : "/colnect/fields/stamps";
        m_server->answer(path, never);
        Script runner;
        runner.setScript(m_bundle);
        QSignalSpy results(&runner, &Script::searchResult);
        QSignalSpy status(&runner, &Script::statusMes);
        QSignalSpy closed(&runner, &Script::fieldsClose);
        QSignalSpy block(&runner, &Script::blockInterface);
        QSignalSpy fields(&runner, &Script::finishParserFieldColnect);
        // Earlier tests have closed connections too, so the end of this request shows as a rise
        // above this count and not as a fixed number.
        const int ended = m_server->closedConnections;
        // Created just before the request, so the growth checked at the end is measured from here.
        CPeakMemory memory;
        if (request == "search") {
            runner.setNameAndCode("t", QString(), "Amazon", "Veruz", "English");
            QVERIFY(results.wait(pkWorkCeilingMs()));
            QVERIFY(argList(results, 0, 1).isEmpty());
            QVERIFY(!status.last().first().toString().isEmpty());
        } else if (request == "detail") {
            // A detail look-up needs to know its parser. Without a search before it,
            // setTypeOperation() names it.
            runner.setTypeOperation("Amazon");
            runner.addWebId("B1");
            // The reason is given; no cut reply passes for a detail.
            QVERIFY(status.wait(pkWorkCeilingMs()));
            QVERIFY(!status.last().first().toString().isEmpty());
            QCOMPARE(closed.size(), 0);
            // Only the blockInterface from the start of the look-up has been sent when the reason
            // arrives. After a good reply a second one, carrying false, follows.
            QCOMPARE(block.size(), 1);
            QVERIFY(runner.getPres().values.isEmpty());
        } else {
            runner.setTypeOperation("Colnect");
            runner.setFieldsColnect("stamps");
            // No signal of the runner tells that the list was given up, so the test waits for the
            // server to see the connection close and then checks that nothing was reported.
            PK_TRY_WORK_VERIFY(m_server->closedConnections > ended);
            QCOMPARE(fields.size(), 0);
            QVERIFY(runner.getListFields().isEmpty());
        }
        // For searches and details the signal may come before the server notices the closed
        // connection, so this waits as well. For the field list the condition already holds.
        PK_TRY_WORK_VERIFY(m_server->closedConnections > ended);
        // In the endless rows a runner that kept all it received until the deadline would show up
        // here; growth must stay under 100 MB.
        QVERIFY2(memory.growthMB() < 100.0, qPrintable(QString::number(memory.growthMB())));
    }

    // Search as you type: the first search's reply arrives first, after the
    // second search was sent; it is dropped, and the second's is shown.
    // Both answers are held until the second search has asked, then sent in
    // that order.
    void twoQuickSearchesShowOnlyTheSecond()
    {
        // One search goes by title and the other by code, so they ask different paths and each
        // reply can be held and released on its own.
        CCannedServer::Answer first;
        first.body = m_server->fixtureText("lookup-replies/search.xml");
        first.held = true;
        m_server->answer("/xml/search", first);
        CCannedServer::Answer second;
        second.body = m_server->fixtureText("lookup-replies/second.xml");
        second.held = true;
        m_server->answer("/xml/ISBN", second);
        // The handler is called with the path of each request and ignores all but the second
        // search's. Releasing the title reply first makes the outdated answer arrive ahead of the
        // wanted one.
        m_server->onRequest = [this](const QString &path) {
            if (path != QLatin1String("/xml/ISBN"))
                return;
            m_server->release("/xml/search");
            m_server->release("/xml/ISBN");
        };
        Script runner;
        runner.setScript(m_bundle);
        QSignalSpy results(&runner, &Script::searchResult);
        runner.setNameAndCode("fir", QString(), "Amazon", "Veruz", "English");
        runner.setNameAndCode(QString(), "999", "Amazon", "Veruz", "English");
        QVERIFY(results.wait(pkWorkCeilingMs()));
        m_server->onRequest = nullptr;
        // The dropped reply never shows: a sound runner passes whatever the
        // pause, which only gives a reply a fault would show the time to come.
        QTest::qWait(1000);
        // One emission in all: the outdated reply must not even produce an empty result, which
        // would clear the hits on screen.
        QCOMPARE(results.size(), 1);
        QCOMPARE(argList(results, 0, 1), QStringList({"Only the second"}));
    }

    void webServiceDetailGivesValuesAndPictures()
    {
        Script runner;
        runner.setScript(m_bundle);
        // The search's reply is not waited for. The call is there to set the parser, site and
        // language, which the "Links" value below must contain.
        runner.setNameAndCode("t", QString(), "Amazon", "Veruz", "English");
        QSignalSpy block(&runner, &Script::blockInterface);
        QSignalSpy closed(&runner, &Script::fieldsClose);
        runner.addWebId("B1");
        // The interface is blocked within addWebId() itself, before any reply can be handled, so
        // this needs no wait. The release with false has come by the time fieldsClose has.
        QCOMPARE(block.size(), 1);
        QCOMPARE(block.first().first().toBool(), true);
        QVERIFY(closed.wait(pkWorkCeilingMs()));
        QCOMPARE(block.last().first().toBool(), false);
        QVERIFY(m_server->requests.contains("/xml/ASIN?id=B1"));
        const presData pres = runner.getPres();
        // "imgUrl" comes before "imgUrlSmall": red, then blue.
        QCOMPARE(pres.images.size(), 2);
        QCOMPARE(pkCentreColour(pres.images.at(0)), QColor(Qt::red));
        QCOMPARE(pkCentreColour(pres.images.at(1)), QColor(Qt::blue));
        QCOMPARE(pres.values.value("Title"), QString("First"));
        QCOMPARE(pres.values.value("Links"),
                 QString("Amazon(Veruz)(English):%1/dp/B1").arg(m_server->base()));
        QCOMPARE(pres.values.value("Description"), QString("Bold story"));
        QCOMPARE(pres.values.value("Rating"), QString("5"));
        QCOMPARE(pres.values.value("Post"), QString("yes"));
        // Picture addresses are used up for loading and must not show as a field of the item.
        QVERIFY(!pres.values.contains("imgUrl"));
    }

    // A complete reply without a record still ends in fieldsClose, with no values and no pictures.
    // This differs from a reply that was cut by a limit, where fieldsClose does not come.
    void emptyDetailStillEndsTheWait()
    {
        m_server->page("/xml/ASIN", "<?xml version='1.0'?><R/>", "text/xml");
        Script runner;
        runner.setScript(m_bundle);
        runner.setTypeOperation("Amazon");
        QSignalSpy closed(&runner, &Script::fieldsClose);
        runner.addWebId("B9");
        QVERIFY(closed.wait(pkWorkCeilingMs()));
        QVERIFY(runner.getPres().values.isEmpty());
        QVERIFY(runner.getPres().images.isEmpty());
    }

    void pageParserSearch()
    {
        Script runner;
        runner.setScript(m_bundle);
        QSignalSpy results(&runner, &Script::searchResult);
        runner.setNameAndCode("alpha", QString(), "Pages", "Veruz", "English");
        QVERIFY(results.wait(pkWorkCeilingMs()));
        QCOMPARE(argList(results, 0, 1), QStringList({"Alpha", "Beta"}));
        QCOMPARE(argList(results, 0, 2), QStringList({"P1", "P2"}));
        QCOMPARE(argList(results, 0, 0).value(0), m_server->base() + "/img/red.png");
        // A code alone is searched as the name.
        const int before = m_server->requests.size();
        runner.setNameAndCode(QString(), "12345", "Pages", "Veruz", "English");
        QCOMPARE(runner.getSearchName(), QString("12345"));
        // wait() looks for a new emission, so the result of the first search, already in the spy,
        // does not satisfy it.
        QVERIFY(results.wait(pkWorkCeilingMs()));
        QCOMPARE(m_server->requests.value(before), QString("/pages/search?q=12345"));
    }

    void pageParserDetail()
    {
        Script runner;
        runner.setScript(m_bundle);
        runner.setNameAndCode("alpha", QString(), "Pages", "Veruz", "English");
        QSignalSpy closed(&runner, &Script::fieldsClose);
        QSignalSpy block(&runner, &Script::blockInterface);
        runner.addWebId("P1");
        QVERIFY(closed.wait(pkWorkCeilingMs()));
        // By the time fieldsClose arrives the page road has sent blockInterface once, while the
        // web-service road above has already sent the release as well.
        QCOMPARE(block.size(), 1);
        const presData pres = runner.getPres();
        QCOMPARE(pres.values.value("Title"), QString("Alpha Book"));
        QCOMPARE(pres.values.value("Year"), QString("1999"));
        QCOMPARE(pres.values.value("Checked"), QString("1"));
        QVERIFY(!pres.values.contains("imgUrl"));
        QCOMPARE(pres.images.size(), 1);
        QCOMPARE(pkCentreColour(pres.images.first()), QColor(Qt::red));
    }

    // The values a script handed over for one item never reach the next.
    void detailDataStartsEmptyForEachLookUp()
    {
        Script runner;
        runner.setScript(m_bundle);
        runner.setNameAndCode("alpha", QString(), "Pages", "Veruz", "English");
        QSignalSpy closed(&runner, &Script::fieldsClose);
        runner.addWebId("P1");
        QVERIFY(closed.wait(pkWorkCeilingMs()));
        // Makes sure that the first item's script did hand over "Checked"; without this the later
        // check that it is gone would prove nothing.
        QVERIFY(runner.getDetailData().toMap().contains("Checked"));
        runner.setTypeOperation("Amazon");
        runner.addWebId("B2"); // its post-processing script sets nothing
        // Checked before the reply can arrive: the values are emptied when a look-up starts, not
        // when it ends, so a waiting dialog cannot read the last item's.
        QVERIFY(runner.getPres().values.isEmpty());
        QVERIFY(closed.wait(pkWorkCeilingMs()));
        const presData pres = runner.getPres();
        // The detail route gives the same record for any id, hence "First" for B2 as well. Only
        // the post-processing depends on the id, which is why "Post" is missing.
        QCOMPARE(pres.values.value("Title"), QString("First"));
        QVERIFY(!pres.values.contains("Checked"));
        QVERIFY(!pres.values.contains("Post"));
    }

    // Picture addresses of hits and details are read against the page they
    // come from (its base element included) before the scheme rule.
    void pageAddressesAreReadAgainstThePage_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("thumbnail");
        QTest::addColumn<QString>("cover");
        QTest::addColumn<QString>("expected");   // the hit's picture address, after {BASE}
        QTest::addColumn<int>("pictures");
        QTest::newRow("from the root") << "" << "/img/red.png" << "/img/blue.png" << "/img/red.png" << 1;
        // The search page is /pages/search, so "img/red.png" becomes /pages/img/red.png. The
        // detail page is /pages/detail/P1, so "../../img/blue.png" climbs two folders to
        // /img/blue.png.
        QTest::newRow("beside the page") << "" << "img/red.png" << "../../img/blue.png"
                                         << "/pages/img/red.png" << 1;
        // The base element wins over the page's own address: "red.png" is read against /img/ and
        // not against /pages/.
        QTest::newRow("base element") << "<base href='http://{HOST}/img/'>" << "red.png" << "blue.png"
                                      << "/img/red.png" << 1;
        // An empty "expected" means that the hit may not carry an http address; for the detail no
        // picture may be loaded.
        QTest::newRow("not the web") << "" << "data:image/png;base64,AAAA" << "file:///etc/passwd"
                                     << "" << 0;
    }
    void pageAddressesAreReadAgainstThePage()
    {
        QFETCH(QString, head);
        QFETCH(QString, thumbnail);
        QFETCH(QString, cover);
        QFETCH(QString, expected);
        QFETCH(int, pictures);
        head.replace("{HOST}", m_server->host());
        // A failed QVERIFY or QCOMPARE returns from the function at once. The guard runs on that
        // way out too, so later tests get the fixture pages back.
        const auto restore = qScopeGuard([this] {
            m_server->fixture("/pages/search", "lookup-pages/search.html");
            m_server->fixture("/pages/detail/P1", "lookup-pages/detail.html");
        });
        m_server->page("/pages/img/red.png", CCannedServer::png(Qt::red), "image/png");
        m_server->page("/pages/search", ("<html><head>" + head + "</head><body><ul><li class='hit'>"
                                         "<a href='P1'>open</a><img src='" + thumbnail + "'>"
                                         "<span class='name'>Alpha</span></li></ul></body></html>").toUtf8());
        m_server->page("/pages/detail/P1", ("<html><head>" + head + "</head><body><div class='item'>"
                                            "<h1>Alpha Book</h1><span class='year'>1999</span><img class='cover'"
                                            " src='" + cover + "'></div></body></html>").toUtf8());
        Script runner;
        runner.setScript(m_bundle);
        QSignalSpy results(&runner, &Script::searchResult);
        runner.setNameAndCode("alpha", QString(), "Pages", "Veruz", "English");
        QVERIFY(results.wait(pkWorkCeilingMs()));
        const QString image = argList(results, 0, 0).value(0);
        if (expected.isEmpty())
            QVERIFY2(!image.startsWith("http"), qPrintable(image));
        else
            QCOMPARE(image, m_server->base() + expected);
        QSignalSpy closed(&runner, &Script::fieldsClose);
        runner.addWebId("P1");
        QVERIFY(closed.wait(pkWorkCeilingMs()));
        QCOMPARE(runner.getPres().images.size(), pictures);
        // The row without pictures has an empty list, and first() must not be called on one.
        if (pictures)
            QCOMPARE(pkCentreColour(runner.getPres().images.first()), QColor(Qt::blue));
    }

    // Each catalogue item takes two replies: a JSON array of cells and a page that names the
    // country.
    void catalogueDetail()
    {
        answer("/colnect/item/77", "[\"a\",\"b\",null,\"c\"]");
        answer("/page/77", "<b>Colnectland</b>");
        answer("/colnect/item/78", "[\"d\"]");
        answer("/page/78", "<i>no country here</i>");
        Script runner;
        runner.setScript(m_bundle);
        runner.setTypeOperation("Colnect");
        QSignalSpy block(&runner, &Script::blockInterface);
        runner.addWebId("77");
        // A look-up sends blockInterface twice, at its start and at its end, so the second
        // emission marks the end. The next item therefore raises the count to 4.
        PK_TRY_WORK_COMPARE(block.size(), 2);
        // A null cell becomes an empty string and keeps its place, so the later cells stay in
        // their columns; joined, the row reads "a|b||c".
        QCOMPARE(runner.getRowsData(), QStringList({"a", "b", "", "c"}));
        presData pres = runner.getPres();
        QCOMPARE(pres.values.value("Cells"), QString("a|b||c"));
        QCOMPARE(pres.values.value("Name"), QString("ab"));
        QCOMPARE(pres.values.value("Country"), QString("Colnectland"));
        QVERIFY(pres.values.contains("Themes"));
        QCOMPARE(pres.images.size(), 1);
        // The next item's page names no country: the last item's is not reused.
        runner.addWebId("78");
        PK_TRY_WORK_COMPARE(block.size(), 4);
        pres = runner.getPres();
        QCOMPARE(pres.values.value("Cells"), QString("d"));
        QCOMPARE(pres.values.value("Country"), QString());
    }

    void catalogueFieldList_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<QStringList>("fields");
        // "Seen" is not in the reply; it stands at the end of each list that is reported.
        QTest::newRow("English keeps Name En")
            << QByteArray("[\"Name\",\"Name En\",\"Year\"]") << "English" << true
            << QStringList({"Name", "Name En", "Year", "Seen"});
        QTest::newRow("other language drops Name En")
            << QByteArray("[\"Name\",\"Name En\",\"Year\"]") << "Deutsch" << true
            << QStringList({"Name", "Year", "Seen"});
        QTest::newRow("empty cells kept") << QByteArray("[\"a\",\"\",\"b\"]") << "English" << true
                                          << QStringList({"a", "", "b", "Seen"});
        // The shortest reply that counts as a list is [""] with four characters, and it gives one
        // empty field. One character less, as in the next row, and nothing is reported.
        QTest::newRow("four characters") << QByteArray("[\"\"]") << "English" << true
                                         << QStringList({"", "Seen"});
        QTest::newRow("three characters") << QByteArray("[\"]") << "English" << false << QStringList();
        QTest::newRow("empty") << QByteArray() << "English" << false << QStringList();
    }
    void catalogueFieldList()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, lang);
        QFETCH(bool, reported);
        QFETCH(QStringList, fields);
        answer("/colnect/fields/stamps", body);
        Script runner;
        runner.setScript(m_bundle);
        runner.setTypeOperation("Colnect");
        QSignalSpy done(&runner, &Script::finishParserFieldColnect);
        const int before = m_server->requests.size();
        // The language is set before the list is asked for, as it decides whether "Name En" stays
        // in.
        runner.setLang(lang);
        runner.setFieldsColnect("stamps");
        // A list that is not reported: a sound runner passes whatever the
        // short wait, which only gives a report a fault would send the time
        // to come.
        QCOMPARE(done.wait(reported ? pkWorkCeilingMs() : 800), reported);
        // The whole tail of the list is compared, so a second request would fail the test as well
        // as a wrong path.
        QCOMPARE(m_server->requests.mid(before), QStringList({"/colnect/fields/stamps"}));
        QCOMPARE(runner.getListFields(), fields);
        // The reported fields also become the parser's selection, each followed by a semicolon:
        // "NEW_SCRIPT;Name;Year;Seen;" for the second row.
        if (reported)
            QCOMPARE(runner.getParserSel("Colnect"), "NEW_SCRIPT;" + fields.join(';') + ';');
    }

    void scriptsThatFailReportNothing_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("error");
        QTest::newRow("throws") << "Throws" << "Script error: Error: no address today";
        QTest::newRow("never ends") << "Endless" << "Script error: stopped after 300 ms";
    }
    void scriptsThatFailReportNothing()
    {
        QFETCH(QString, parser);
        QFETCH(QString, error);
        Script runner;
        // The budget in milliseconds must match the "300 ms" in the expected message of the
        // endless script.
        runner.setScriptBudget(300);
        runner.setScript(m_bundle);
        QSignalSpy results(&runner, &Script::searchResult);
        // Opened before the search, since a script may fail while setNameAndCode() is still
        // running.
        PkMessageLog log;
        runner.setNameAndCode("t", QString(), parser, "Veruz", "English");
        // The error (a throw, or the budget's stop of a script that runs on
        // until it) is the event waited for.
        PK_TRY_VERIFY2(log.lines.join('\n').contains(error), qPrintable(log.lines.join('\n')));
        QCOMPARE(results.size(), 0);
    }

    void scriptAddressesOutsideTheWebAreRefused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("data") << "data:text/html,<p>root:x:0:0:inline</p>";
        QTest::newRow("qrc") << "qrc:/qt-project.org/qmime/freedesktop.org.xml";
    }
    void scriptAddressesOutsideTheWebAreRefused()
    {
        QFETCH(QString, address);
        Script runner;
        runner.setScript(m_bundle);
        QSignalSpy results(&runner, &Script::searchResult);
        PkMessageLog log;
        // The address under test travels as the search name, which the "Escape" parser turns into
        // its request.
        runner.setNameAndCode(address, QString(), "Escape", "Veruz", "English");
        // A refused request may report its empty result within the call above. wait() would then
        // look for a second emission and time out, so the count is checked first.
        QVERIFY(results.size() == 1 || results.wait(pkWorkCeilingMs()));
        const QString shown = argList(results, 0, 1).join(QString());
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
        // One refusal is logged, which shows that the empty result came from the address rule and
        // not from a failed load.
        QCOMPARE(log.count("Refused request:"), 1);
    }

    // No setScript() is called here, so the runner has no parsers. Both a search and a direct
    // detail request must then do nothing.
    void withoutInitNothingIsSent()
    {
        Script runner;
        QSignalSpy results(&runner, &Script::searchResult);
        QSignalSpy block(&runner, &Script::blockInterface);
        const int before = m_server->requests.size();
        runner.setNameAndCode("t", QString(), "Amazon", "Veruz", "English");
        runner.getDetailDataAmazon("B1", "ASIN");
        // A sound runner sends and reports nothing at any pace; the pause
        // only gives a request a fault would send the time to show.
        QTest::qWait(300);
        QCOMPARE(results.size() + block.size(), 0);
        QCOMPARE(m_server->requests.size(), before);
    }

    // The shipped bundle's page parser, its site (the program's setting)
    // pointed at the local server, finds hits and a detail record with its
    // picture.
    void shippedParserEndToEnd()
    {
        const scriptStruct shipped = Script::loadParsers(pkTestDataFolder() + "templates/parsers");
        QVERIFY(!shipped.sections.isEmpty());
        m_server->fixture("/search", "lookup-pages/worldcat-search.html");
        m_server->fixture("/title/1001", "lookup-pages/worldcat-detail.html");
        Script runner;
        // The address ends in a slash, yet the "Links" value below has only one slash before
        // "title", so the join must not double it.
        runner.setSiteAddress(m_server->base() + "/");
        runner.setScript(shipped);
        QCOMPARE(runner.getParserList(), QStringList({"Worldcat"}));
        QSignalSpy results(&runner, &Script::searchResult);
        const int before = m_server->requests.size();
        runner.setNameAndCode("stamps of europe", QString(), "Worldcat", "Veruz", "English");
        QVERIFY(results.wait(pkWorkCeilingMs()));
        QCOMPARE(m_server->requests.value(before),
                 QString("/search?q=stamps%20of%20europe&itemSubTypeModified=book-printbook&lang=en"));
        QCOMPARE(argList(results, 0, 1), QStringList({"Stamps of Europe / A. Collector", "Coins"}));
        QCOMPARE(argList(results, 0, 2), QStringList({"1001", "1002"}));

        // The same runner goes on from the search to the detail, so the id looked up is one that
        // the search has just returned.
        QSignalSpy closed(&runner, &Script::fieldsClose);
        runner.addWebId("1001");
        QVERIFY(closed.wait(pkWorkCeilingMs()));
        const presData pres = runner.getPres();
        QCOMPARE(pres.values.value("Title"), QString("Stamps of Europe"));
        QCOMPARE(pres.values.value("Authors"), QString("A. Collector"));
        QCOMPARE(pres.values.value("ISBN / ID"), QString("9780000000002"));
        QCOMPARE(pres.values.value("Year"), QString("1999"));
        QCOMPARE(pres.values.value("Subject"), QString("Stamps, Europe"));
        QCOMPARE(pres.values.value("Links"), m_server->base() + "/title/1001");
        QCOMPARE(pres.images.size(), 1);
        QCOMPARE(pkCentreColour(pres.images.first()), QColor(Qt::blue));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it, or its meta-object would be missing at link time.
PK_TEST_MAIN(TestLookupSearch)
#include "tst_lookupsearch.moc"
