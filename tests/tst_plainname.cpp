// The one rule for names that become a file or folder name inside a folder,
// and the collection name rule built on it.
#include <QtTest>

#include "collection/collectionpaths.h"
#include "platform/plainname.h"
#include "testenv.h"

// Runs isPlainFileName() and CCollectionPaths::isPlainName() over two tables of names. Qt Test
// calls the slot ending in _data first and then the slot of the same name once per row, where
// QFETCH and QTEST look the columns up by their text. The two pairs share no state, so a new case
// needs just one more row. The same name may differ between the tables: ".hidden" is a plain file
// name but no collection name.
class TestPlainName : public QObject
{
    Q_OBJECT

private slots:
    void plainFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        // Names a user types or a dropped file carries.
        QTest::newRow("simple") << QStringLiteral("notes.txt") << true;
        QTest::newRow("spaces") << QStringLiteral("My File.pdf") << true;
        QTest::newRow("hidden") << QStringLiteral(".hidden") << true;
        QTest::newRow("dots inside") << QStringLiteral("a..b") << true;
        // Only the exact names "." and ".." are special to a file system, so a check that refused
        // a name made of dots would go too far.
        QTest::newRow("three dots") << QStringLiteral("...") << true;
        QTest::newRow("link characters") << QStringLiteral("a#b?c%d.txt") << true;
        QTest::newRow("accents") << QStringLiteral("Bücher élégantes.png") << true;
        QTest::newRow("cyrillic") << QStringLiteral("Книги") << true;
        QTest::newRow("cjk") << QStringLiteral("蔵書.qvd") << true;
        // This character lies outside the 16-bit range, so the QString holds it as two surrogate
        // units, and a check unit by unit has to let both pass.
        QTest::newRow("emoji") << QString::fromUtf8("\xf0\x9f\x93\x9a books") << true;
        // The literal is split because a hex escape takes in the hex digits that follow: "\xa0b"
        // would be read as one number. U+00A0 comes right after the C1 controls, so the row marks
        // the upper edge of that range.
        QTest::newRow("no-break space") << QString::fromUtf8("a\xc2\xa0" "b") << true;
        // Names from outside that would leave the folder or break a list.
        QTest::newRow("empty") << QString() << false;
        // QString() is null while this one is empty but not null; both must be refused.
        QTest::newRow("empty string") << QStringLiteral("") << false;
        QTest::newRow("dot") << QStringLiteral(".") << false;
        QTest::newRow("dot dot") << QStringLiteral("..") << false;
        QTest::newRow("slash") << QStringLiteral("a/b") << false;
        QTest::newRow("up") << QStringLiteral("../x") << false;
        QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << false;
        QTest::newRow("trailing slash") << QStringLiteral("a/") << false;
        // No platform condition here: a backslash is refused even where the file system would
        // allow it.
        QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
        QTest::newRow("windows up") << QStringLiteral("..\\x") << false;
        // Built from QChar(0) so that the string keeps its length of three.
        QTest::newRow("nul") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << false;
        QTest::newRow("tab") << QStringLiteral("\t") << false;
        QTest::newRow("line feed") << QStringLiteral("a\nb") << false;
        QTest::newRow("carriage return") << QStringLiteral("a\rb") << false;
        QTest::newRow("escape") << QStringLiteral("a\x1b[31mb") << false;
        QTest::newRow("delete") << QStringLiteral("a\x7f") << false;
        // U+0085 is a control above ASCII; a check for codes below 0x20 and for 0x7f alone would
        // miss it.
        QTest::newRow("c1 control") << QString(QStringLiteral("a") + QChar(0x85)) << false;
    }

    void plainFileName()
    {
        QFETCH(QString, name);
        QTEST(isPlainFileName(name), "plain");
    }

    // A collection name is a plain file name without any ".": the picture
    // folder is named after the part before the first dot.
    void collectionName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("typed") << QStringLiteral("My Books") << true;
        QTest::newRow("with suffix") << QStringLiteral("My Books.qvd") << true;
        QTest::newRow("unicode") << QStringLiteral("Bücher") << true;
        QTest::newRow("suffix only") << QStringLiteral(".qvd") << false;
        // Without ".qvd" this leaves "a.b", whose part before the first dot is "a", the same as
        // for a collection named "a".
        QTest::newRow("second suffix") << QStringLiteral("a.b.qvd") << false;
        QTest::newRow("dot dot") << QStringLiteral("..") << false;
        QTest::newRow("hidden") << QStringLiteral(".hidden") << false;
        QTest::newRow("slash") << QStringLiteral("a/b.qvd") << false;
        QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
        QTest::newRow("control") << QStringLiteral("a\tb.qvd") << false;
    }

    void collectionName()
    {
        QFETCH(QString, name);
        QTEST(CCollectionPaths::isPlainName(name), "plain");
    }
};

PK_TEST_MAIN(TestPlainName)
#include "tst_plainname.moc"
