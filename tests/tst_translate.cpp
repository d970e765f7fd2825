// The translation table, the language files and the language list.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include "settings/appsettings.h"
#include "testenv.h"
#include "settings/translate.h"

namespace {
// Byte layouts for the language files the tests write. The data rows carry the value as an int and
// cast it back, since an int column needs no metatype registration. NativeNoBom gives different
// bytes on little and big endian hosts.
enum Encoding { LittleWithBom, BigWithBom, NativeNoBom };

// Splits each UTF-16 unit into two bytes by hand, so for the two BOM layouts the result is the
// same on every host. For U+010D the little endian output is 0D 01 and the big endian output 01
// 0D. A character outside the basic plane arrives as two surrogate units, each written in its own
// turn.
QByteArray utf16(const QString &text, Encoding encoding)
{
    QByteArray out;
    const bool big = encoding == BigWithBom
                     || (encoding == NativeNoBom && QSysInfo::ByteOrder == QSysInfo::BigEndian);
    if (encoding != NativeNoBom)
        out.append(big ? "\xFE\xFF" : "\xFF\xFE", 2);
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        if (big) {
            out.append(hi);
            out.append(lo);
        } else {
            out.append(lo);
            out.append(hi);
        }
    }
    return out;
}

// Opened without QIODevice::Text on purpose: newline conversion would put a single 0D byte before
// a 0A byte and shift all the two-byte units after it. WriteOnly also truncates, so a data row can
// reuse the name of the row before. A short write counts as failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Flattens the entries in table order, so one comparison checks their number, order and content,
// and a failure prints the whole table.
QString pairsOf(const CTranslate &table)
{
    QStringList out;
    for (const CTranslate::stext &e : table.entries)
        out << e.source + QLatin1Char('=') + e.translation;
    return out.join(QLatin1Char('|'));
}
}

// The active table is global state behind the static look-ups, so the tests depend on what the one
// before left there. The first test expects no table to be active, and the tests that build a
// local table rely on it becoming active, by construction or by setActive.
class TestTranslate : public QObject
{
    Q_OBJECT
private:
    // One folder serves all tests of the run, so each test uses file names of its own.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void noTableReturnsText()
    {
        QVERIFY(!CTranslate::active());
        QCOMPARE(CTranslate::t(QStringLiteral("Cancel")), QStringLiteral("Cancel"));
        QCOMPARE(CTranslate::tb(QStringLiteral("Abbrechen")), QStringLiteral("Abbrechen"));
        // A null text must come back null, not merely empty, hence isNull rather than a
        // comparison, which treats the two alike.
        QVERIFY(CTranslate::t(QString()).isNull());
        // Constructing a table while none is active is enough to activate it; having no entries,
        // it still hands the text back.
        CTranslate empty;
        QCOMPARE(CTranslate::active(), &empty);
        QCOMPARE(CTranslate::t(QStringLiteral("Cancel")), QStringLiteral("Cancel"));
    }

    void firstTableStaysActive()
    {
        {
            CTranslate first;
            CTranslate second;
            QCOMPARE(CTranslate::active(), &first);
            second.entries.append({QStringLiteral("Ok"), QStringLiteral("Jawohl")});
            // The pair sits in the second table, which is not active yet, so the look-up misses
            // it.
            QCOMPARE(CTranslate::t(QStringLiteral("Ok")), QStringLiteral("Ok"));
            CTranslate::setActive(&second);
            QCOMPARE(CTranslate::t(QStringLiteral("Ok")), QStringLiteral("Jawohl"));
            // Locals die in reverse order, so second goes first, while inactive. The active table
            // is then the one destroyed last, and its end must leave no dangling pointer behind.
            CTranslate::setActive(&first);
        }
        QVERIFY(!CTranslate::active());
    }

    // Look-ups go through an index that must follow every change of the
    // entries and keep "first match wins" both ways.
    void indexFollowsChanges()
    {
        CTranslate table;
        CTranslate::setActive(&table);
        // "Ok" appears twice as a source and "Gut" twice as a translation, so both directions have
        // a first match to prefer.
        table.entries = {{"Ok", "Gut"}, {"Ok", "Jawohl"}, {"Fine", "Gut"}, {"Yes", "Ja"}};
        QCOMPARE(CTranslate::t(QStringLiteral("Ok")), QStringLiteral("Gut"));
        QCOMPARE(CTranslate::tb(QStringLiteral("Gut")), QStringLiteral("Ok"));
        QCOMPARE(CTranslate::tb(QStringLiteral("Jawohl")), QStringLiteral("Ok"));
        // Dropping Ok=Gut uncovers the later matches: "Ok" now gives "Jawohl", and "Gut" leads
        // back to "Fine".
        table.entries.removeFirst();
        QCOMPARE(CTranslate::t(QStringLiteral("Ok")), QStringLiteral("Jawohl"));
        QCOMPARE(CTranslate::tb(QStringLiteral("Gut")), QStringLiteral("Fine"));
        // After the removal, index 2 is the "Yes" pair. This edit leaves the number of entries
        // unchanged, so an index that watched only the size would still answer "Ja".
        table.entries[2].translation = QStringLiteral("Jo");
        QCOMPARE(CTranslate::t(QStringLiteral("Yes")), QStringLiteral("Jo"));
        QCOMPARE(CTranslate::tb(QStringLiteral("Ja")), QStringLiteral("Ja"));
        table.entries.append(CTranslate::stext{"No", "Nein"});
        QCOMPARE(CTranslate::t(QStringLiteral("No")), QStringLiteral("Nein"));
        table.entries.clear();
        QCOMPARE(CTranslate::t(QStringLiteral("No")), QStringLiteral("No"));
        // The same source returns with another translation after a clear; "Nein" here would mean
        // the old index survived.
        table.entries.append(CTranslate::stext{"No", "Nee"});
        QCOMPARE(CTranslate::t(QStringLiteral("No")), QStringLiteral("Nee"));
        CTranslate::setActive(nullptr);
    }

    void readsEncodings_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("eol");
        QTest::newRow("LE BOM, CRLF") << int(LittleWithBom) << QStringLiteral("\r\n");
        QTest::newRow("BE BOM, LF") << int(BigWithBom) << QStringLiteral("\n");
        QTest::newRow("no BOM, CRLF") << int(NativeNoBom) << QStringLiteral("\r\n");
        QTest::newRow("no BOM, LF") << int(NativeNoBom) << QStringLiteral("\n");
    }
    void readsEncodings()
    {
        QFETCH(int, encoding);
        QFETCH(QString, eol);
        // U+010D and U+0D0A carry the bytes 0x0D and 0x0A inside one character.
        const QString czech = QStringLiteral("Zav\u0159\u00edt \u010d\u010d");
        const QString text = QStringLiteral("Close##") + czech + eol
                             + QStringLiteral("Cancel##Abbrechen") + eol
                             + QStringLiteral(" Spaced ## both ") + eol
                             + QStringLiteral("Odd##\u0d0a\u0a0d") + eol
                             + QStringLiteral("Last##Ohne Zeilenende");
        QVERIFY(writeFile(path(QStringLiteral("enc.lng")), utf16(text, Encoding(encoding))));
        CTranslate table;
        table.setLang(path(QStringLiteral("enc.lng")));
        // Five entries mean that no character was split at a 0D or 0A byte and that the last line
        // counts without a line end.
        QCOMPARE(table.entries.size(), 5);
        QCOMPARE(CTranslate::t(QStringLiteral("Close")), czech);
        QCOMPARE(CTranslate::t(QStringLiteral("Cancel")), QStringLiteral("Abbrechen"));
        QCOMPARE(CTranslate::t(QStringLiteral(" Spaced ")), QStringLiteral(" both "));
        // Spaces around the marker belong to the texts, so the trimmed form finds nothing and
        // comes back as it is.
        QCOMPARE(CTranslate::t(QStringLiteral("Spaced")), QStringLiteral("Spaced"));
        QCOMPARE(CTranslate::t(QStringLiteral("Odd")), QStringLiteral("\u0d0a\u0a0d"));
        QCOMPARE(CTranslate::t(QStringLiteral("Last")), QStringLiteral("Ohne Zeilenende"));
        QCOMPARE(CTranslate::tb(czech), QStringLiteral("Close"));
    }

    void lineRules()
    {
        const QString text = QStringLiteral(
            "Save##Speichern\n"
            "Save##Sichern\n"          // a second pair for the same text: the first wins
            "##Anfang\n"               // empty source
            "Ende##\n"                 // empty translation
            "A##B##C\n"                // a "##" inside a text makes the line unusable
            "no marker at all\n"
            "\n"
            "Open##Speichern\n"        // the same translation twice: tb finds the first
            "Item#Single##Objekt\n");
        QVERIFY(writeFile(path(QStringLiteral("rules.lng")), utf16(text, LittleWithBom)));
        CTranslate table;
        table.setLang(path(QStringLiteral("rules.lng")));
        // Nine lines leave four pairs. The duplicate source stays in the table, and a single "#"
        // is ordinary text.
        QCOMPARE(pairsOf(table), QStringLiteral("Save=Speichern|Save=Sichern|Open=Speichern|"
                                                "Item#Single=Objekt"));
        QCOMPARE(CTranslate::t(QStringLiteral("Save")), QStringLiteral("Speichern"));
        QCOMPARE(CTranslate::t(QStringLiteral("save")), QStringLiteral("save"));
        QCOMPARE(CTranslate::t(QStringLiteral("Save ")), QStringLiteral("Save "));
        QCOMPARE(CTranslate::t(QStringLiteral("A")), QStringLiteral("A"));
        QCOMPARE(CTranslate::tb(QStringLiteral("Speichern")), QStringLiteral("Save"));
        // t never returns "Sichern", as the first pair wins, yet the reverse look-up still finds
        // its entry.
        QCOMPARE(CTranslate::tb(QStringLiteral("Sichern")), QStringLiteral("Save"));
        // A source text is not a translation.
        QCOMPARE(CTranslate::tb(QStringLiteral("Open")), QStringLiteral("Open"));
        QCOMPARE(CTranslate::t(QStringLiteral("Speichern")), QStringLiteral("Speichern"));
    }

    void longLineComesInPieces()
    {
        // The first 4096 characters are one pair; the rest is another.
        const QString first = QStringLiteral("S1##") + QString(4092, QLatin1Char('x'));
        QCOMPARE(first.size(), 4096);
        // The second piece starts exactly at "S2##", since 4 + 4092 = 4096. Read as one line, the
        // text would hold two markers and be dropped, leaving only S3 instead of three entries.
        const QString text = first + QStringLiteral("S2##T2\nS3##T3\n");
        QVERIFY(writeFile(path(QStringLiteral("long.lng")), utf16(text, LittleWithBom)));
        CTranslate table;
        table.setLang(path(QStringLiteral("long.lng")));
        QCOMPARE(table.entries.size(), 3);
        QCOMPARE(CTranslate::t(QStringLiteral("S1")), QString(4092, QLatin1Char('x')));
        QCOMPARE(CTranslate::t(QStringLiteral("S2")), QStringLiteral("T2"));
        QCOMPARE(CTranslate::t(QStringLiteral("S3")), QStringLiteral("T3"));
    }

    void setLangReplacesTable()
    {
        QVERIFY(writeFile(path(QStringLiteral("one.lng")),
                          utf16(QStringLiteral("Yes##Ja\n"), LittleWithBom)));
        CTranslate table;
        table.setLang(path(QStringLiteral("one.lng")));
        QCOMPARE(CTranslate::t(QStringLiteral("Yes")), QStringLiteral("Ja"));
        // A file that cannot be read empties the table instead of keeping the previous language.
        table.setLang(path(QStringLiteral("missing.lng")));
        QVERIFY(table.entries.isEmpty());
        QCOMPARE(CTranslate::t(QStringLiteral("Yes")), QStringLiteral("Yes"));
    }

    void languageList()
    {
        CAppSettings settings;
        const QString folder = m_dir.filePath(QStringLiteral("data")) + QLatin1Char('/');
        QVERIFY(QDir().mkpath(folder + QStringLiteral("languages")));
        // This list is plain bytes, not UTF-16. Of its eight lines four are kept: a line needs
        // exactly one comma, blank lines go, and "English" is already built in. An empty name is
        // accepted.
        QVERIFY(writeFile(folder + QStringLiteral("languages/lang.cfg"),
                          "Deutsch,deutsch.lng\n"
                          "English,english.lng\n"
                          "Two,commas,here.lng\n"
                          "NoComma\n"
                          "Spaced, spaced.lng\r\n"
                          ",nameless.lng\n"
                          "\n"
                          "Polski,polski.lng"));
        settings.dataFolder = folder;
        // The settings already hold a list from their construction, so the exact comparison below
        // also shows that loading replaces it rather than adding to it.
        settings.loadLangsList();
        // English, the program's own language, comes first, without a file;
        // a listed "English" does not replace it.
        QCOMPARE(settings.languageNames,
                 QStringList({QStringLiteral("English"), QStringLiteral("Deutsch"), QStringLiteral("Spaced"), QString(),
                              QStringLiteral("Polski")}));
        const QString langs = folder + QStringLiteral("languages/");
        // Names and files are parallel lists matched by index. The carriage return is stripped
        // from the "Spaced" line, but the blank after its comma stays in the file name.
        QCOMPARE(settings.languageFiles,
                 QStringList({QString(""), langs + QStringLiteral("deutsch.lng"), langs + QStringLiteral(" spaced.lng"),
                              langs + QStringLiteral("nameless.lng"), langs + QStringLiteral("polski.lng")}));

        // Without a list file the lists stay as they are.
        settings.dataFolder = m_dir.filePath(QStringLiteral("nowhere")) + QLatin1Char('/');
        settings.loadLangsList();
        QCOMPARE(settings.languageNames.size(), 5);
    }

    void shippedLanguage()
    {
        CAppSettings settings;
        // Construction alone sets the folder and fills the language lists; nothing here calls
        // loadLangsList.
        QCOMPARE(settings.dataFolder, pkTestDataFolder());
        const int i = settings.languageNames.indexOf(QStringLiteral("Deutsch"));
        // indexOf gives -1 for an absent name, which must not reach at().
        QVERIFY(i >= 0);
        QVERIFY(QFile::exists(settings.languageFiles.at(i)));
        CTranslate table;
        table.setLang(settings.languageFiles.at(i));
        // Made active explicitly, because a new table does not displace one that is active
        // already.
        CTranslate::setActive(&table);
        QCOMPARE(CTranslate::t(QStringLiteral("Cancel")), QStringLiteral("Abbrechen"));
        QCOMPARE(CTranslate::t(QStringLiteral("Close")), QStringLiteral("Schlie\u00dfen"));
        QCOMPARE(CTranslate::tb(QStringLiteral("Ohne Kategorie")), QStringLiteral("Uncategorized"));
        // Hands the look-ups back to the table of the settings before the local one, declared
        // later and so destroyed first, goes away.
        CTranslate::setActive(settings.translate);
    }
};

PK_TEST_MAIN(TestTranslate)
#include "tst_translate.moc"
