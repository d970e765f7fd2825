// The parser bundle file: reading it without trusting it, the shipped bundle
// the build packs, and its first-start copy into the user's folder. Bundle
// fixtures come from the independent generator fixtures/gen_prb.py.

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScriptEngine>
#include <QTemporaryDir>
#include <QtTest>

#include "hangguard.h"
#include "lookup/parsermapping.h"
#include "lookup/script.h"
#include "lookupcollection.h"
#include "mainwindow/pk.h"
#include "messagelog.h"
#include "parserbundles.h"
#include "settings/appsettings.h"
#include "testenv.h"

namespace {
// Two sections and a bundle version and kind: the usual good fixture.
QJsonObject goodSpec()
{
    // Section order and script positions matter: tests index into them, for example sections.at(1)
    // is "A" and the second script of "Init" is the empty text. Other tests copy this object and
    // override one key, so each such fixture differs from a readable bundle in a single point.
    return QJsonObject{
        {"version", "2026.01.02"},
        {"kind", "test-kind"},
        {"sections", QJsonArray{pkBundleSection("Init", {"PTools.setParserList(['A']);", ""}),
                                pkBundleSection("A", {"x = 1;", "PTools.setParserSel(['Title']);"})}}};
}

// Flattens a whole bundle into one text, so a single QCOMPARE covers every section and shows the
// difference on failure. goodSpec() in parser.prb gives "2026.01.02 / test-kind / parser.prb /
// [Init: PTools.setParserList(['A']); | ] / [A: x = 1; | PTools.setParserSel(['Title']);]".
QString describe(const scriptStruct &bundle)
{
    QStringList parts{bundle.bundleVersion, bundle.bundleKind, bundle.fileName};
    // The two-argument arg() fills both places in one pass, so a "%1" inside a script text is left
    // as it is.
    for (const scrLangLevel &s : bundle.sections)
        parts << QStringLiteral("[%1: %2]").arg(s.name, s.scripts.join(QStringLiteral(" | ")));
    return parts.join(QStringLiteral(" / "));
}

// All four members must be empty. A bundle without sections can still carry its version, kind and
// file name, and that one was read successfully.
bool isEmptyRecord(const scriptStruct &bundle)
{
    return bundle.sections.isEmpty() && bundle.bundleVersion.isEmpty()
        && bundle.bundleKind.isEmpty() && bundle.fileName.isEmpty();
}

// A file that cannot be opened and an empty file both give an empty array, so callers also check
// the content itself, by size or by its sections.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncate keeps no tail of a longer earlier file, which the shrinking and growing cuts below
// depend on. The file closes on return, so the bytes are on disk before loadParsers opens the
// path.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
} // namespace

// Fixture tests write a bundle into a temporary folder of their own and read it back, so they do
// not depend on each other's order. The shipped-bundle tests read templates/parsers in the test
// data folder, and the last test also works in the user's folder.
class TestParserBundle : public QObject
{
    Q_OBJECT

private slots:
    void folderWithAndWithoutSlash()
    {
        QTemporaryDir dir;
        QVERIFY(pkWriteParserBundle(dir.filePath("parser.prb"), goodSpec()));
        // loadParsers takes the folder and finds the file in it; with or without the closing slash
        // the whole record must be the same.
        const scriptStruct plain = Script::loadParsers(dir.path());
        const scriptStruct slashed = Script::loadParsers(dir.path() + "/");
        QCOMPARE(describe(plain), describe(slashed));
        QCOMPARE(plain.bundleVersion, QStringLiteral("2026.01.02"));
        QCOMPARE(plain.bundleKind, QStringLiteral("test-kind"));
        QCOMPARE(plain.fileName, QStringLiteral("parser.prb"));
        QCOMPARE(plain.sections.size(), 2);
        QCOMPARE(plain.sections.at(1).name, QStringLiteral("A"));
        QCOMPARE(plain.sections.at(1).scripts.at(1), QStringLiteral("PTools.setParserSel(['Title']);"));
        // An empty script stays an empty text.
        QCOMPARE(plain.sections.at(0).scripts.at(1), QString(""));
    }

    // Three ways of having no bundle, an empty folder, a folder that does not exist and a null
    // path, all end in the empty record.
    void missingFolderOrFile()
    {
        QTemporaryDir dir;
        QVERIFY(isEmptyRecord(Script::loadParsers(dir.path())));
        QVERIFY(isEmptyRecord(Script::loadParsers(dir.filePath("absent"))));
        QVERIFY(isEmptyRecord(Script::loadParsers(QString())));
    }

    void fileNameKeepsItsCase()
    {
        QTemporaryDir dir;
        QVERIFY(pkWriteParserBundle(dir.filePath("PARSER.PRB"), goodSpec()));
        const scriptStruct bundle = Script::loadParsers(dir.path());
        // The reader finds the upper-case name and must report it as it stands on disk, not as the
        // usual lower-case spelling.
        QCOMPARE(bundle.fileName, QStringLiteral("PARSER.PRB"));
        QCOMPARE(bundle.sections.size(), 2);
    }

    void formatVersion_data()
    {
        // Format 2 is the one accepted: the neighbours 1 and 3 pin the check from both sides, so
        // an older and a newer file are both refused.
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("readable");
        QTest::newRow("1") << 1 << false;
        QTest::newRow("2") << 2 << true;
        QTest::newRow("3") << 3 << false;
    }
    void formatVersion()
    {
        QFETCH(int, format);
        QFETCH(bool, readable);
        QTemporaryDir dir;
        QJsonObject spec = goodSpec();
        spec["format"] = format;
        QVERIFY(pkWriteParserBundle(dir.filePath("parser.prb"), spec));
        // Refusal means the empty record, not a partly filled one, so "not empty" stands for
        // "readable".
        QCOMPARE(!isEmptyRecord(Script::loadParsers(dir.path())), readable);
    }

    // A bundle with no sections is valid, not damaged. Callers that need to tell the two apart
    // must look at the texts, since sections is empty in both cases.
    void zeroSectionsKeepTheTexts()
    {
        QTemporaryDir dir;
        QVERIFY(pkWriteParserBundle(dir.filePath("parser.prb"),
                                    QJsonObject{{"version", "9"}, {"kind", "k"}}));
        const scriptStruct bundle = Script::loadParsers(dir.path());
        QCOMPARE(bundle.bundleVersion, QStringLiteral("9"));
        QCOMPARE(bundle.bundleKind, QStringLiteral("k"));
        QCOMPARE(bundle.fileName, QStringLiteral("parser.prb"));
        QVERIFY(bundle.sections.isEmpty());
    }

    void trailingBytesAreIgnored()
    {
        QTemporaryDir dir;
        QVERIFY(pkWriteParserBundle(dir.filePath("parser.prb"), goodSpec()));
        // Taken before the file is overwritten by the variant with extra bytes, so the two reads
        // compare the same content with and without a tail.
        const QString expected = describe(Script::loadParsers(dir.path()));
        QJsonObject spec = goodSpec();
        spec["trailing"] = "deadbeef0000000700";
        QVERIFY(pkWriteParserBundle(dir.filePath("parser.prb"), spec));
        QCOMPARE(describe(Script::loadParsers(dir.path())), expected);
    }

    // The later of two sections of one name is the one the runner runs, and
    // the reader says so.
    void repeatedSectionWarnsAndTheLaterWins()
    {
        QTemporaryDir dir;
        QJsonObject spec{{"sections", QJsonArray{pkBundleSection("Init", {"PTools.setParserList(['first']);"}),
                                                 pkBundleSection("Init", {"PTools.setParserList(['second']);"})}}};
        QVERIFY(pkWriteParserBundle(dir.filePath("parser.prb"), spec));
        // Must be announced before loadParsers runs. Qt Test also fails the test when an announced
        // message never comes, so this line proves the warning.
        QTest::ignoreMessage(QtWarningMsg,
                             "Parser bundle: section \"Init\" is repeated; the later one is used");
        const scriptStruct bundle = Script::loadParsers(dir.path());
        // The reader keeps both sections in the record; it is the runner that settles on the later
        // one, as the parser list "second" shows.
        QCOMPARE(bundle.sections.size(), 2);
        Script runner;
        runner.setScript(bundle);
        QCOMPARE(runner.getParserList(), QStringList{"second"});
    }

    // Damage gives the empty record at once: never a smaller bundle, never an
    // allocation by a count the bytes cannot hold.
    void damagedFileGivesTheEmptyRecord_data()
    {
        QTest::addColumn<QJsonObject>("spec");
        // Each row starts again from goodSpec(), so one damage never hides another.
        QJsonObject spec = goodSpec();
        spec["magic"] = 0x00707274;
        QTest::newRow("bad magic") << spec;
        spec = goodSpec();
        // The largest positive 32-bit count: reserving room for that many sections before checking
        // it against the file size would exhaust memory.
        spec["count"] = 0x7FFFFFFF;
        QTest::newRow("count 0x7FFFFFFF") << spec;
        spec = goodSpec();
        spec["count"] = -1;  // 0xFFFFFFFF, "4 GB"
        QTest::newRow("count 0xFFFFFFFF") << spec;
        spec = goodSpec();
        // As an unsigned 32-bit number this is 0xFFFFFFFE, so a check that only looks for -1 would
        // let it through.
        spec["count"] = -2;
        QTest::newRow("negative count") << spec;
        spec = goodSpec();
        // The file holds two sections, so the third is looked for past its end. The two good ones
        // must not be returned on their own.
        spec["count"] = 3;
        QTest::newRow("count past the data") << spec;
        spec = goodSpec();
        spec["odd_text"] = true;
        QTest::newRow("odd text length") << spec;
    }
    void damagedFileGivesTheEmptyRecord()
    {
        QFETCH(QJsonObject, spec);
        QTemporaryDir dir;
        QVERIFY(pkWriteParserBundle(dir.filePath("parser.prb"), spec));
        // Declared outside the guarded block, so that the guard covers the read alone and ends
        // before the result is checked.
        scriptStruct bundle;
        {
            // Refused, not read on and on.
            CHangGuard guard(QStringLiteral("reading a damaged bundle"));
            bundle = Script::loadParsers(dir.path());
        }
        QVERIFY2(isEmptyRecord(bundle), qPrintable(describe(bundle)));
    }

    void emptyFile()
    {
        QTemporaryDir dir;
        // The file is there but has no byte to read, unlike the missing file tested above.
        QVERIFY(writeBytes(dir.filePath("parser.prb"), QByteArray()));
        QVERIFY(isEmptyRecord(Script::loadParsers(dir.path())));
    }

    // Cuts the file at every length from 0 to one byte short of whole, so each field is broken off
    // at each of its bytes. A reader that forgets one length check returns a partial bundle at
    // some cut.
    void everyCutGivesTheEmptyRecord()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("parser.prb");
        QVERIFY(pkWriteParserBundle(path, goodSpec()));
        const QByteArray whole = fileBytes(path);
        // Proves that the fixture was really written; with an empty array the loop below would run
        // no round and test nothing.
        QVERIFY(whole.size() > 100);
        for (int size = 0; size < whole.size(); ++size) {
            QVERIFY(writeBytes(path, whole.left(size)));
            // A new guard for each cut, so the time limit applies to one read and the message
            // names the length that hangs.
            CHangGuard guard(QStringLiteral("reading a bundle cut at %1").arg(size));
            const scriptStruct bundle = Script::loadParsers(dir.path());
            QVERIFY2(isEmptyRecord(bundle), qPrintable(QStringLiteral("cut at %1").arg(size)));
        }
        // The uncut bytes in the same path read well again, so the empty records above came from
        // the cuts and not from the folder or the path.
        QVERIFY(writeBytes(path, whole));
        QCOMPARE(Script::loadParsers(dir.path()).sections.size(), 2);
    }

    // The build's packer: what it writes reads back, and it refuses a
    // manifest with a repeated section.
    void packer_data()
    {
        QTest::addColumn<QString>("manifest");
        QTest::addColumn<int>("exitCode");
        // One script file may be listed more than once: "A" names a.js twice and must come back
        // with two scripts.
        QTest::newRow("good") << R"({"version": "2026.01.02", "kind": "k", "sections": [
            {"name": "Init", "scripts": ["a.js"]}, {"name": "A", "scripts": ["a.js", "a.js"]}]})"
                              << 0;
        QTest::newRow("repeated Init") << R"({"version": "2026.01.02", "kind": "k", "sections": [
            {"name": "Init", "scripts": ["a.js"]}, {"name": "Init", "scripts": ["a.js"]}]})"
                                       << 1;
        // Versions are compared as text, so the parts need leading zeros: "2026.2.1" would sort
        // after "2026.10.1", although February comes first.
        QTest::newRow("version not ordered as text") << R"({"version": "2026.1.2", "kind": "k",
            "sections": [{"name": "Init", "scripts": ["a.js"]}]})" << 1;
        QTest::newRow("missing script") << R"({"version": "2026.01.02", "kind": "k", "sections": [
            {"name": "Init", "scripts": ["absent.js"]}]})" << 1;
    }
    void packer()
    {
        QFETCH(QString, manifest);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        QVERIFY(writeBytes(dir.filePath("manifest.json"), manifest.toUtf8()));
        // The letter outside ASCII shows that the text survives the way through packer and reader
        // as UTF-8.
        QVERIFY(writeBytes(dir.filePath("a.js"), "PTools.setParserList(['Ä']);\n"));
        // The test does not create the "out" folder; the packer has to.
        const QString out = dir.filePath("out/parser.prb");
        QCOMPARE(pkRunBundlePacker(dir.filePath("manifest.json"), out), exitCode);
        // A refused manifest must leave no output file behind, or a later build step could pick up
        // a half-made bundle.
        QCOMPARE(QFile::exists(out), exitCode == 0);
        if (exitCode == 0) {
            const scriptStruct bundle = Script::loadParsers(dir.filePath("out"));
            QCOMPARE(bundle.sections.size(), 2);
            QCOMPARE(bundle.sections.at(1).scripts.size(), 2);
            QCOMPARE(bundle.sections.at(0).scripts.at(0),
                     QString::fromUtf8("PTools.setParserList(['Ä']);\n"));
        }
    }

    // The bundle the program ships: format 2, an "Init" that declares
    // parsers and localizations, and every section its parsers need.
    void shippedBundle()
    {
        const scriptStruct bundle = Script::loadParsers(pkTestDataFolder() + "templates/parsers");
        QCOMPARE(bundle.fileName, QStringLiteral("parser.prb"));
        // Four, two and two digits with leading zeros, the form in which versions sort correctly
        // as text.
        QVERIFY(QRegularExpression("^\\d{4}\\.\\d{2}\\.\\d{2}$").match(bundle.bundleVersion).hasMatch());
        QVERIFY(!bundle.bundleKind.isEmpty());

        QScriptEngine syntax;
        QStringList names;
        for (const scrLangLevel &s : bundle.sections) {
            names << s.name;
            for (int i = 0; i < s.scripts.size(); ++i) {
                // Parses without running, so a broken script is reported with its section and
                // number before the runner below executes anything.
                const QScriptSyntaxCheckResult check = QScriptEngine::checkSyntax(s.scripts.at(i));
                QVERIFY2(check.state() == QScriptSyntaxCheckResult::Valid,
                         qPrintable(QStringLiteral("%1 %2: %3").arg(s.name).arg(i).arg(check.errorMessage())));
            }
        }
        // removeDuplicates() changes the list, but with nothing removed the positions in names
        // still match bundle.sections, and the indexOf() below relies on that.
        QCOMPARE(names.removeDuplicates(), 0);
        QVERIFY(names.contains("Init"));

        Script runner;
        // Installing runs script 0 of "Init", which fills the parser list and the localizations
        // read next.
        runner.setScript(bundle);
        const QStringList parsers = runner.getParserList();
        QVERIFY(!parsers.isEmpty());
        QVERIFY(!runner.getParserLang().isEmpty());
        const QList<dataType> fields = runner.getFieldSetTmp();
        QVERIFY(!fields.isEmpty());
        // Type -1 is what a field gets when its type name is missing or unknown, so this catches a
        // misspelt type in the shipped script.
        for (const dataType &field : fields)
            QVERIFY2(field.type != -1 && !field.name.isEmpty(), qPrintable(field.name));

        for (const QString &parser : parsers) {
            const int at = names.indexOf(parser);
            QVERIFY2(at >= 0, qPrintable(parser));
            // Amazon and Colnect are driven by more scripts than a page parser, and Amazon also
            // needs two helper sections; hence the separate minimum counts.
            if (parser == "Amazon") {
                QVERIFY(names.contains("ParserXml") && names.contains("Other"));
                QVERIFY(bundle.sections.at(at).scripts.size() >= 5);
            } else if (parser == "Colnect") {
                QVERIFY(bundle.sections.at(at).scripts.size() >= 8);
            } else {
                // A page parser: scripts 0 to 6.
                QCOMPARE(bundle.sections.at(at).scripts.size(), 7);
                QVERIFY(runner.getParserSel(parser).startsWith("NEW_SCRIPT;Title;"));
            }
        }
    }

    // Every label that a shipped parser reports goes into a field of the
    // standard book collection by default: a new user's first look-up
    // needs no parser settings.
    void shippedLabelsHaveTheirFields()
    {
        CParserMapping::setBundleFolder(pkTestDataFolder() + "templates/parsers/");
        // The bundle folder is static state shared with later tests. The guard resets it even when
        // a failing check returns early.
        const auto restore = qScopeGuard([] { CParserMapping::setBundleFolder(QString()); });
        CLookupCollection c(true);
        Script runner;
        runner.setScript(Script::loadParsers(pkTestDataFolder() + "templates/parsers"));
        QVERIFY(!runner.getParserList().isEmpty());
        for (const QString &parser : runner.getParserList()) {
            const QString selection = runner.getParserSel(parser);
            // A selection such as "NEW_SCRIPT;Title;Authors;" ends in a separator; skipping empty
            // parts avoids an empty last label. takeFirst() below then removes the marker, so only
            // labels are left.
            QStringList labels = selection.split(';', Qt::SkipEmptyParts);
            QCOMPARE(labels.takeFirst(), QString("NEW_SCRIPT"));
            // The cover too.
            QVERIFY(labels.contains("Image"));
            const QList<dataType> rows = CParserMapping::load(c.data.get(), selection, false);
            for (const QString &label : labels) {
                const auto row = std::find_if(rows.begin(), rows.end(),
                                              [&label](const dataType &d) { return d.name == label; });
                // Has to come before the two checks below: it returns from the test when the label
                // has no row, and they read through the iterator.
                QVERIFY2(row != rows.end(), qPrintable(parser + ": " + label));
                QVERIFY2(!row->idName.isEmpty(), qPrintable(parser + ": " + label + " maps to nothing"));
                QVERIFY2(!row->isHide, qPrintable(parser + ": " + label));
            }
        }
    }

    // Starting the program installs the shipped bundle into the user's
    // folder, where the look-ups read it; it runs none of its scripts.
    void programStartInstallsTheShippedBundle()
    {
        CAppSettings settings;
        QCOMPARE(settings.templatesFolder, pkTestDataFolder() + "templates/");
        const QString user = settings.userFolder + "/OstrelPK";
        // Without this a bundle left by an earlier run would be kept by the program, and the test
        // would compare that old copy.
        QDir(user).removeRecursively();
        {
            // Created before PK so that messages from its constructor are caught. A script that
            // ran could leave one of the three texts counted below, so their sum must be zero.
            PkMessageLog log;
            PK program;
            QVERIFY2(log.count("Parser Sel:") + log.count("Log: ") + log.count("Script error:") == 0,
                     qPrintable(log.lines.join('\n')));
        }
        // Byte equality shows a plain copy; the checks after it show that the copy also reads as a
        // bundle with sections.
        QCOMPARE(fileBytes(user + "/parser.prb"),
                 fileBytes(pkTestDataFolder() + "templates/parsers/parser.prb"));
        const scriptStruct installed = Script::loadParsers(user);
        QVERIFY(!installed.sections.isEmpty());
        QCOMPARE(describe(installed),
                 describe(Script::loadParsers(pkTestDataFolder() + "templates/parsers/")));

        // A later start keeps the user's bundle.
        QVERIFY(writeBytes(user + "/parser.prb", "users"));
        {
            PK program;
        }
        QCOMPARE(fileBytes(user + "/parser.prb"), QByteArray("users"));
    }
};

// The .moc file is included below because the Q_OBJECT class is declared in this .cpp, so its
// meta-object code must be compiled here.
PK_TEST_MAIN(TestParserBundle)
#include "tst_parserbundle.moc"
