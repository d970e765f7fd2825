// The parser-script runner: installing a bundle, selecting sections, running
// numbered scripts under a time budget, and what scripts find on "PTools".

#include <QtTest>

#include "hangguard.h"
#include "lookup/script.h"
#include "messagelog.h"
#include "platform/systemsources.h"
#include "testenv.h"

namespace {
// The place in the list becomes the section number that callScript() takes, so the order of the
// pairs matters in tests that call by number.
scriptStruct bundleOf(const QList<QPair<QString, QStringList>> &sections)
{
    scriptStruct bundle;
    bundle.bundleVersion = QStringLiteral("1");
    bundle.bundleKind = QStringLiteral("test");
    for (const auto &s : sections)
        bundle.sections.append(scrLangLevel{s.first, s.second});
    return bundle;
}

// A script that counts its runs in listFields.
const QString countRun = QStringLiteral("PTools.listFields = PTools.listFields.concat(['%1']);");

// QMap iterates in key order, not in the order of insertion, so the text is stable: {b: 2, a: 1}
// gives "a=1;b=2". Expected texts must list their keys sorted.
QString joinMap(const QMap<QString, QString> &map, const QString &separator = QStringLiteral(";"))
{
    QStringList parts;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value();
    return parts.join(separator);
}
} // namespace

// Each test makes its own Script, and the data-driven ones make a new one per row, so no script
// state carries over. What the tests do share is the fixed clock set first and reset last.
class TestParserScript : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Scripts see this moment through PTools.timestamp; the "properties" row expects it as
        // 2013-04-05T06%3A07%3A08Z. It is given in UTC so that the local time zone does not
        // matter.
        CSystemSources::setFixedTime(
            QDateTime(QDate(2013, 4, 5), QTime(6, 7, 8), Qt::UTC).toMSecsSinceEpoch());
    }
    void cleanupTestCase() { CSystemSources::reset(); }

    void callScriptPositions_data()
    {
        // Positions refer to a bundle with one script in section 0 and two in section 1, so (1, 1)
        // is the last valid pair while (1, 2) and (2, 0) lie just past an end.
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("runs");
        QTest::newRow("first") << 0 << 0 << true;
        QTest::newRow("last script") << 1 << 1 << true;
        QTest::newRow("script past the end") << 1 << 2 << false;
        QTest::newRow("section past the end") << 2 << 0 << false;
        QTest::newRow("negative section") << -1 << 0 << false;
        QTest::newRow("negative script") << 0 << -1 << false;
    }
    void callScriptPositions()
    {
        QFETCH(int, section);
        QFETCH(int, number);
        QFETCH(bool, runs);
        Script runner;
        // There is no "Init" here, so installing runs nothing and listFields holds only what
        // callScript() adds.
        runner.setScript(bundleOf({{"A", {countRun.arg("a0")}},
                                   {"B", {countRun.arg("b0"), countRun.arg("b1")}}}));
        PkMessageLog log;
        QCOMPARE(runner.callScript(section, number), runs);
        QCOMPARE(runner.getListFields().size(), runs ? 1 : 0);
        // A position out of range is reported by the return value alone; nothing may be written to
        // the log.
        QVERIFY2(log.lines.isEmpty(), qPrintable(log.lines.join('\n')));
    }

    // A failing script is reported on the debug output and counts as run.
    void failingScriptsStillCountAsRun_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("parsers");
        // The whole text is parsed before any of it runs, so the call placed in front of the bad
        // part has no effect and the parser list stays empty. The other two rows fail while
        // running, after "before" was set.
        QTest::newRow("syntax error") << "this is not ( a script" << "Script error: SyntaxError"
                                      << QStringList();
        QTest::newRow("throws") << "throw new Error('boom');" << "Script error: Error: boom"
                                << QStringList{"before"};
        QTest::newRow("unknown method") << "PTools.noSuchMethod();" << "Script error: TypeError"
                                        << QStringList{"before"};
    }
    void failingScriptsStillCountAsRun()
    {
        QFETCH(QString, script);
        QFETCH(QString, error);
        QFETCH(QStringList, parsers);
        Script runner;
        runner.setScript(bundleOf({{"A", {"PTools.setParserList(['before']);" + script}},
                                   {"B", {countRun.arg("b")}}}));
        PkMessageLog log;
        // The result says whether there was a script to run, not whether it succeeded; the error
        // shows only in the log.
        QVERIFY(runner.callScript(0, 0));
        QCOMPARE(log.count(error), 1);
        // What it set before failing stays, and the runner goes on.
        QCOMPARE(runner.getParserList(), parsers);
        // A later script must run normally, so the error state of the failed one may not stay
        // behind in the runner.
        QVERIFY(runner.callScript(1, 0));
        QCOMPARE(runner.getListFields(), QStringList{"b"});
    }

    // A script run from a script reports its own error; the caller goes on.
    void nestedErrorLetsTheCallerGoOn()
    {
        Script runner;
        // "Outer" selects "Bad", whose script 0 throws, and then sets the parser list. The entry
        // 'after' proves that the exception ended at the nested script and did not reach the
        // caller.
        runner.setScript(bundleOf({{"Init", {}}, {"Bad", {"throw new Error('inner');"}},
                                   {"Outer", {"PTools.setTypeOperation('Bad');"
                                              "PTools.setParserList([PTools.listFields.length, 'after']);"}}}));
        PkMessageLog log;
        runner.setTypeOperation("Outer");
        QCOMPARE(log.lines, QStringList{"Script error: Error: inner"});
        // listFields is empty, so its length is the number 0, which arrives in the list as the
        // text "0".
        QCOMPARE(runner.getParserList(), (QStringList{"0", "after"}));
        // The nested selection is not undone when control returns to "Outer": the section chosen
        // last stays the current one.
        QCOMPARE(runner.currentOperation(), QStringLiteral("Bad"));
    }

    void initDeclaresParsersOnInstall()
    {
        Script runner;
        // "Init" stands second here, so it has to be found by its name and not by its position.
        runner.setScript(bundleOf({{"A", {}},
                                   {"Init", {"PTools.setParserList(['P', 'Q']);"
                                             "PTools.setParserLang({English: 'en'});"}}}));
        QCOMPARE(runner.getParserList(), (QStringList{"P", "Q"}));
        // The language list holds the keys, here "English"; the codes such as 'en' are read
        // through languageCodes().
        QCOMPARE(runner.getParserLang(), QStringList{"English"});
        // Installing another bundle runs the new "Init".
        runner.setScript(bundleOf({{"Init", {"PTools.setParserList(['R']);"}}}));
        QCOMPARE(runner.getParserList(), QStringList{"R"});
    }

    // Selecting the section that is already current is not skipped: two calls leave two entries in
    // listFields. An unknown name sets the operation to "ERROR" and runs nothing, so the count
    // stays at two.
    void setTypeOperationRunsScriptZeroEveryTime()
    {
        Script runner;
        runner.setScript(bundleOf({{"Init", {}}, {"A", {countRun.arg("a")}}}));
        runner.setTypeOperation("A");
        runner.setTypeOperation("A");
        QCOMPARE(runner.currentOperation(), QStringLiteral("A"));
        QCOMPARE(runner.getListFields(), (QStringList{"a", "a"}));
        runner.setTypeOperation("Missing");
        QCOMPARE(runner.currentOperation(), QStringLiteral("ERROR"));
        QCOMPARE(runner.getListFields().size(), 2);
    }

    // A section the bundle lacks runs nothing: not the first section's
    // script of the same number.
    void missingSectionsRunNothing()
    {
        Script runner;
        // Four scripts, so that numbers 0 to 3 all exist in the first section. A lookup that fell
        // back to it would find something to run for each call below.
        runner.setScript(bundleOf({{"A", {countRun.arg("a0"), countRun.arg("a1"), countRun.arg("a2"),
                                          countRun.arg("a3")}}}));
        QVERIFY(runner.getParserList().isEmpty());
        QVERIFY(runner.getFieldSetTmp().isEmpty());
        // No script in this bundle calls setParserSel, so there is no selection text to return.
        QCOMPARE(runner.getParserSel("A"), QString());
        QCOMPARE(runner.getParserSel("Amazon"), QString());
        runner.setTypeOperation("B");
        QVERIFY(runner.getListFields().isEmpty());
    }

    void selectionTexts()
    {
        Script runner;
        // The empty scripts are fillers that put the others at the right number: script 1 of
        // "Init" sets the fields, script 1 of a page parser sets its selection, and for Amazon
        // that is script 3.
        runner.setScript(bundleOf({{"Init", {"", "PTools.setFieldsSetTmp([{name: 'T', type: 'TYPE_STRING'}]);"}},
                                   {"Amazon", {"", "", "", "PTools.setParserSel(['Amazon']);"}},
                                   {"Worldcat", {"", "PTools.setParserSel(['Title', 'Authors']);"}},
                                   {"Quiet", {"", ""}}}));
        QCOMPARE(runner.getParserSel("Worldcat"), QStringLiteral("NEW_SCRIPT;Title;Authors;"));
        // Colnect runs nothing, a quiet script reports nothing: the text stays.
        QCOMPARE(runner.getParserSel("Colnect"), QStringLiteral("NEW_SCRIPT;Title;Authors;"));
        // Both scripts of "Quiet" exist but set nothing. The runner does not clear the text before
        // running them, so the result of the last successful call comes back.
        QCOMPARE(runner.getParserSel("Quiet"), QStringLiteral("NEW_SCRIPT;Title;Authors;"));
        QCOMPARE(runner.getParserSel("Amazon"), QStringLiteral("NEW_SCRIPT;Amazon;"));
        const QList<dataType> fields = runner.getFieldSetTmp();
        QCOMPARE(fields.size(), 1);
        // 2 is the number that the name TYPE_STRING turns into.
        QCOMPARE(fields.first().type, 2);
    }

    // A script that never ends is stopped at the budget, counts as an error,
    // and the runner stays usable; also when it runs inside another script.
    void endlessScriptsStopAtTheBudget_data()
    {
        // An empty operation stands for an endless "Init", which runs while the bundle is
        // installed; otherwise the named section is selected after installing.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("error");
        QTest::newRow("Init") << "" << "Script error: stopped after 300 ms";
        QTest::newRow("nested in a slot call") << "Outer" << "Script error: stopped after 300 ms";
        QTest::newRow("calling itself") << "Self" << "Script error: scripts call each other too deeply";
    }
    void endlessScriptsStopAtTheBudget()
    {
        QFETCH(QString, operation);
        QFETCH(QString, error);
        Script runner;
        // Must come before setScript(), because "Init" already runs there and the first row loops
        // in it.
        runner.setScriptBudget(300);
        PkMessageLog log;
        {
            // Keeps a failing budget from blocking the whole test run.
            CHangGuard guard(QStringLiteral("endless parser scripts"));
            if (operation.isEmpty()) {
                runner.setScript(bundleOf({{"Init", {"PTools.setParserList(['P']); while (1) {}"}},
                                           {"B", {countRun.arg("b")}}}));
            } else {
                // "Outer" loops through a nested call and "Self" selects itself without end. The
                // first is ended by the time budget, the second by the limit on nesting, as the
                // expected messages show.
                runner.setScript(bundleOf({{"Init", {}}, {"B", {countRun.arg("b")}},
                                           {"Loop", {"while (true) {}"}},
                                           {"Outer", {"PTools.setTypeOperation('Loop');"
                                                      "PTools.setParserList(['after']);"}},
                                           {"Self", {"PTools.setTypeOperation('Self');"
                                                     "PTools.setParserList(['after']);"}}}));
                runner.setTypeOperation(operation);
            }
        }
        // One report for the whole chain: the outer scripts that are ended together with the inner
        // one add no message of their own.
        QCOMPARE(log.count(error), 1);
        // Unlike an ordinary nested error, a stop ends the callers too. If "Outer" or any level of
        // "Self" went on after it, 'after' would be in the list.
        QVERIFY(!runner.getParserList().contains("after"));
        // "B" is section 1 in both bundles, so the same call shows that the runner can still be
        // used.
        QVERIFY(runner.callScript(1, 0));
        QCOMPARE(runner.getListFields(), QStringList{"b"});
        QCOMPARE(log.count("Script error:"), 1);
    }

    // Scripts see "PTools" and nothing of the runner beyond its interface;
    // what one script leaves in the global scope is gone for the next.
    void scriptsSeeOnlyTheInterface()
    {
        Script runner;
        // The name gives the check at the end something to compare: scripts must neither see it
        // nor change it.
        runner.setObjectName("runner");
        // The first script leaves a global, a variable and a ruined "PTools"; the second must
        // start with a fresh scope and a working "PTools". It reports the typeof of ten names
        // through setParserList, one of the calls it tests.
        runner.setScript(bundleOf({{"Init", {}},
                                   {"A", {"leaked = 5; var mine = 6; PTools = null;",
                                          "PTools.setParserList([typeof leaked, typeof mine,"
                                          " typeof PTools.deleteLater, typeof PTools.objectName,"
                                          " typeof PTools.destroyed, typeof PTools.parent,"
                                          " typeof PTools.setParserList, typeof PTools.searchResult,"
                                          " typeof PTools.getParserList, typeof PTools.callScript]);"}}}));
        PkMessageLog log;
        QVERIFY(runner.callScript(1, 0));
        QVERIFY(runner.callScript(1, 1));
        // In order: the two leftovers, then four members that come from QObject, all hidden.
        // setParserList and the signal searchResult are visible, while getParserList and
        // callScript belong to the C++ side only.
        QCOMPARE(runner.getParserList(),
                 (QStringList{"undefined", "undefined", "undefined", "undefined", "undefined",
                              "undefined", "function", "function", "undefined", "undefined"}));
        QCOMPARE(runner.objectName(), QStringLiteral("runner"));
        QCOMPARE(log.count("Script error:"), 0);
    }

    void scriptLogWritesTheValue()
    {
        Script runner;
        // The log has to exist before the bundle is installed, since the message is written by
        // "Init" during setScript().
        PkMessageLog log;
        runner.setScript(bundleOf({{"Init", {"PTools.scriptLog('hello');"}}}));
        // The value is logged as a QVariant, so its type is shown along with it. The two spaces
        // after "Log:" are part of the text.
        QCOMPARE(log.lines, QStringList{"Log:  QVariant(QString, \"hello\")"});
    }

    // The script interface, one script per row, each run in a fresh runner.
    // probe names the state compared with expected.
    void scriptInterface_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("expected");

        // The second argument goes to the front, the keys of the first follow in sorted order, and
        // the codes of both end up in one map.
        QTest::newRow("setParserLang puts the first in front")
            << "PTools.setParserLang({b: 2, a: 1}, {z: 26});" << "langs" << "z,a,b / a=1;b=2;z=26";
        // A first language that is also in the list appears twice, as a,a,b, and its new code 9
        // replaces 2's neighbour 1. The code of z stays from the first call, although z is no
        // longer listed.
        QTest::newRow("setParserLang with a known first")
            << "PTools.setParserLang({b: 2, a: 1}, {z: 26}); PTools.setParserLang({b: 2, a: 1}, {a: 9});"
            << "langs" << "a,a,b / a=9;b=2;z=26";
        // The second argument counts only with exactly one entry here; with two, both its names
        // and its codes are left out.
        QTest::newRow("setParserLang with two firsts")
            << "PTools.setParserLang({b: 2, a: 1}, {x: 1, y: 2});" << "langs" << "a,b / a=1;b=2";
        // The list is replaced by each call, but the codes add up.
        QTest::newRow("setParserLang keeps old codes")
            << "PTools.setParserLang({x: 1}); PTools.setParserLang({y: 2});" << "langs" << "y / x=1;y=2";
        // In contrast to setParserLang, this call also drops the codes gathered before.
        QTest::newRow("setParserLangAmazon starts afresh")
            << "PTools.setParserLang({x: 1}); PTools.setParserLangAmazon({y: 2});" << "langs" << "y / y=2";
        // Here the arguments are the other way round: the front entry comes first and the full
        // list second.
        QTest::newRow("setParserLangColnect takes the first first")
            << "PTools.setParserLangColnect({z: 'Z'}, {b: 2, a: 1});" << "langs" << "z,a,b / a=1;b=2;z=Z";
        // Both calls write to the same map, and the second replaces it whole, so x is gone.
        QTest::newRow("setParserIndex replaces")
            << "PTools.setParserIndex({x: 1}); PTools.setParserListAmazon({Veruz: 'b', A: 2});"
            << "indexes" << "A=2;Veruz=b";

        // URLs that are not given are cleared, so u2 and u3 from the earlier request cannot stay
        // behind.
        QTest::newRow("setRequest with one URL")
            << "PTools.setRequest('u1', 'u2', 'u3'); PTools.setRequest('v1');" << "requests" << "v1||";
        QTest::newRow("setRequest with two URLs")
            << "PTools.setRequest('u1', 'u2', 'u3'); PTools.setRequest('v1', 'v2');" << "requests" << "v1|v2|";
        // Changes the first URL only; the other two stay, unlike with setRequest.
        QTest::newRow("setRequestAmazonDetail")
            << "PTools.setRequest('u1', 'u2', 'u3'); PTools.setRequestAmazonDetail('d');"
            << "requests" << "d|u2|u3";
        QTest::newRow("setFieldsRequest") << "PTools.setFieldsRequest('f');" << "fieldsRequest" << "f";
        QTest::newRow("setReg") << "PTools.setReg('r1', 'r2');" << "reg" << "r1|r2";

        // Each entry reads name/idName/isHide/type. Type names are case-sensitive: 'type_date'
        // gives -1, as does a missing type, while TYPE_DATE gives 7. The plain 'x' is not skipped
        // but becomes an empty field, so positions in the list are kept.
        QTest::newRow("setFieldsSetTmp types")
            << "PTools.setFieldsSetTmp([{name: 'Y', idName: 'date', isHide: true, type: 'TYPE_YEAR'},"
               " {name: 'D', type: 'type_date'}, {name: 'N'}, 'x', {type: 'TYPE_DATE'},"
               " {type: 'TYPE_IMAGE', isHide: false}]);"
            << "fields" << "Y/date/1/0 D//0/-1 N//0/-1 //0/-1 //0/7 //0/3";

        QTest::newRow("setParserSel empty") << "PTools.setParserSel([]);" << "parserSel" << "NEW_SCRIPT;";
        // The labels go both into the selection text and into listFields. extraKeys has no effect
        // as long as Colnect is not the current operation, so 'Year' is missing.
        QTest::newRow("setParserSel labels")
            << "PTools.extraKeys = ['Year']; PTools.setParserSel(['Title', 'Authors']);"
            << "parserSel" << "NEW_SCRIPT;Title;Authors; / Title,Authors";
        // With Colnect selected, extraKeys are appended to the text. 'Title' is already there and
        // is not repeated; 'Year' is added to the text but not to listFields.
        QTest::newRow("setParserSel adds extra keys for Colnect")
            << "PTools.extraKeys = ['Title', 'Year']; PTools.setTypeOperation('Colnect');"
               " PTools.setParserSel(['Title']);"
            << "parserSel" << "NEW_SCRIPT;Title;Year; / Title";

        // After the C++ and the script escapes the title is a\b, and it comes out as ab. A given
        // Links value is replaced by one built from the second request URL, and the missing
        // Country and Themes are added empty.
        QTest::newRow("setFields removes backslashes and replaces Links")
            << "PTools.setRequest('', 'item/'); PTools.setFields({Title: 'a\\\\b', Links: 'mine'});"
            << "details" << "Country=;Links=()():item/;Themes=;Title=ab / block false";
        // Country loses its tags and its &amp; is decoded, the themes are joined with a comma, and
        // <br /> becomes a line break while the one at the end is dropped. Description is filled
        // in because its label was given empty.
        QTest::newRow("setFields takes page values for empty labels")
            << "PTools.setCountry('<b>France</b> &amp; more'); PTools.setTheme(['A', '<i>B</i>']);"
               " PTools.setDescription(['<dd>one<br />two\\n</dd>']);"
               " PTools.setFields({Title: 't', Description: ''});"
            << "details" << "Country=France & more;Description=one\ntwo;Links=()():;Themes=A, B;Title=t / block false";
        // Page values are only a fallback: 'Spain' wins over the country found on the page.
        // Description was not asked for and so does not appear.
        QTest::newRow("setFields keeps given values")
            << "PTools.setCountry('France'); PTools.setFields({Country: 'Spain', Themes: 'x'});"
            << "details" << "Country=Spain;Links=()():;Themes=x / block false";
        // Neither an empty list nor a call without an argument erases the text 'd' set before.
        QTest::newRow("setDescription without a text changes nothing")
            << "PTools.setDescription(['d']); PTools.setDescription([]); PTools.setDescription();"
               " PTools.setFields({Description: ''});"
            << "details" << "Country=;Description=d;Links=()():;Themes= / block false";

        // The result is sent even without pictures, and before the status. It is the empty picture
        // list that leads to "Not found", although a name and an id are there.
        QTest::newRow("setSearchResult without pictures")
            << "PTools.setSearchResult([], ['n'], ['i']);" << "signals" << "result(|n|i) status(Not found)";
        QTest::newRow("setSearchResult with pictures")
            << "PTools.setSearchResult(['p'], ['n'], ['i']);" << "signals" << "result(p|n|i) status()";

        // null and undefined are ignored and the old map stays, whereas the array in the next row
        // does replace it, with an empty map.
        QTest::newRow("detailData null changes nothing")
            << "PTools.detailData = {k: 'v', n: 5}; PTools.detailData = null; PTools.detailData = undefined;"
            << "detailData" << "k=v;n=5";
        QTest::newRow("detailData array empties it")
            << "PTools.detailData = {k: 'v'}; PTools.detailData = [1, 2];" << "detailData" << "";
        // The script reads the map, shortens the year and assigns the map back: '1999-01-02'
        // becomes '1999'.
        QTest::newRow("detailData read and changed by a script")
            << "PTools.detailData = {Year: '1999-01-02'}; var d = PTools.detailData;"
               " d.Year = d.Year.substr(0, 4); PTools.detailData = d;"
            << "detailData" << "Year=1999";

        // The nine values are joined with bars, so the three empty ones, signature, catName and
        // langCode, show as bars in a row. Time and response group are already percent-encoded for
        // use in a URL.
        QTest::newRow("properties")
            << "PTools.listFields = ['a']; PTools.requestDetail = 'r';"
               " PTools.setParserList([PTools.timestamp, PTools.operation, PTools.responseGroup,"
               " PTools.signature, PTools.catName, PTools.langCode, PTools.listFields.join(),"
               " PTools.requestDetail, PTools.rowsData.length]);"
            << "parsers" << "2013-04-05T06%3A07%3A08Z|ItemSearch|Small%2CImages||||a|r|0";
        // Assigning to such a property raises no script error; the value simply stays.
        QTest::newRow("read-only properties stay")
            << "PTools.operation = 'x'; PTools.setParserList([PTools.operation]);" << "parsers" << "ItemSearch";
        // toBase64 reads hex digits and percent-encodes its result: fbff is +/8= in Base64 and
        // becomes %2B%2F8%3D. 'zz' is not hex and gives an empty text. utf16ToString receives a
        // literal backslash sequence and turns it into the letter.
        QTest::newRow("text functions")
            << "PTools.setParserList([PTools.toBase64('fbff'), PTools.toBase64('ff'), PTools.toBase64('zz'),"
               " PTools.utf16ToString('caf\\\\u00e9'), PTools.getHtmlPage()]);"
            << "parsers" << "%2B%2F8%3D|%2Fw%3D%3D||caf\u00e9|";
        // An object for a list, a list for an object and a number for a list are no errors; each
        // leaves its target empty.
        QTest::newRow("wrong shapes become empty")
            << "PTools.setParserList({a: 1}); PTools.setParserLang(['x']); PTools.setFieldsSetTmp(7);"
            << "shapes" << "0 0 0";
    }
    void scriptInterface()
    {
        QFETCH(QString, script);
        QFETCH(QString, probe);
        QFETCH(QString, expected);

        Script runner;
        // The tested script is section 2. "Colnect" needs to exist, with an empty script 0, so
        // that a row can select it without getting the operation "ERROR" or running anything else.
        runner.setScript(bundleOf({{"Init", {}}, {"Colnect", {""}}, {"T", {script}}}));
        QStringList events;
        // All three signals append to one list, so a probe compares their order as well as their
        // content. They are connected before the script runs, since it sends them while running.
        connect(&runner, &Script::searchResult, this,
                [&](QStringList images, QStringList names, QStringList ids) {
                    events << "result(" + images.join(',') + '|' + names.join(',') + '|' + ids.join(',') + ')';
                });
        connect(&runner, &Script::statusMes, this, [&](QString text) { events << "status(" + text + ')'; });
        connect(&runner, &Script::blockInterface, this,
                [&](bool val) { events << QString("block ") + (val ? "true" : "false"); });
        PkMessageLog log;
        QVERIFY(runner.callScript(2, 0));
        // Applies to every row: even wrong shapes and writes to read-only properties must not
        // raise an error.
        QCOMPARE(log.count("Script error:"), 0);

        QString seen;
        if (probe == "langs") {
            seen = runner.getParserLang().join(',') + " / " + joinMap(runner.languageCodes());
        } else if (probe == "indexes") {
            seen = joinMap(runner.searchIndexCategories());
        } else if (probe == "requests") {
            seen = QStringList{runner.requestUrl(1), runner.requestUrl(2), runner.requestUrl(3)}.join('|');
        } else if (probe == "fieldsRequest") {
            seen = runner.fieldsRequestUrl();
        } else if (probe == "reg") {
            seen = runner.ratingExpression() + '|' + runner.ratingExpression2();
        } else if (probe == "fields") {
            QStringList parts;
            for (const dataType &f : runner.getFieldSetTmp())
                parts << QStringLiteral("%1/%2/%3/%4").arg(f.name, f.idName).arg(int(f.isHide)).arg(f.type);
            seen = parts.join(' ');
        } else if (probe == "parserSel") {
            // Colnect has no selection script to run, so this returns the text that the tested
            // script left.
            seen = runner.getParserSel("Colnect");
            // The second part is added only when there are labels; the row with an empty selection
            // therefore expects just "NEW_SCRIPT;".
            if (!runner.getListFields().isEmpty())
                seen += " / " + runner.getListFields().join(',');
        } else if (probe == "details") {
            seen = joinMap(runner.getPres().values) + " / " + events.join(' ');
        } else if (probe == "signals") {
            seen = events.join(' ');
        } else if (probe == "detailData") {
            // Values keep their script types in the map, so they are turned into texts for
            // comparing: the number 5 becomes "5".
            const QVariantMap data = runner.getDetailData().toMap();
            QMap<QString, QString> texts;
            for (auto it = data.constBegin(); it != data.constEnd(); ++it)
                texts.insert(it.key(), it.value().toString());
            seen = joinMap(texts);
        } else if (probe == "parsers") {
            seen = runner.getParserList().join('|');
        } else if (probe == "shapes") {
            seen = QStringLiteral("%1 %2 %3").arg(runner.getParserList().size())
                       .arg(runner.getParserLang().size()).arg(runner.getFieldSetTmp().size());
        }
        QCOMPARE(seen, expected);
    }
};

// As in the other test, the .moc include below supplies the meta-object code of the class declared
// in this .cpp.
PK_TEST_MAIN(TestParserScript)
#include "tst_parserscript.moc"
