// The XML reply walker: one script run per text piece, records closed by
// "Item" only, the element and attribute look-ups scripts see, and nothing
// reported for a document that is not well-formed.

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include "lookup/xmlsaxhandler.h"
#include "messagelog.h"
#include "testenv.h"


namespace {
using Record = QMap<QString, QString>;

// Unpacks the first argument of emission i. QVariant's value() returns a default-constructed
// result when the stored type does not match, so an empty list alone does not prove that a list
// was delivered; tests check the spy's size as well.
QList<Record> rowsOf(const QSignalSpy &spy, int i = 0)
{
    return spy.at(i).at(0).value<QList<Record>>();
}
Record recordOf(const QSignalSpy &spy, int i = 0)
{
    return spy.at(i).at(0).value<Record>();
}

// The script pair in the second section is ordered: slot 0 is the search script, slot 1 the detail
// script. The tests pass 1 to setScript, which is also the zero-based position of "ParserXml"
// here, after a decoy section with a harmless script. Leaving out the detail argument gives a
// section whose slot 1 is empty.
scriptStruct walkerBundle(const QString &search, const QString &detail = QString())
{
    scriptStruct bundle;
    bundle.sections.append(scrLangLevel{QStringLiteral("Other"), {QStringLiteral("x = 1;")}});
    bundle.sections.append(scrLangLevel{QStringLiteral("ParserXml"), {search, detail}});
    return bundle;
}

// A fixture that cannot be opened comes back as an empty array. That is not well-formed XML, so a
// test that expects one report then stops at its size check. The directory macro must expand to a
// string literal, because it is joined to the path by literal concatenation.
QByteArray replyFile(const QString &name)
{
    QFile file(QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/lookup-replies/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Records the element names, with the text, so tests can see where scripts stood.
const QString recordAll = QStringLiteral(
    "if (PTools.currentData.trim() !== '')"
    "  PTools.addData(PTools.nameXml(0), PTools.currentData);");
} // namespace

// Qt Test runs each private slot as a test and feeds a slot from the one of the same name ending
// in _data. Every test builds its own walker, so no script or expected ISBN carries over between
// tests.
class TestXmlWalker : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. The list type has to be known to the meta-type system at
    // run time for QSignalSpy to store the argument that rowsOf later unpacks.
    void initTestCase() { qRegisterMetaType<QList<Record>>("QList<Record>"); }

    void threeItemsGiveThreeRecords()
    {
        XmlSaxHandler walker;
        walker.setScript(walkerBundle(recordAll), 1);
        // Spies record only what is emitted after they are built, so they come before setData. The
        // sizes are compared straight after setData with no event loop in between, so the walker
        // has to emit before that call returns.
        QSignalSpy rows(&walker, &XmlSaxHandler::finishParserCommon);
        QSignalSpy details(&walker, &XmlSaxHandler::finishParserDetail);
        walker.setData(replyFile(QStringLiteral("search.xml")), SearchRequest);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(details.size(), 0);
        const auto records = rowsOf(rows);
        // "item", "ITEM" and "a:Item" close no record: three, in document order.
        QCOMPARE(records.size(), 3);
        QCOMPARE(records.at(0).value("ASIN"), QString("B1"));
        QCOMPARE(records.at(1).value("ASIN"), QString("B2"));
        // The text of "item" lands beside B2, which shows that fields keep gathering in the open
        // record until the next "Item" closes.
        QCOMPARE(records.at(1).value("item"), QString("lower case"));
        QCOMPARE(records.at(1).value("ITEM"), QString("upper case"));
        // The key keeps its prefix, so nameXml gives the qualified name and not just "Item".
        QCOMPARE(records.at(2).value("a:Item"), QString("prefixed"));
        QCOMPARE(records.at(2).value("Title"), QString("Third"));
    }

    void replyWithoutItemsGivesEmptyList()
    {
        XmlSaxHandler walker;
        walker.setScript(walkerBundle(recordAll), 1);
        QSignalSpy rows(&walker, &XmlSaxHandler::finishParserCommon);
        walker.setData(replyFile(QStringLiteral("noitems.xml")), SearchRequest);
        // No hits is still an answer: a well-formed reply without items emits once with an empty
        // list, while a refused document emits nothing at all.
        QCOMPARE(rows.size(), 1);
        QVERIFY(rowsOf(rows).isEmpty());
    }

    void detailGathersTheWholeDocument()
    {
        XmlSaxHandler walker;
        walker.setScript(walkerBundle(QString(), recordAll), 1);
        QSignalSpy details(&walker, &XmlSaxHandler::finishParserDetail);
        walker.setData(replyFile(QStringLiteral("detail.xml")), DetailRequest);
        QCOMPARE(details.size(), 1);
        const auto record = recordOf(details);
        QCOMPARE(record.value("ASIN"), QString("B1"));
        QCOMPARE(record.value("Title"), QString("First"));
        // The tags are characters of the value here. Had they been parsed as elements, recordAll
        // would have filed "Bold" under "b" instead.
        QCOMPARE(record.value("Description"), QString("<p><b>Bold</b> story</p>"));
    }

    // Indexes count outwards from the innermost open element. While the text T is read, Title is
    // 0, Attributes 1 and Doc 2, so 3 is the first index past the stack and has to read as empty,
    // as does -1.
    void positionLookups_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        QTest::newRow("innermost") << "PTools.nameXml(0)" << "Title";
        QTest::newRow("parent") << "PTools.nameXml(1)" << "Attributes";
        QTest::newRow("outermost") << "PTools.nameXml(2)" << "Doc";
        QTest::newRow("index = open elements") << "PTools.nameXml(3)" << "";
        QTest::newRow("negative index") << "PTools.nameXml(-1)" << "";
        QTest::newRow("attribute") << "PTools.attrXmlValue(1, 'kind')" << "book";
        QTest::newRow("attribute of innermost") << "PTools.attrXmlValue(0, 'lang')" << "en";
        QTest::newRow("missing attribute") << "PTools.attrXmlValue(0, 'kind')" << "";
        // The element carries this attribute only as x:note, so the bare name finds nothing.
        QTest::newRow("prefixed attribute reads empty") << "PTools.attrXmlValue(0, 'note')" << "";
        QTest::newRow("attribute past the stack") << "PTools.attrXmlValue(3, 'kind')" << "";
        QTest::newRow("attribute, negative index") << "PTools.attrXmlValue(-1, 'lang')" << "";
    }
    void positionLookups()
    {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        XmlSaxHandler walker;
        // String() turns a missing result into the text "undefined", so a look-up that returned
        // undefined could not pass for the empty string these rows expect.
        walker.setScript(walkerBundle(QString(), QStringLiteral(
            "if (PTools.currentData === 'T') PTools.addData('v', String(%1));").arg(expression)), 1);
        QSignalSpy details(&walker, &XmlSaxHandler::finishParserDetail);
        walker.setData("<Doc xmlns:x='urn:x'><Attributes kind='book'>"
                       "<Title lang='en' x:note='n'>T</Title></Attributes></Doc>",
                       DetailRequest);
        QCOMPARE(details.size(), 1);
        QCOMPARE(recordOf(details).value("v"), expected);
    }

    void whitespaceRunsTheScriptToo()
    {
        XmlSaxHandler walker;
        // The doubled backslash leaves \n for the script's own literal. The piece compared is the
        // newline and two spaces between <a> and <b>, which must reach the script untrimmed.
        walker.setScript(walkerBundle(QString(), QStringLiteral(
            "if (PTools.currentData === '\\n  ') PTools.addData('ws', 'seen');")), 1);
        QSignalSpy details(&walker, &XmlSaxHandler::finishParserDetail);
        walker.setData("<a>\n  <b>x</b></a>", DetailRequest);
        QCOMPARE(recordOf(details).value("ws"), QString("seen"));
    }

    // An empty expectation matches whatever was found; otherwise the comparison is exact,
    // including case.
    void isIsbn_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("found");
        QTest::addColumn<bool>("matches");
        QTest::newRow("nothing expected, nothing found") << "" << "" << true;
        QTest::newRow("nothing expected") << "" << "123" << true;
        QTest::newRow("same") << "9780000000002" << "9780000000002" << true;
        QTest::newRow("other") << "9780000000002" << "9780000000019" << false;
        QTest::newRow("case differs") << "123x" << "123X" << false;
        QTest::newRow("expected, none found") << "123" << "" << false;
    }
    void isIsbn()
    {
        QFETCH(QString, expected);
        QFETCH(QString, found);
        QFETCH(bool, matches);
        XmlSaxHandler walker;
        // With nothing found, the condition becomes false and setCurrentIsbn is never called. For
        // "123" expected and none found, isIsbn therefore compares against an unset value and
        // gives false.
        walker.setScript(walkerBundle(QString(), QStringLiteral(
            "if (PTools.currentData === 'go') {"
            "  if (%1) PTools.setCurrentIsbn('%2');"
            "  PTools.addData('ok', String(PTools.isIsbn()));"
            "}").arg(found.isEmpty() ? "false" : "true", found)), 1);
        walker.setEtalonIsbn(expected);
        QSignalSpy details(&walker, &XmlSaxHandler::finishParserDetail);
        walker.setData("<a>go</a>", DetailRequest);
        QCOMPARE(recordOf(details).value("ok"),
                 QString(matches ? "true" : "false"));
        // The expected ISBN serves one document: the next one expects nothing.
        details.clear();
        // In the "other" row the script sets 9780000000019 again, yet the answer turns from false
        // to true because no expectation is left.
        walker.setData("<a>go</a>", DetailRequest);
        QCOMPARE(recordOf(details).value("ok"), QString("true"));
    }

    void cutDocumentEmitsNothingAndKeepsTheExpectedIsbn()
    {
        XmlSaxHandler walker;
        walker.setScript(walkerBundle(recordAll, QStringLiteral(
            "if (PTools.currentData === 'go') PTools.addData('ok', String(PTools.isIsbn()));")), 1);
        walker.setEtalonIsbn(QStringLiteral("42"));
        QSignalSpy rows(&walker, &XmlSaxHandler::finishParserCommon);
        QSignalSpy details(&walker, &XmlSaxHandler::finishParserDetail);
        walker.setData(replyFile(QStringLiteral("broken-cut.xml")), SearchRequest);
        QCOMPARE(rows.size(), 0);
        // This script never sets a current ISBN, so "false" can only come from 42 still being
        // expected. Had the cut document used it up, the answer would be "true".
        walker.setData("<a>go</a>", DetailRequest);
        QCOMPARE(recordOf(details).value("ok"), QString("false"));
    }

    // xmllint is the judge of what is well-formed; whatever it refuses, the
    // walker reports nothing for, and whatever it accepts, it reports once.
    void wellFormedAgreesWithXmllint_data()
    {
        QTest::addColumn<QString>("file");
        const QStringList files = QDir(QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/lookup-replies"))
                                      .entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
        // A wrong directory would list no files and leave nothing to compare, so a minimum count
        // is demanded first.
        QVERIFY(files.size() >= 6);
        for (const QString &file : files)
            QTest::newRow(qPrintable(file)) << file;
    }
    void wellFormedAgreesWithXmllint()
    {
        QFETCH(QString, file);
        QProcess lint;
        lint.start(QStringLiteral("xmllint"),
                   {QStringLiteral("--noout"),
                    QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/lookup-replies/") + file});
        // Also false when xmllint could not be started, so the test needs that tool on the path.
        QVERIFY(lint.waitForFinished(pkWorkCeilingMs()));
        const bool wellFormed = lint.exitCode() == 0;
        // Ties fixture names to the verdict: a file that xmllint refuses must start with
        // "broken-", and no other file may.
        QCOMPARE(wellFormed, !file.startsWith(QLatin1String("broken-")));

        XmlSaxHandler walker;
        walker.setScript(walkerBundle(recordAll, recordAll), 1);
        QSignalSpy rows(&walker, &XmlSaxHandler::finishParserCommon);
        QSignalSpy details(&walker, &XmlSaxHandler::finishParserDetail);
        // One walker takes both requests in turn, so a refused search must not stop or add to the
        // detail report that follows.
        walker.setData(replyFile(file), SearchRequest);
        walker.setData(replyFile(file), DetailRequest);
        QCOMPARE(rows.size(), wellFormed ? 1 : 0);
        QCOMPARE(details.size(), wellFormed ? 1 : 0);
    }

    void withoutSectionNothingIsWalked()
    {
        XmlSaxHandler walker;
        QSignalSpy rows(&walker, &XmlSaxHandler::finishParserCommon);
        walker.setData(replyFile(QStringLiteral("search.xml")), SearchRequest);
        QCOMPARE(rows.size(), 0);
        // A section without the script asked for walks, but runs nothing.
        walker.setScript(walkerBundle(recordAll), 1);
        QSignalSpy details(&walker, &XmlSaxHandler::finishParserDetail);
        // The bundle was built without a detail script, so the document is reported once with an
        // empty record.
        walker.setData("<a>b</a>", DetailRequest);
        QCOMPARE(details.size(), 1);
        QVERIFY(recordOf(details).isEmpty());
    }

    void failingScriptsAreReportedAndTheWalkGoesOn_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("error");
        QTest::newRow("throws") << "if (PTools.currentData === 'b') throw new Error('bad piece');"
                                       " PTools.addData(PTools.currentData, 'x');"
                                << "Script error: Error: bad piece";
        // The number in this message is the budget set in the test below; the two have to change
        // together.
        QTest::newRow("never ends") << "if (PTools.currentData === 'b') while (true) {}"
                                           " PTools.addData(PTools.currentData, 'x');"
                                    << "Script error: stopped after 300 ms";
    }
    void failingScriptsAreReportedAndTheWalkGoesOn()
    {
        QFETCH(QString, script);
        QFETCH(QString, error);
        XmlSaxHandler walker;
        walker.setScriptBudget(300);
        walker.setScript(walkerBundle(QString(), script), 1);
        QSignalSpy details(&walker, &XmlSaxHandler::finishParserDetail);
        // Has to exist before setData, since the script errors are reported during the walk.
        PkMessageLog log;
        walker.setData("<r><a>a</a><b>b</b><c>c</c></r>", DetailRequest);
        QCOMPARE(details.size(), 1);
        const auto record = recordOf(details);
        QVERIFY(record.contains("a"));
        QVERIFY(record.contains("c"));
        // Both scripts stop on piece b before reaching addData, so its key is missing while a,
        // before it, and c, after it, are kept.
        QVERIFY(!record.contains("b"));
        QVERIFY2(log.lines.join('\n').contains(error), qPrintable(log.lines.join('\n')));
    }

    void scriptsSeeOnlyTheWalker()
    {
        XmlSaxHandler walker;
        // typeof gives "undefined" for an absent member instead of throwing. A plainly exposed
        // QObject would answer "string" for objectName.
        walker.setScript(walkerBundle(QString(), QStringLiteral(
            "PTools.addData('del', typeof PTools.deleteLater);"
            "PTools.addData('name', typeof PTools.objectName);")), 1);
        QSignalSpy details(&walker, &XmlSaxHandler::finishParserDetail);
        walker.setData("<a>x</a>", DetailRequest);
        const auto record = recordOf(details);
        QCOMPARE(record.value("del"), QString("undefined"));
        QCOMPARE(record.value("name"), QString("undefined"));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below for its
// meta-object code to be compiled.
PK_TEST_MAIN(TestXmlWalker)
#include "tst_xmlwalker.moc"
