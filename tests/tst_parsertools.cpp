// The look-up host that page scripts see as "PTools": its text functions,
// the visited element, result and check lists, labelled values, pictures,
// and the new item made from what a parser reported.

#include <QNetworkAccessManager>
#include <QScriptEngine>
#include <QSignalSpy>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QtTest>

#include "cannedserver.h"
#include "generouslimits.h"
#include "collection/storage.h"
#include "lookup/lookuplimits.h"
#include "lookup/parsermapping.h"
#include "lookup/parsertools.h"
#include "lookup/schemefiltermanager.h"
#include "lookupcollection.h"
#include "lookupfixture.h"
#include "testbuilders.h"
#include "testenv.h"

namespace {

// The capitals in the class, the address and the link text show which calls lower-case their
// result. The nesting of the link gives visitedElement() a known number of parents to climb.
const QByteArray fixturePage =
    "<html><body><div id=\"outer\" class=\"Box\"><p>Deep <a id=\"lnk\" href=\"/A/B\">"
    "Mixed Case Link</a></p></div></body></html>";

// Runs the expression in the tools' own script engine. An uncaught exception comes back as text
// starting with "error: ", so a mistyped call fails a comparison visibly and a test can also
// expect the error.
QString evaluate(CParserTools &tools, const QString &expression)
{
    const QScriptValue value = tools.scriptEngine()->evaluate(expression);
    return tools.scriptEngine()->hasUncaughtException() ? QStringLiteral("error: ") + value.toString()
                                                       : value.toString();
}

// Stored pictures are re-encoded: colours come back close, not exact.
bool near(const QColor &a, const QColor &b)
{
    // Each of the three channels may differ by up to 15; alpha is not compared.
    return qAbs(a.red() - b.red()) < 16 && qAbs(a.green() - b.green()) < 16 && qAbs(a.blue() - b.blue()) < 16;
}

} // namespace

class TestParserTools : public QObject
{
    Q_OBJECT

private:
    // Lives from initTestCase() to cleanupTestCase(). Its list of requests grows over all tests,
    // so a test that checks requests notes the size first and looks only at what came after.
    CCannedServer *m_server = nullptr;

    // A collection with one field of each kind the mapping fills, and the
    // add mapping pointing the built-in labels at them.
    static void fillCollection(CLookupCollection &c)
    {
        // The first argument is the field type. No mapping is stored here: the labels find their
        // fields because the ids are those the built-in rows name, so renaming an id cuts its
        // label off. The defaults set below differ from the values the tests report, which lets a
        // kept default be told from a written value.
        c.addField(3, "title", "Title");
        c.addField(0, "price", "Price");
        c.addField(1, "pages", "Pages");
        c.addField(2, "date", "Year");
        c.addField(10, "rating", "Rating");
        c.addField(13, "authors", "Authors");
        c.addField(6, "images", "Pictures");
        c.addField(9, "plot", "Tags");
        *c.defaultValue("title").text() = QStringLiteral("Untitled");
        *c.defaultValue("price").number() = 7.0;
        *c.defaultValue("date").integer() = packDate(1999, 12, 31);
        *c.defaultValue("rating").integer() = 3;
    }

private slots:
    void initTestCase()
    {
        m_server = new CCannedServer;
        m_server->page("/fixture", fixturePage);
        // The same page one folder down, so that addresses relative to the page differ from those
        // relative to the root.
        m_server->page("/dir/fixture", fixturePage);
        // Hues 100, 200 and 300, far enough apart for thumbnails() to tell which of the three was
        // fetched.
        for (int i = 1; i <= 3; ++i)
            m_server->page(QStringLiteral("/t%1").arg(i),
                           CCannedServer::png(QColor::fromHsv(i * 100, 255, 255)), "image/png");
        m_server->page("/red", CCannedServer::png(Qt::red), "image/png");
        m_server->page("/blue", CCannedServer::png(Qt::blue), "image/png");
        // Served as image/png but not decodable: the picture has to be refused by its content, not
        // by its declared type.
        m_server->page("/text", "not a picture", "image/png");
        pkGenerousLookupLimits();
    }
    void cleanupTestCase() { delete m_server; }

    void textFunctions_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("result");
        QTest::newRow("indexOf from 0") << "PTools.indexOf('abca', 'a')" << "0";
        // The third argument is where the search starts, yet the result still counts from the
        // start of the text: 3, not 1.
        QTest::newRow("indexOf from 1") << "PTools.indexOf('abca', 'a', 2)" << "3";
        QTest::newRow("indexOf none") << "PTools.indexOf('abc', 'A')" << "-1";
        QTest::newRow("strContains case-sensitive") << "PTools.strContains('Abc', 'a')" << "false";
        QTest::newRow("strContains 1 ignores case") << "PTools.strContains('Abc', 'a', 1)" << "true";
        // Of the values tried, only 1 makes the search ignore case; 2 acts like leaving the
        // argument out.
        QTest::newRow("strContains 2 keeps case") << "PTools.strContains('Abc', 'a', 2)" << "false";
        // startsWith and endsWith ignore case without being asked and answer 1 or 0, where
        // strContains answers true or false.
        QTest::newRow("startsWith ignores case") << "PTools.startsWith('ISBN: 123', 'isbn')" << "1";
        QTest::newRow("endsWith") << "PTools.endsWith('Page 5', 'GE 5')" << "1";
        QTest::newRow("endsWith no") << "PTools.endsWith('Page 5', 'x')" << "0";
        QTest::newRow("replace ignores case") << "PTools.replace('The THE the', 'the', 'a')" << "a a a";
        // splitSize takes the separator first and splitAt takes the text first. Without a mode
        // empty pieces are dropped, so "a,,b" has 2; mode 0 keeps them, which makes 3; mode 2 is
        // unknown and gives 0.
        QTest::newRow("splitSize drops empty") << "PTools.splitSize(',', 'a,,b')" << "2";
        QTest::newRow("splitSize keeps empty") << "PTools.splitSize(',', 'a,,b', 0)" << "3";
        QTest::newRow("splitSize unknown mode") << "PTools.splitSize(',', 'a,,b', 2)" << "0";
        // The index counts the pieces left after the mode is applied: piece 1 is "b" when empty
        // ones are dropped and the empty middle piece when they are kept.
        QTest::newRow("splitAt drops empty") << "PTools.splitAt('a,,b', ',', 1)" << "b";
        QTest::newRow("splitAt keeps empty") << "PTools.splitAt('a,,b', ',', 1, 0)" << "";
        QTest::newRow("strAt 0") << "PTools.strAt('abc', 0)" << "a";
        QTest::newRow("strAt past end") << "PTools.strAt('abc', 3)" << "";
        QTest::newRow("strAt negative") << "PTools.strAt('abc', -1)" << "";
        // Keeps dots and commas along with the digits, so the result can still be in local number
        // form.
        QTest::newRow("strNumOnly") << "PTools.strNumOnly('EUR 1.234,50')" << "1.234,50";
        // Looks at the first character only: "7 days" passes and "x7" does not.
        QTest::newRow("chrIsDigit") << "PTools.chrIsDigit('7 days')" << "1";
        QTest::newRow("chrIsDigit empty") << "PTools.chrIsDigit('')" << "0";
        QTest::newRow("chrIsDigit letter") << "PTools.chrIsDigit('x7')" << "0";
        QTest::newRow("strSize") << "PTools.strSize('abc')" << "3";
        QTest::newRow("strLower") << "PTools.strLower('AbC')" << "abc";
        // The doubled backslash reaches the script as \n, so the text there holds a real line
        // break, which is folded into one blank like the rest.
        QTest::newRow("simplified") << "PTools.simplified('  a \\n  b ')" << "a b";
        QTest::newRow("strLeft") << "PTools.strLeft('abcdef', 2)" << "ab";
        QTest::newRow("strRight") << "PTools.strRight('abcdef', 2)" << "ef";
        QTest::newRow("strMid to end") << "PTools.strMid('abcdef', 2)" << "cdef";
        QTest::newRow("strMid length") << "PTools.strMid('abcdef', 2, 3)" << "cde";
        // strChop removes that many characters from the end and truncate keeps that many from the
        // start: 2 leaves "abcd" in one case and "ab" in the other.
        QTest::newRow("strChop") << "PTools.strChop('abcdef', 2)" << "abcd";
        QTest::newRow("truncate") << "PTools.truncate('abcdef', 2)" << "ab";
    }
    void textFunctions()
    {
        QFETCH(QString, expression);
        QFETCH(QString, result);
        // New tools for each row, so no saved text or result list carries over from another
        // expression.
        CParserTools tools;
        QCOMPARE(evaluate(tools, expression), result);
    }

    // Calls the functions directly where null matters, because a script result turned into text no
    // longer tells null from empty.
    void nullAndEmptyTexts()
    {
        CParserTools tools;
        QCOMPARE(tools.strSize(QString()), 0);
        // An index past the last piece and an unknown mode both give null, while a piece that
        // exists but is empty gives an empty text that is not null.
        QVERIFY(tools.splitAt("a,,b", ",", 5).isNull());
        QVERIFY(tools.splitAt("a,,b", ",", 0, 2).isNull());
        QVERIFY(!tools.splitAt("a,,b", ",", 1, 0).isNull());
        QVERIFY(tools.strAt(QString(), 0).isEmpty());
        // A script null arrives as an empty text, not as the word "null", which would have size 4.
        QCOMPARE(evaluate(tools, "PTools.strSize(null)"), QString("0"));
    }

    void visitedElement()
    {
        QWebPage page;
        // The page's own scripts stay off; the PTools calls run in the separate engine of the
        // tools.
        page.settings()->setAttribute(QWebSettings::JavascriptEnabled, false);
        // The spy is set up before the load starts, so the signal cannot be missed.
        QSignalSpy loaded(&page, &QWebPage::loadFinished);
        page.mainFrame()->load(QUrl(m_server->base() + "/fixture"));
        QVERIFY(loaded.wait(pkWorkCeilingMs()));
        const QWebElement link = page.mainFrame()->findFirstElement("#lnk");
        QVERIFY(!link.isNull());

        CParserTools tools;
        // Outside a walk there is no element: every call gives an empty result.
        QCOMPARE(evaluate(tools, "PTools.getAttribute('href')"), QString(""));
        QCOMPARE(evaluate(tools, "PTools.getPlainText()"), QString(""));
        // The answer is a number: 1 when there is no element at that height, as here before any
        // element is set.
        QCOMPARE(evaluate(tools, "PTools.elementIsNull(0)"), QString("1"));
        QCOMPARE(evaluate(tools, "PTools.getWebTagName()"), QString(""));

        tools.setCurrentElement(&link);
        QCOMPARE(evaluate(tools, "PTools.getWebTagName()"), QString("a"));
        // Attributes are lower-cased by default and with 1; the values 0 and 2 return them as
        // written in the page.
        QCOMPARE(evaluate(tools, "PTools.getAttribute('href')"), QString("/a/b"));
        QCOMPARE(evaluate(tools, "PTools.getAttribute('href', 1)"), QString("/a/b"));
        QCOMPARE(evaluate(tools, "PTools.getAttribute('href', 0)"), QString("/A/B"));
        QCOMPARE(evaluate(tools, "PTools.getAttribute('href', 2)"), QString("/A/B"));
        QCOMPARE(evaluate(tools, "PTools.getAttribute('title')"), QString(""));
        QCOMPARE(evaluate(tools, "PTools.getPlainText()"), QString("Mixed Case Link"));
        // The flag works the other way round from getAttribute: text keeps its case by default,
        // and 0 lower-cases it.
        QCOMPARE(evaluate(tools, "PTools.getPlainText(0)"), QString("mixed case link"));
        QCOMPARE(evaluate(tools, "PTools.elementIsNull(0)"), QString("0"));
        // A negative height finds an element, just as 0 does.
        QCOMPARE(evaluate(tools, "PTools.elementIsNull(-3)"), QString("0"));
        // a < p < div < body < html, then past the root.
        QCOMPARE(evaluate(tools, "PTools.elementIsNull(4)"), QString("0"));
        QCOMPARE(evaluate(tools, "PTools.elementIsNull(5)"), QString("1"));
        QCOMPARE(evaluate(tools, "PTools.elementIsNull(50)"), QString("1"));
        // Heights count from the link itself: 1 is the p and 2 the div, whose class "Box" comes
        // back in lower case like other attributes.
        QCOMPARE(evaluate(tools, "PTools.getPWebTagName(2)"), QString("div"));
        QCOMPARE(evaluate(tools, "PTools.getPAttribute('class', 2)"), QString("box"));
        QCOMPARE(evaluate(tools, "PTools.getPWebTagName(50)"), QString(""));
        // The tools were given the address of a local element, so it is taken back before that
        // element goes out of scope.
        tools.setCurrentElement(nullptr);
        QCOMPARE(evaluate(tools, "PTools.getPWebTagName(2)"), QString(""));
    }

    void scratchSlotsAndCheckLists()
    {
        CParserTools tools;
        QCOMPARE(evaluate(tools, "PTools.strSave(3, 'kept'); PTools.strGet(3)"), QString("kept"));
        // Reading a slot empties it: the text saved above was handed out once, and the second read
        // finds nothing.
        QCOMPARE(evaluate(tools, "PTools.strGet(3)"), QString(""));
        // Slots outlive one evaluation.
        evaluate(tools, "PTools.strSave(1, 'first'); PTools.strSave(1, 'second')");
        // Saving into a slot that is in use replaces its text.
        QCOMPARE(evaluate(tools, "PTools.strGet(1)"), QString("second"));

        evaluate(tools, "PTools.addCheckVal('k', 'abc')");
        // The comparison ignores case unless the third argument is 1, and each key has a list of
        // its own, so "abc" under "k" is unknown to "other".
        QCOMPARE(evaluate(tools, "PTools.isAddVal('k', 'ABC')"), QString("true"));
        QCOMPARE(evaluate(tools, "PTools.isAddVal('k', 'ABC', 0)"), QString("true"));
        QCOMPARE(evaluate(tools, "PTools.isAddVal('k', 'ABC', 1)"), QString("false"));
        QCOMPARE(evaluate(tools, "PTools.isAddVal('k', 'abc', 1)"), QString("true"));
        QCOMPARE(evaluate(tools, "PTools.isAddVal('other', 'abc')"), QString("false"));
    }

    void labelledValues()
    {
        CParserTools tools;
        // Names are joined by ", ", so a comma inside a name is taken out and "Lee, Ann" becomes
        // "Lee Ann". The third call adds nothing, as the check for repeats ignores case.
        evaluate(tools, "PTools.setAddAuthor('Lee, Ann'); PTools.setAddAuthor('Bo Park');"
                        "PTools.setAddAuthor('bo park')");
        QCOMPARE(tools.values.value("Authors"), QString("Lee Ann, Bo Park"));
        // Passing false switches the check for repeats off, and the name is added a second time.
        evaluate(tools, "PTools.setAddAuthor('Bo Park', false)");
        QCOMPARE(tools.values.value("Authors"), QString("Lee Ann, Bo Park, Bo Park"));
        // The check is made on the name as passed, before its comma goes.
        evaluate(tools, "PTools.setAddAuthor('Lee, Ann')");
        QCOMPARE(tools.values.value("Authors"), QString("Lee Ann, Bo Park, Bo Park, Lee Ann"));

        // A whole number above 5 is stored as 5, but "9.5" stays as reported. It is cut to 5 when
        // the item is filled, as the "rating clamped" row of valuesIntoItem() shows.
        evaluate(tools, "PTools.setRating('9')");
        QCOMPARE(tools.values.value("Rating"), QString("5"));
        evaluate(tools, "PTools.setRating('9.5')");
        QCOMPARE(tools.values.value("Rating"), QString("9.5"));
        evaluate(tools, "PTools.setRating('4')");
        QCOMPARE(tools.values.value("Rating"), QString("4"));

        // The labels are those of the mapping rows and do not follow from the setter's name in
        // every case, as setCompositions fills "Composition". A second setTitle replaces the
        // first, whereas authors are collected.
        evaluate(tools, "PTools.setIsbn('978'); PTools.setPrintRun('100'); PTools.setUse('x');"
                        "PTools.setCompositions('c'); PTools.setTitle('t'); PTools.setTitle('u')");
        QCOMPARE(tools.values.value("ISBN / ID"), QString("978"));
        QCOMPARE(tools.values.value("Print run"), QString("100"));
        QCOMPARE(tools.values.value("Use"), QString("x"));
        QCOMPARE(tools.values.value("Composition"), QString("c"));
        QCOMPARE(tools.values.value("Title"), QString("u"));
        // The add dialog's own setters are not for scripts.
        QVERIFY(evaluate(tools, "PTools.setInputTitle('x')").startsWith("error"));
        // Every setter a mapping row names by its call text exists for scripts.
        for (const dataType &d : CParserMapping::builtInRows()) {
            // typeof does not throw for a missing property but gives "undefined", so a setter that
            // is absent shows up in the comparison. Rows without a call text are passed over.
            const QString call = CParserMapping::callText(d.name);
            if (!call.isEmpty())
                QCOMPARE(evaluate(tools, "typeof " + call), QString("function"));
        }
    }

    void thumbnails()
    {
        CParserTools tools;
        // With no address waiting, the call adds nothing, not even an empty picture.
        evaluate(tools, "PTools.appendToAhrefpx()");
        QVERIFY(tools.thumbnails.isEmpty());
        const int before = m_server->requests.size();
        // Only collects addresses; the server hears of them when appendToAhrefpx() runs.
        for (int i = 1; i <= 3; ++i)
            tools.appendToAhrefi(m_server->base() + QStringLiteral("/t%1").arg(i));
        evaluate(tools, "PTools.appendToAhrefpx()");
        QCOMPARE(tools.thumbnails.size(), 1);
        // Hue 300 belongs to /t3: the address added last is fetched first. The other two stay in
        // the list and are not requested.
        QVERIFY(near(pkCentreColour(tools.thumbnails.first().toImage()), QColor::fromHsv(300, 255, 255)));
        QCOMPARE(tools.thumbnailAddresses.size(), 2);
        QCOMPARE(m_server->requests.mid(before), QStringList{"/t3"});
        // A failed download keeps its place with an empty picture.
        tools.thumbnailAddresses = QStringList{m_server->base() + "/missing"};
        tools.appendToAhrefpx();
        QCOMPARE(tools.thumbnails.size(), 2);
        QVERIFY(tools.thumbnails.last().isNull());
        // The address is used up even though its download failed, so a further call would not ask
        // for it again.
        QVERIFY(tools.thumbnailAddresses.isEmpty());
    }

    void pictures()
    {
        CParserTools tools;
        // The first channel serves getImg and the second getImg2; here the second is left null on
        // purpose.
        CSchemeFilterManager first(CSchemeFilterManager::webSchemes());
        tools.setPictureChannels(&first, nullptr);
        QSignalSpy loaded(&tools, &CParserTools::loadedImage);

        // No second channel: nothing is asked and nothing awaited.
        evaluate(tools, "PTools.getImg2('" + m_server->base() + "/red')");
        QCOMPARE(tools.pendingPictures(), 0);

        evaluate(tools, "PTools.getImg('" + m_server->base() + "/missing');"
                        "PTools.getImg('file:///etc/passwd')");
        // Both calls count as awaited, including the file address that the scheme rule refuses.
        // The signal comes once nothing is awaited any more.
        QCOMPARE(tools.pendingPictures(), 2);
        QVERIFY(loaded.wait(pkWorkCeilingMs()));
        // One answer for both: a sound channel sends no second at any pace;
        // the pause only gives one a fault would send the time to come.
        QTest::qWait(100);
        QCOMPARE(loaded.count(), 1);
        QVERIFY(tools.pictures.isEmpty());

        // The spy adds up its signals, so it is emptied before the next round.
        loaded.clear();
        evaluate(tools, "PTools.getImg('" + m_server->base() + "/red');"
                        "PTools.getImg('" + m_server->base() + "/text');"
                        "PTools.getImg('" + m_server->base() + "/blue')");
        QVERIFY(loaded.wait(pkWorkCeilingMs()));
        QCOMPARE(loaded.count(), 1);
        // Three were asked for and answered with one signal. The text is not a picture and is left
        // out without holding up the other two.
        QCOMPARE(tools.pictures.size(), 2);
        // Replies go once handled (the waits let deferred deletions run).
        PK_TRY_COMPARE(first.findChildren<QNetworkReply *>().size(), 0);
    }

    // A picture address that the walked page names relative to itself is
    // read against that page; what comes out obeys the scheme rule as any
    // other address.
    void addressesRelativeToTheWalkedPage_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("requested");   // empty: nothing reaches the server
        QTest::newRow("from the root") << "/red" << "/red";
        // The walked page is /dir/fixture, so "pic/red" is read as /dir/pic/red and "../blue" as
        // /blue. An address starting with "//" takes over the scheme of the page.
        QTest::newRow("beside the page") << "pic/red" << "/dir/pic/red";
        QTest::newRow("one folder up") << "../blue" << "/blue";
        QTest::newRow("without scheme") << "//{HOST}/blue" << "/blue";
        QTest::newRow("absolute") << "http://{HOST}/red" << "/red";
        QTest::newRow("another scheme") << "file:///etc/passwd" << "";
    }
    void addressesRelativeToTheWalkedPage()
    {
        QFETCH(QString, address);
        QFETCH(QString, requested);
        // Fills in the host of the running server, which the data rows leave open as {HOST}.
        address.replace("{HOST}", m_server->host());
        m_server->page("/dir/pic/red", CCannedServer::png(Qt::red), "image/png");
        QWebPage page;
        page.settings()->setAttribute(QWebSettings::JavascriptEnabled, false);
        QSignalSpy pageLoaded(&page, &QWebPage::loadFinished);
        page.mainFrame()->load(QUrl(m_server->base() + "/dir/fixture"));
        QVERIFY(pageLoaded.wait(pkWorkCeilingMs()));
        const QWebElement link = page.mainFrame()->findFirstElement("#lnk");

        CParserTools tools;
        CSchemeFilterManager first(CSchemeFilterManager::webSchemes());
        tools.setPictureChannels(&first, nullptr);
        QSignalSpy loaded(&tools, &CParserTools::loadedImage);
        // Must come before the script runs: the page that relative addresses are read against is
        // known through the visited element.
        tools.setCurrentElement(&link);
        // Noted after the page has loaded, so its own request is not counted among those for
        // pictures.
        const int before = m_server->requests.size();
        evaluate(tools, "PTools.getImg('" + address + "'); PTools.appendToAhrefi('" + address + "');"
                        " PTools.appendToAhrefpx()");
        // The picture may come while the thumbnail is awaited.
        PK_TRY_WORK_COMPARE(loaded.count(), 1);
        tools.setCurrentElement(nullptr);
        const QStringList asked = m_server->requests.mid(before);
        // A refused address still ends in one loadedImage signal, so the wait above is over in
        // this case too. What matters is that the server was not asked.
        if (requested.isEmpty()) {
            QVERIFY2(asked.isEmpty(), qPrintable(asked.join(' ')));
            QVERIFY(tools.pictures.isEmpty());
            // value(0) gives a null picture also for an empty list, so the check holds whether or
            // not a place was kept for the thumbnail.
            QVERIFY(tools.thumbnails.value(0).isNull());
        } else {
            // The picture and the thumbnail, in either order.
            QCOMPARE(asked.size(), 2);
            // Two requests, both for the expected path: getImg and appendToAhrefi read the address
            // in the same way.
            QCOMPARE(asked.count(requested), 2);
            QCOMPARE(tools.pictures.size(), 1);
            QVERIFY(!tools.thumbnails.value(0).isNull());
        }
    }

    // A tags field takes the names of its own list that the text holds.
    void tagsIntoItem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("indexes");
        QTest::addColumn<bool>("updating");
        // The numbers are positions in the field's list: Fiction 0, History 1, Poetry 2. The field
        // starts out as {2}, so a result of {2} means that the value was kept.
        QTest::newRow("two names") << "Fiction, history" << QList<int>({0, 1}) << false;
        // Commas and semicolons both separate, case is ignored, the order of the text is kept and
        // a repeated name counts once: Poetry, Fiction, Poetry gives 2, 0.
        QTest::newRow("semicolons, repeats") << "Poetry; fiction;poetry" << QList<int>({2, 0}) << false;
        // An unknown name is skipped as long as another one is known; the known names then replace
        // the old value.
        QTest::newRow("blanks around") << "  History ,Space opera" << QList<int>({1}) << false;
        QTest::newRow("none known keeps the value") << "Space opera" << QList<int>({2}) << false;
        QTest::newRow("empty keeps the value") << "" << QList<int>({2}) << false;
        QTest::newRow("update") << "History" << QList<int>({1}) << true;
        QTest::newRow("update, none known") << "Cookery" << QList<int>({2}) << true;
    }
    void tagsIntoItem()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, indexes);
        QFETCH(bool, updating);
        CLookupCollection c(false);
        c.addField(3, "title", "Title");
        c.addField(9, "subj", "Subject");
        c.data->doc.fields.last().values = {"Fiction", "History", "Poetry"};
        c.defaultValue("subj").categorySet()->indexes = {2};
        // Stored as the add mapping only. The update rows use it too, because an updater without a
        // mapping of its own starts from this one.
        c.data->doc.properties.insert("parserSetting", "2[,]Subject[,]subj");
        CParserTools tools;
        tools.dataFile = c.data.get();
        tools.values.insert("Subject", text);
        QScopedPointer<CDataFile::slinedata> item(new CDataFile::slinedata);
        // The line gets its values first and then the defaults are copied into them, so the two
        // calls cannot change places.
        c.data->construcDataLine(item.data());
        c.data->copyDataLine(c.data->doc.defaultLine, item.data());
        // The flag is passed twice: once to choose which mapping is loaded and once to tell the
        // writer that an existing item is being updated.
        tools.writeMappedValues(item.data(), CParserMapping::load(c.data.get(), QString(), updating),
                                updating);
        QCOMPARE(item->values.at(c.fieldIndex("subj")).categorySet()->indexes, indexes);
        // The field's list stays the user's.
        QCOMPARE(c.data->doc.fields.at(c.fieldIndex("subj")).values.size(), 3);
        // Releases what the line holds; the line itself goes with the scoped pointer, so this has
        // to come before the end of the function.
        c.data->freeDataLine(item.data());
    }

    void valuesIntoItem_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("stored");
        // The type of the QVariant decides which part of the field value is compared, so a price
        // must be a double and pages, dates and ratings an int. An empty QVariant stands for a
        // tags field with nothing chosen.
        QTest::newRow("price text") << "Price" << "Price: $12.50" << "price" << QVariant(12.5);
        // Here the dot groups thousands and the comma marks the decimals, giving 1234.5, while in
        // "$12.50" the dot marks the decimals.
        QTest::newRow("local number") << "Price" << "EUR 1.234,50" << "price" << QVariant(1234.5);
        QTest::newRow("pages") << "Pages" << "320 pages" << "pages" << QVariant(320);
        // A year alone is stored as 1 January of that year.
        QTest::newRow("year") << "Year" << "2011" << "date" << QVariant(packDate(2011, 1, 1));
        QTest::newRow("full date") << "Year" << "2011-05-03" << "date" << QVariant(packDate(2011, 5, 3));
        QTest::newRow("garbage date keeps default") << "Year" << "garbage" << "date"
                                                    << QVariant(packDate(1999, 12, 31));
        // Ratings end up as whole numbers from 0 to 5: 4.7 becomes 4, 9.5 becomes 5 and -2 becomes
        // 0. Text that is not a number also gives 0 and does not keep the default of 3.
        QTest::newRow("rating truncated") << "Rating" << "4.7" << "rating" << QVariant(4);
        QTest::newRow("rating clamped") << "Rating" << "9.5" << "rating" << QVariant(5);
        QTest::newRow("negative rating") << "Rating" << "-2" << "rating" << QVariant(0);
        QTest::newRow("rating not a number") << "Rating" << "nan" << "rating" << QVariant(0);
        QTest::newRow("empty keeps default") << "Price" << "" << "price" << QVariant(7.0);
        QTest::newRow("unreported keeps default") << "Series" << "x" << "price" << QVariant(7.0);
        QTest::newRow("title") << "Title" << "A <b>Book</b>" << "title" << QVariant("A <b>Book</b>");
        // Description goes to "plot", a tags field. No names were put in its list, so "x" matches
        // nothing and the choice stays empty.
        QTest::newRow("tags keep default") << "Description" << "x" << "plot" << QVariant();
    }
    void valuesIntoItem()
    {
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(QString, field);
        QFETCH(QVariant, stored);
        CLookupCollection c(false);
        fillCollection(c);
        CParserTools tools;
        tools.dataFile = c.data.get();
        // Put in directly and not through a setter, so the raw text reaches the conversion;
        // setRating would already have changed some values.
        tools.values.insert(label, text);
        tools.getFields(QString());
        QVERIFY(tools.newItem);
        // The test takes over the new item and has to free it: first its contents with
        // freeDataLine(), then the line through the scoped pointer.
        QScopedPointer<CDataFile::slinedata> item(tools.newItem);
        const CFieldValue &value = item->values.at(c.fieldIndex(field));
        if (stored.type() == QVariant::Double)
            QCOMPARE(*value.number(), stored.toDouble());
        else if (stored.type() == QVariant::Int)
            QCOMPARE(*value.integer(), stored.toInt());
        else if (stored.type() == QVariant::String)
            QCOMPARE(*value.text(), stored.toString());
        else
            QVERIFY(value.categorySet() && value.categorySet()->indexes.isEmpty());
        // getFields() uses up the reported values, so they cannot leak into the next item. Making
        // the item does not mark the collection as modified.
        QVERIFY(tools.values.isEmpty());
        QVERIFY(!c.data->local.modified);
        c.data->freeDataLine(item.data());
    }

    void authorsIntoItem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("two") << "Ann Lee, Bo Park" << 2;
        // Names are split at a comma followed by a blank, the same separator setAddAuthor() joins
        // them with. "Ann Lee,Bo Park" has no blank there and stays one name.
        QTest::newRow("no space is one") << "Ann Lee,Bo Park" << 1;
    }
    void authorsIntoItem()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        CLookupCollection c(false);
        fillCollection(c);
        CParserTools tools;
        tools.dataFile = c.data.get();
        tools.values.insert("Authors", text);
        tools.getFields(QString());
        QScopedPointer<CDataFile::slinedata> item(tools.newItem);
        QCOMPARE(item->values.at(c.fieldIndex("authors")).stringList()->names.size(), count);
        // Each name also becomes a person of the collection, which had none before.
        QCOMPARE(c.data->doc.persons.size(), count);
        c.data->freeDataLine(item.data());
    }

    void picturesIntoItem()
    {
        CLookupCollection c(false);
        fillCollection(c);
        // The default item's own picture is not carried into the new item.
        const QImage green = QImage::fromData(CCannedServer::png(Qt::green));
        // Without a picture among the defaults the test could not tell whether getFields() leaves
        // it out; with one, a third image would turn up below.
        c.defaultValue("images").imageList()->images.append(c.storage->addImage(&green, "g"));

        CParserTools tools;
        tools.dataFile = c.data.get();
        CSchemeFilterManager first(CSchemeFilterManager::webSchemes());
        tools.setPictureChannels(&first, nullptr);
        QSignalSpy loaded(&tools, &CParserTools::loadedImage);
        // Red is awaited alone before the others are asked for, so it is certain to be first in
        // the list. Text and blue then share one signal, and only blue adds a picture.
        tools.getImg(m_server->base() + "/red");
        QVERIFY(loaded.wait(pkWorkCeilingMs()));
        tools.getImg(m_server->base() + "/text");
        tools.getImg(m_server->base() + "/blue");
        QVERIFY(loaded.wait(pkWorkCeilingMs()));
        QCOMPARE(tools.pictures.size(), 2);
        tools.getFields(QString());
        QScopedPointer<CDataFile::slinedata> item(tools.newItem);
        const QList<idNameImg> images = item->values.at(c.fieldIndex("images")).imageList()->images;
        QCOMPARE(images.size(), 2);
        QVERIFY(near(pkCentreColour(c.storage->getImage(images.at(0).id)), Qt::red));
        QVERIFY(near(pkCentreColour(c.storage->getImage(images.at(1).id)), Qt::blue));
        // A stored picture is named after its id.
        QCOMPARE(images.at(1).name, QString::number(images.at(1).id));
        QVERIFY(tools.pictures.isEmpty());
        c.data->freeDataLine(item.data());

        // Nothing new reported: a copy of the defaults, with no pictures.
        tools.getFields(QString());
        QScopedPointer<CDataFile::slinedata> second(tools.newItem);
        // The first line still exists at this point, since its scoped pointer has not let go of
        // it, so a different address really means a new item.
        QVERIFY(second.data() != item.data());
        QCOMPARE(*second->values.at(c.fieldIndex("title")).text(), QString("Untitled"));
        QCOMPARE(*second->values.at(c.fieldIndex("price")).number(), 7.0);
        QVERIFY(second->values.at(c.fieldIndex("images")).imageList()->images.isEmpty());
        c.data->freeDataLine(second.data());
    }

    void mappingRowsDecide()
    {
        CLookupCollection c(false);
        fillCollection(c);
        c.addField(3, "sub", "Subtitle");
        // Title goes to two fields; Price to a picture field it may not fill;
        // a field the collection lacks is ignored.
        c.data->doc.properties.insert("parserSetting",
                                      "2[,]Title[,]sub[#]2[,]Series[,]title[#]0[,]Price[,]images"
                                      "[#]2[,]Format[,]gone");
        CParserTools tools;
        tools.dataFile = c.data.get();
        tools.values.insert("Title", "Main");
        tools.values.insert("Series", "Saga");
        tools.values.insert("Price", "12");
        tools.getFields(QString());
        QScopedPointer<CDataFile::slinedata> item(tools.newItem);
        QCOMPARE(*item->values.at(c.fieldIndex("sub")).text(), QString("Main"));
        QCOMPARE(*item->values.at(c.fieldIndex("title")).text(), QString("Saga"));
        // Price points at the picture field, which does not take a number. The value is dropped:
        // it does not fall back to the "price" field, which keeps its default of 7.
        QCOMPARE(*item->values.at(c.fieldIndex("price")).number(), 7.0);
        QVERIFY(item->values.at(c.fieldIndex("images")).imageList()->images.isEmpty());
        // The mapping is written back in its reconciled form.
        const QList<dataType> rows = CParserMapping::parseStored(c.data->doc.properties.value("parserSetting"));
        // The four stored labels are all built-in ones, so filling up adds the other 13 and the
        // total stays at 17. The user's choice of "sub" for Title survives.
        QCOMPARE(rows.size(), 17);
        QCOMPARE(rows.first().name, QString("Title"));
        QCOMPARE(rows.first().idName, QString("sub"));
        c.data->freeDataLine(item.data());
    }

    void standardCollectionAsShipped()
    {
        CLookupCollection c(true);
        CParserTools tools;
        tools.dataFile = c.data.get();
        // Goes the whole way from script calls to a filled item, with texts as pages show them:
        // "$9.99" becomes 9.99, "412 p." becomes 412 and the rating "4.5" is cut to 4.
        evaluate(tools, "PTools.setTitle('Dune'); PTools.setAddAuthor('Frank Herbert');"
                        "PTools.setRating('4.5'); PTools.setPrice('$9.99'); PTools.setPages('412 p.')");
        tools.getFields(QString());
        QScopedPointer<CDataFile::slinedata> item(tools.newItem);
        QCOMPARE(*item->values.at(c.fieldIndex("title")).text(), QString("Dune"));
        QCOMPARE(item->values.at(c.fieldIndex("authors")).stringList()->names.size(), 1);
        QCOMPARE(*item->values.at(c.fieldIndex("rating")).integer(), 4);
        QCOMPARE(*item->values.at(c.fieldIndex("price")).number(), 9.99);
        QCOMPARE(*item->values.at(c.fieldIndex("pages")).integer(), 412);
        // No mapping was set by the test; making the item stored the complete default one.
        QCOMPARE(CParserMapping::parseStored(c.data->doc.properties.value("parserSetting")).size(), 17);
        c.data->freeDataLine(item.data());
    }
};

PK_TEST_MAIN(TestParserTools)
#include "tst_parsertools.moc"
