// The runner's value functions against a local server: item links, the item
// page, pictures, the rating, Base64 and the time stamp; every download is
// bounded in time and size and reaches only http and https.

#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include "cannedserver.h"
#include "generouslimits.h"
#include "hangguard.h"
#include "lookup/lookuplimits.h"
#include "lookup/script.h"
#include "lookupfixture.h"
#include "messagelog.h"
#include "platform/systemsources.h"
#include "testenv.h"

namespace {
// The index returned is that of the first section with this name, or -1 when there is none. The
// tests hand it straight to callScript(), so a renamed fixture section shows up there as a failed
// call.
int sectionOf(const scriptStruct &bundle, const QString &name)
{
    for (int i = 0; i < bundle.sections.size(); ++i) {
        if (bundle.sections.at(i).name == name)
            return i;
    }
    return -1;
}

// The text is taken by value because replace() changes it in place. An address without {B}, such
// as a file: or data: one, comes back unchanged, so one data table can mix server addresses and
// foreign schemes.
QString withBase(QString text, const QString &base)
{
    return text.replace(QStringLiteral("{B}"), base);
}
} // namespace

class TestLookupValues : public QObject
{
    Q_OBJECT

    CCannedServer *m_server = nullptr;
    // Filled once in initTestCase() and then handed to a fresh Script in the tests that run script
    // code, so runners do not share state through each other.
    scriptStruct m_bundle;

    // The server lives for the whole run, so a path registered in one test is still there in the
    // next. Tests that need a page register it themselves and do not rely on the order of the
    // tests.
    void addAnswer(const QString &path, const QByteArray &body, int status = 200,
                   const QByteArray &location = QByteArray())
    {
        m_server->answer(path, body, status, location);
    }

private slots:
    void initTestCase()
    {
        // The server has to exist before the bundle, because the fixture scripts are built with
        // its host.
        m_server = new CCannedServer;
        m_bundle = pkLookupFixtureBundle(m_server->host());
        QVERIFY(!m_bundle.sections.isEmpty());

        // One plain red picture serves nearly all the paths below, so a test can tell by the
        // centre colour that the bytes arrived and were decoded.
        const QByteArray red = CCannedServer::png(Qt::red);
        m_server->page("/img/red.png", red, "image/png");
        m_server->page("/img/a-b", red, "image/png");
        m_server->page("/img/text", "this is not a picture", "image/png");
        // The body is a valid picture, so the status 404 is the one thing that can make the runner
        // turn it down.
        addAnswer("/img/missing", red, 404);
        CCannedServer::Answer stall;
        stall.type = "image/png";
        stall.body = red;
        stall.stall = true;
        m_server->answer("/img/stall", stall);
        // Copies the stall's type and body, so the stall flag has to be switched off again or
        // nothing would be sent.
        CCannedServer::Answer drip = stall;
        drip.stall = false;
        // Eight bytes every 150 ms come to about 40 bytes in 600 ms and at most about 48 in 800
        // ms. The smallest possible PNG has 67 bytes, so the shortened limits of the tests end the
        // download before the picture is whole.
        drip.dripBytes = 8;
        drip.dripIntervalMs = 150;
        m_server->answer("/img/drip", drip);
        // Starts from the drip, so the pieces are turned off. Half the body is sent at full speed
        // and the connection then closes, which makes this a broken download and not a slow one.
        CCannedServer::Answer cut = drip;
        cut.dripBytes = 0;
        cut.closeAfter = red.size() / 2;
        m_server->answer("/img/cut", cut);
        // The colours vary from pixel to pixel so that PNG compression cannot shrink the picture
        // much; a plain one of this size would fit well below the limit.
        QImage noise(300, 300, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 256, (x * y) % 256, (x ^ y) % 256));
        QByteArray big;
        QBuffer buffer(&big);
        buffer.open(QIODevice::WriteOnly);
        noise.save(&buffer, "PNG");
        // The same 64 KiB that init() sets as the picture limit. Were the file smaller, the row
        // "over the size limit" would test nothing.
        QVERIFY(big.size() > 64 * 1024);
        m_server->page("/img/big", big, "image/png");
    }
    void cleanupTestCase() { delete m_server; }
    // Qt Test runs this before each test function and again before each data row, so a limit that
    // one row shortens does not leak into the next.
    void init()
    {
        // A drip's request, too, only its time-out ends: the drip needs more
        // of the server's turns than the time-out lets pass.
        CLookupLimits::current() = CLookupLimits();
        pkGenerousLookupLimits();
        // Set last, so that the generous limits cannot put another value over it.
        CLookupLimits::current().maxPictureBytes = 64 * 1024;
    }

    void links()
    {
        Script runner;
        runner.setScript(m_bundle);
        runner.setNameAndCode(QStringLiteral("t"), QString(), QStringLiteral("Pages"),
                              QStringLiteral("Veruz"), QStringLiteral("English"));
        // An item given as an argument is used directly; the call without an argument further down
        // takes the item that getDetailData() was given.
        QCOMPARE(runner.getLinks(QStringLiteral("123")),
                 QStringLiteral("Pages(Veruz)(English):%1/pages/item/123").arg(m_server->base()));
        runner.getDetailData(QStringLiteral("77"));
        QCOMPARE(runner.getLinks(),
                 QStringLiteral("Pages(Veruz)(English):%1/pages/item/77").arg(m_server->base()));
        // A script that stores one address leaves the link base empty.
        QVERIFY(runner.callScript(sectionOf(m_bundle, "Escape"), 2));
        // With an empty link base the address is just the item, so "9" follows the colon directly.
        QCOMPARE(runner.getLinks(QStringLiteral("9")), QStringLiteral("Pages(Veruz)(English):9"));
        // Substitution takes the lowest placeholder left: values holding
        // "%1" do not bring in other values.
        runner.setNameAndCode(QStringLiteral("t"), QString(), QStringLiteral("Pages"),
                              QStringLiteral("%1"), QStringLiteral("%2"));
        // Takes the text before the first colon, which leaves the address out of the comparison.
        QCOMPARE(runner.getLinks(QStringLiteral("x")).section(':', 0, 0),
                 QStringLiteral("Pages(%1)(%2)"));
    }

    // The column "added" counts pictures for one call, and pictures() makes two. An empty
    // "requested" means that no picture request may reach the server at all.
    void pictures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("added");
        QTest::addColumn<QString>("requested");
        // The stall needs a short silence to end; the drip of a byte piece
        // every 150 ms takes well over a second, past this deadline, and a
        // busy machine only makes it slower.
        QTest::newRow("picture") << "{B}/img/red.png" << 1 << "/img/red.png";
        // The C++ escape stands for the address a\/b, and the backslash and slash together turn
        // into one dash, which gives /img/a-b.
        QTest::newRow("backslash slash becomes dash") << "{B}/img/a\\/b" << 1 << "/img/a-b";
        QTest::newRow("not a picture") << "{B}/img/text" << 0 << "/img/text";
        QTest::newRow("404 with picture bytes") << "{B}/img/missing" << 0 << "/img/missing";
        QTest::newRow("stall past the time-out") << "{B}/img/stall" << 0 << "/img/stall";
        QTest::newRow("drip past the time-out") << "{B}/img/drip" << 0 << "/img/drip";
        QTest::newRow("closed mid-body") << "{B}/img/cut" << 0 << "/img/cut";
        QTest::newRow("over the size limit") << "{B}/img/big" << 0 << "/img/big";
        QTest::newRow("empty address") << "" << 0 << "";
        QTest::newRow("file") << "file:///etc/passwd" << 0 << "";
        // The address carries a valid red picture, so it would be added if the data scheme were
        // let through. A body that cannot be decoded would not show the difference.
        QTest::newRow("data")
            << "data:image/png;base64," + QString::fromLatin1(CCannedServer::png(Qt::red).toBase64()) << 0 << "";
        QTest::newRow("qrc") << "qrc:/qt-project.org/qmessagebox/images/qtlogo-64.png" << 0 << "";
    }
    // Asks for the same address through getImg() and getImg2(), which is why both the pictures and
    // the requests are counted in pairs. A download that fails must still have been tried once by
    // each.
    void pictures()
    {
        QFETCH(QString, url);
        QFETCH(int, added);
        QFETCH(QString, requested);
        // The two failures need different limits. A stall sends nothing, so the limit on silence
        // ends it, while a drip keeps breaking the silence and has to be stopped by the deadline
        // for the whole download.
        if (url.endsWith("/img/stall"))
            CLookupLimits::current().downloadMs = 800;
        if (url.endsWith("/img/drip"))
            CLookupLimits::current().deadlineMs = 600;
        Script runner;
        runner.setScript(m_bundle);
        // The server keeps its requests over all tests and rows, so only those after this position
        // belong to this row.
        const int before = m_server->requests.size();
        {
            // The block ends the guard's life as soon as both downloads are over, so the checks
            // that follow are not under it.
            CHangGuard guard(QStringLiteral("pictures asked of a failing server"));
            runner.getImg(withBase(url, m_server->base()));
            runner.getImg2(withBase(url, m_server->base()));
        }
        const presData pres = runner.getPres();
        QCOMPARE(pres.images.size(), 2 * added);
        for (const QImage &picture : pres.images)
            QCOMPARE(pkCentreColour(picture), QColor(Qt::red));
        // The script may fetch other pages as well; the filter leaves the picture paths. The exact
        // list also shows that a failed picture is not asked for again.
        const QStringList sent = m_server->requests.mid(before).filter(QRegularExpression("^/img/"));
        if (requested.isEmpty())
            QVERIFY(sent.isEmpty());
        else
            QCOMPARE(sent, QStringList({requested, requested}));
    }

    // Covers getImagePixmap(), which returns its picture directly and reports a failure as a null
    // pixmap.
    void thumbnails()
    {
        Script runner;
        QCOMPARE(pkCentreColour(runner.getImagePixmap(m_server->base() + "/img/red.png").toImage()),
                 QColor(Qt::red));
        // A thumbnail costs at most its time, all told.
        CLookupLimits::current().thumbnailMs = 800;
        QVERIFY(runner.getImagePixmap(m_server->base() + "/img/stall").isNull());
        // The drip never falls silent for long, so it shows that the 800 ms count from the start
        // and not from the last piece.
        QVERIFY(runner.getImagePixmap(m_server->base() + "/img/drip").isNull());
        QVERIFY(runner.getImagePixmap(m_server->base() + "/img/text").isNull());
        QVERIFY(runner.getImagePixmap("file:///etc/passwd").isNull());
    }

    // An empty "pageStart" means that the script must see no page at all. "requests" counts what
    // the server received, so a followed redirect makes two.
    void itemPage_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("pageStart");
        QTest::addColumn<int>("requests");
        QTest::newRow("plain page") << "/page/plain" << "Plainland" << "<p><b>Plainland" << 1;
        QTest::newRow("redirect") << "/page/moved" << "Redirectia" << "<b>Redirectia" << 2;
        // One request: the server is asked for the redirect, and the file it names must not be
        // opened.
        QTest::newRow("redirect to file") << "/page/tofile" << "" << "" << 1;
        // Unlike a picture sent with an error status, a page sent with status 500 is kept and read
        // by the script.
        QTest::newRow("500 with body") << "/page/error" << "Errorland" << "<b>Errorland" << 1;
        QTest::newRow("404") << "/page/unknown" << "" << "" << 1;
        QTest::newRow("never answers") << "/page/stall" << "" << "" << 1;
        QTest::newRow("one byte a second") << "/page/drip" << "" << "" << 1;
        QTest::newRow("redirect to a page that breaks off") << "/page/tocut" << "" << "" << 2;
        QTest::newRow("zero byte ends the page") << "/page/zero" << "Zero" << "<b>Zero" << 1;
    }
    void itemPage()
    {
        QFETCH(QString, path);
        QFETCH(QString, country);
        QFETCH(QString, pageStart);
        QFETCH(int, requests);
        addAnswer("/page/plain", "<p><b>Plainland</b></p>");
        addAnswer("/page/moved", "", 302, "/page/target");
        addAnswer("/page/target", "<b>Redirectia</b>");
        addAnswer("/page/tofile", "", 302, "file:///etc/passwd");
        addAnswer("/page/error", "<b>Errorland</b>", 500);
        // The length has to be given, as the constructor would otherwise stop at the first zero
        // byte. The two marked-up words take 11 and 13 bytes and the zero between them one; the
        // literal's closing zero makes it 26.
        addAnswer("/page/zero", QByteArray("<b>Zero</b>\0<b>Hidden</b>", 26));
        CCannedServer::Answer stall;
        stall.stall = true;
        m_server->answer("/page/stall", stall);
        // A page that timed out or broke off is no page: the script sees none.
        CCannedServer::Answer drip;
        // 115 bytes at one a second would take almost two minutes. The deadline of 3000 ms below
        // ends it after about three bytes.
        drip.body = "<b>Dripland</b>" + QByteArray(100, ' ');
        drip.dripBytes = 1;
        drip.dripIntervalMs = 1000;
        m_server->answer("/page/drip", drip);
        addAnswer("/page/tocut", "", 302, "/page/cut");
        CCannedServer::Answer cut;
        // The marked-up word is 14 bytes long and the connection closes after 20, so the whole
        // word does arrive. A runner that kept partial pages would report Cutland, and the row
        // would fail.
        cut.body = "<b>Cutland</b>" + QByteArray(100, ' ');
        cut.closeAfter = 20;
        m_server->answer("/page/cut", cut);
        if (path == "/page/drip")
            CLookupLimits::current().deadlineMs = 3000;

        if (path == "/page/stall")
            CLookupLimits::current().downloadMs = 800;
        Script runner;
        runner.setScript(m_bundle);
        // Marks where this row's requests begin in the list the server keeps for the whole run.
        const int before = m_server->rawRequests.size();
        runner.getCountry(m_server->base() + path);
        if (pageStart.isEmpty())
            QVERIFY2(runner.htmlPage().isEmpty(), qPrintable(runner.htmlPage()));
        else
            QVERIFY2(runner.htmlPage().startsWith(pageStart), qPrintable(runner.htmlPage()));
        // Text that a password file would contain; it must not appear even when a redirect points
        // there.
        QVERIFY(!runner.htmlPage().contains("root:"));
        QVERIFY(!runner.htmlPage().contains("Hidden"));
        // value() gives an empty string when nothing was stored, which is what the rows with an
        // empty country expect.
        QCOMPARE(runner.pageValues().value(0), country);
        const QList<QByteArray> raw = m_server->rawRequests.mid(before);
        QCOMPARE(raw.size(), requests);
        // Goes over the redirected request too, so the name has to be sent again on the second
        // hop. The line break in the pattern ties the match to the start of a header line.
        for (const QByteArray &request : raw)
            QVERIFY2(request.contains("\r\nUser-Agent: MyOwnBrowser 1.0"), request.constData());
    }

    // An empty address must neither send a request nor clear what the previous page left, so the
    // old country is still there afterwards.
    void emptyPageAddressChangesNothing()
    {
        addAnswer("/page/plain", "<p><b>Plainland</b></p>");
        Script runner;
        runner.setScript(m_bundle);
        runner.getCountry(m_server->base() + "/page/plain");
        const int before = m_server->requests.size();
        runner.getCountry(QString());
        QCOMPARE(runner.pageValues().value(0), QString("Plainland"));
        QCOMPARE(m_server->requests.size(), before);
    }

    void hugePagesAreCapped()
    {
        // The size cap, not the clock, must end these downloads, however
        // busy the machine: the server has the whole body ready at once and
        // the waits are the work ceiling.
        QByteArray huge(50 * 1024 * 1024, 'x');
        // Placed at the front, so this country and rating are inside the part that is kept. 3.5
        // rounds to 4.
        huge.prepend("<b>Bigland</b> rating: 3.5 of 5 ");
        // Lies behind 50 MiB of filler. If the end were read and used, the rating would come from
        // 1.5 and not be 4.
        huge.append("<b>Tail</b> rating: 1.5 of 5");
        m_server->page("/page/huge", huge);
        huge.clear();
        Script runner;
        runner.setScript(m_bundle);
        runner.getCountry(m_server->base() + "/page/huge");
        const QString rating = runner.getRating(m_server->base() + "/page/huge");
        // The body is plain ASCII, one character per byte, so the length of the text can be
        // compared with a limit in bytes.
        QCOMPARE(runner.htmlPage().size(), int(CLookupLimits::current().maxPageBytes));
        QCOMPARE(runner.pageValues().value(0), QString("Bigland"));
        QCOMPARE(rating, QString("4"));
    }

    // An empty rating and "0" are different results: empty means that no rating was found, "0"
    // that one was found but held no number.
    void rating_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("rating");
        QTest::newRow("4.5 rounds up") << QByteArray("<i>rating: 4.5 of 5</i>") << "/r" << "5";
        QTest::newRow("4.49 rounds down") << QByteArray("rating: 4.49 of 5") << "/r" << "4";
        QTest::newRow("3.5") << QByteArray("rating: 3.5 of 5") << "/r" << "4";
        QTest::newRow("whole") << QByteArray("rating: 4 of 5") << "/r" << "4";
        QTest::newRow("second expression finds no number") << QByteArray("rating: . of") << "/r" << "0";
        QTest::newRow("no match gives no rating") << QByteArray("no stars here") << "/r" << "";
        QTest::newRow("empty address") << QByteArray("rating: 4.5 of 5") << "" << "";
        // The server has nothing at this path. The request is still made and counted, and the
        // result is empty.
        QTest::newRow("missing page") << QByteArray() << "/nothing-here" << "";
    }
    // Each row puts its own body on the same path /r, so the newest registration has to win over
    // the earlier ones.
    void rating()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, url);
        QFETCH(QString, rating);
        m_server->page("/r", page);
        Script runner;
        runner.setScript(m_bundle);
        const int before = m_server->requests.size();
        QCOMPARE(runner.getRating(url.isEmpty() ? QString() : m_server->base() + url), rating);
        QCOMPARE(m_server->requests.size() - before, url.isEmpty() ? 0 : 1);
    }

    // The bytes are written in hex, as toBase64() takes them. Lengths that are not a multiple of
    // three bring in the padding character.
    void base64MatchesCoreutils_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::newRow("fbff") << "fbff";
        QTest::newRow("ff") << "ff";
        QTest::newRow("signature-like") << "3e7f00a1ff90c4d2b8e6fbef0011223344556677889900aabbccddeeff";
        // Encodes as ++/77/vv, so both characters that need escaping occur and there is no
        // padding.
        QTest::newRow("all of + and /") << "fbeffbeffbef";
        QTest::newRow("one byte") << "00";
    }
    void base64MatchesCoreutils()
    {
        QFETCH(QString, hex);
        QProcess base64;
        // Without -w0 the tool breaks long output into lines, and the comparison would fail on the
        // line breaks.
        base64.start(QStringLiteral("base64"), {QStringLiteral("-w0")});
        QVERIFY(base64.waitForStarted(kPkEventCeilingMs));
        QByteArray bytes;
        for (int i = 0; i + 1 < hex.size(); i += 2)
            bytes.append(char(hex.mid(i, 2).toInt(nullptr, 16)));
        base64.write(bytes);
        // The tool reads to the end of its input, so without this it would never finish.
        base64.closeWriteChannel();
        QVERIFY(base64.waitForFinished(pkWorkCeilingMs()));
        QString expected = QString::fromLatin1(base64.readAllStandardOutput()).trimmed();
        // The replacements bring in no new plus, equals sign or slash, so their order does not
        // matter.
        expected.replace("+", "%2B").replace("=", "%3D").replace("/", "%2F");
        Script runner;
        const QString encoded = runner.toBase64(hex);
        QCOMPARE(encoded, expected);
        QVERIFY(!encoded.contains('+') && !encoded.contains('=') && !encoded.contains('/'));
        // The bits of fb ff split into 111110, 111111 and 1111 filled up with two zeros: 62, 63
        // and 60, or "+/8" and one padding sign, here in escaped form.
        QCOMPARE(runner.toBase64("fbff"), QString("%2B%2F8%3D"));
        QCOMPARE(runner.toBase64("ff"), QString("%2Fw%3D%3D"));
        // Text that is not hex gives an empty string.
        QCOMPARE(runner.toBase64("zz"), QString());
    }

    // The time stamp of a held clock, against date(1) for the same second:
    // no clock runs between the two.
    void timestampMatchesDate_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::newRow("ordinary") << Q_INT64_C(1700000000123);
        // The milliseconds have to be dropped, not rounded: this must still print second 20, the
        // same as the row above, and not 21.
        QTest::newRow("last millisecond of a second") << Q_INT64_C(1700000000999);
        QTest::newRow("leap day") << Q_INT64_C(951782400000);
    }
    void timestampMatchesDate()
    {
        QFETCH(qint64, msecs);
        QProcess date;
        // The integer division gives whole seconds. In the format %%3A prints a literal %3A, the
        // escaped colon that the runner's stamp carries too.
        date.start(QStringLiteral("date"), {QStringLiteral("-u"), QStringLiteral("-d"),
                                            QStringLiteral("@%1").arg(msecs / 1000),
                                            QStringLiteral("+%Y-%m-%dT%H%%3A%M%%3A%SZ")});
        QVERIFY(date.waitForFinished(pkWorkCeilingMs()));
        const QString expected = QString::fromLatin1(date.readAllStandardOutput()).trimmed();
        CSystemSources::setFixedTime(msecs);
        // A failed QCOMPARE returns from the function at once, so the clock is put back by a guard
        // and not by a last line.
        const auto restore = qScopeGuard([] { CSystemSources::setClock(nullptr); });
        Script runner;
        const QString stamp = runner.getTimestamp();
        QCOMPARE(stamp, expected);
        // Checks the form by itself, so two strings that are equal but empty or malformed would
        // not pass.
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d%3A\\d\\d%3A\\d\\dZ$").match(stamp).hasMatch());
    }

    // setFields waits for the item page and pictures: that time is not the
    // script's, so a short script budget does not stop the hand-over. The
    // test holds the budget's clock: the script's own work takes none of
    // it, and the wait for the picture (from the moment the server sees its
    // request) takes ten budgets.
    void handOverWaitsOutsideTheScriptBudget()
    {
        constexpr int budgetMs = 250;
        qint64 now = 0;
        int pictureRequests = 0;
        CSystemSources::setSteadyClock([&now] { return now; });
        // The test's clock moves only here: one picture request adds 2500 ms to a budget of 250
        // ms. If the wait were charged to the script, the budget would be used up ten times over.
        m_server->onRequest = [&now, &pictureRequests](const QString &path) {
            if (path == QLatin1String("/img/red.png")) {
                ++pictureRequests;
                now += 10 * budgetMs;
            }
        };
        // Both callbacks refer to local variables of this function, so they must be gone before it
        // returns, also when a check fails half way. The destructor sees to that.
        struct SRestore
        {
            CCannedServer *server;
            ~SRestore()
            {
                server->onRequest = nullptr;
                CSystemSources::setSteadyClock(nullptr);
            }
        } restore{m_server};
        addAnswer("/page/77", "<b>Slowland</b>");
        Script runner;
        runner.setScript(m_bundle);
        runner.setScriptBudget(budgetMs);
        runner.setTypeOperation("Colnect");
        PkMessageLog log;
        QSignalSpy unblocked(&runner, &Script::blockInterface);
        QVERIFY(runner.callScript(sectionOf(m_bundle, "Colnect"), 3));
        // Shows that the clock really jumped, and once; without the jump the missing script error
        // below would prove nothing.
        QCOMPARE(pictureRequests, 1);
        QCOMPARE(log.count("Script error:"), 0);
        QCOMPARE(runner.getPres().images.size(), 1);
        QCOMPARE(unblocked.size(), 1);
        QCOMPARE(runner.getPres().values.value("Name"), QString("ab"));
    }

    void onlyWebSchemesReachTheNetwork_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("http") << "{B}/page/plain" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        // Has a body of its own, so a request let through would be seen by its content as well as
        // by the missing error.
        QTest::newRow("data") << "data:text/plain,root:x:0:0" << false;
        QTest::newRow("qrc") << "qrc:/qt-project.org/qmime/freedesktop.org.xml" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/x" << false;
        QTest::newRow("no scheme") << "/etc/passwd" << false;
    }
    // Asks the runner's network manager directly, so the rule on schemes is tested where requests
    // leave and not in the single value functions.
    void onlyWebSchemesReachTheNetwork()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        addAnswer("/page/plain", "<p><b>Plainland</b></p>");
        Script runner;
        QNetworkReply *reply = runner.networkManager()->get(QNetworkRequest(QUrl(withBase(url, m_server->base()))));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // A refused request may have finished before the spy was connected, and waiting for its
        // signal would then run into the time-out.
        QVERIFY(reply->isFinished() || finished.wait(pkWorkCeilingMs()));
        const QByteArray body = reply->readAll();
        QCOMPARE(reply->error() == QNetworkReply::NoError, allowed);
        QCOMPARE(body.isEmpty(), !allowed);
        delete reply;
    }
};

PK_TEST_MAIN(TestLookupValues)
#include "tst_lookupvalues.moc"
