// Author names and the persons list.
#include "collection/constructbasefile.h"
#include "collection/datafile.h"
#include "collection/personindex.h"
#include "testenv.h"

namespace {

// Persons written as "first|last" or "first|last|pseudonym", in list order.
QVector<CDataFile::sPersonInfo> personsFrom(const QStringList &rows)
{
    // A row needs its bar: parts are taken by position, so "|Homer" gives an empty first name and
    // the last name "Homer", while a bare "Homer" would become a first name.
    QVector<CDataFile::sPersonInfo> persons;
    for (const QString &row : rows) {
        const QStringList parts = row.split(QLatin1Char('|'));
        CDataFile::sPersonInfo p;
        p.firstName = parts.value(0);
        p.lastName = parts.value(1);
        // A row of two parts gets an empty pseudonym that is not null, the same state
        // newPersonHasDefaults expects of a person that addPerson makes.
        p.pseudonym = parts.size() > 2 ? parts.at(2) : QString("");
        persons.append(p);
    }
    return persons;
}

// Inverse of personsFrom for comparing whole lists. An empty pseudonym is left out, so
// "John|Smith" comes back unchanged. Only the three names enter a row: a difference in any other
// field goes unseen here.
QStringList rowsFrom(const QVector<CDataFile::sPersonInfo> &persons)
{
    QStringList rows;
    for (const CDataFile::sPersonInfo &p : persons) {
        QString row = p.firstName + QLatin1Char('|') + p.lastName;
        if (!p.pseudonym.isEmpty())
            row += QLatin1Char('|') + p.pseudonym;
        rows << row;
    }
    return rows;
}

} // namespace

// Each check starts from fresh CDataFile objects, so no persons carry over from one data row or
// test to the next. Expected lists are written as rows and compared in order, which makes the
// place of a new person part of every check.
class TestPersons : public QObject
{
    Q_OBJECT
private slots:
    void addPerson_data()
    {
        // "result" is the text addPerson returns and "after" the whole list afterwards. Rows that
        // match somebody repeat "before" as "after", which proves that nobody was added.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("after");

        const QStringList none;
        const QStringList smith = {"John|Smith"};
        QTest::newRow("new, blank form") << none << "John Smith" << "John Smith" << smith;
        QTest::newRow("new, comma form") << none << "Smith, John" << "Smith, John" << smith;
        // Without a comma the last word alone is the last name, and all the words before it form
        // the first name.
        QTest::newRow("new, several first names")
            << none << "John Ronald Dadudar" << "John Ronald Dadudar" << QStringList({"John Ronald|Dadudar"});
        QTest::newRow("new, comma form several first names")
            << none << "Dadudar,  John   Ronald " << "Dadudar, John Ronald" << QStringList({"John Ronald|Dadudar"});
        // The answer takes the stored letter case and single blanks, not what was typed.
        QTest::newRow("match, other case and blanks") << smith << "  JOHN   smith  " << "John Smith" << smith;
        // A match is spelled as the stored person; the blank form is tested first.
        QTest::newRow("match, comma without blank") << smith << "smith,john" << "John Smith" << smith;
        QTest::newRow("match, tab and newline") << smith << "john\t\nSMITH" << "John Smith" << smith;
        const QStringList vezadod = {"Samuel|Vezadod|Rure Vurud"};
        QTest::newRow("pseudonym") << vezadod << "Rure Vurud" << "Rure Vurud" << vezadod;
        QTest::newRow("pseudonym, comma form") << vezadod << "Vurud, Rure" << "Rure Vurud" << vezadod;
        QTest::newRow("pseudonym, other case") << vezadod << "rure  VURUD" << "Rure Vurud" << vezadod;
        QTest::newRow("real name beside pseudonym") << vezadod << "Vezadod, Samuel" << "Samuel Vezadod" << vezadod;
        QTest::newRow("third part ignored") << none << "Smith, John, Jr." << "Smith, John" << smith;
        QTest::newRow("third part ignored, match") << smith << "smith, john, Jr." << "John Smith" << smith;
        // A lone word is a last name with an empty first name. The answer for a new one is first
        // name, blank, last name, hence the leading blank in " Homer"; once stored, the same word
        // is answered as "Homer, ", as the next row shows.
        QTest::newRow("one word, new") << none << "Homer" << " Homer" << QStringList({"|Homer"});
        QTest::newRow("one word, existing") << QStringList({"|Homer"}) << "Homer" << "Homer, " << QStringList({"|Homer"});
        // A last name alone does not match John Smith. The new person sorts before him because,
        // with equal last names, the empty first name comes first.
        QTest::newRow("one word beside full name")
            << smith << "Smith" << " Smith" << QStringList({"|Smith", "John|Smith"});

        // Insertion keeps the list ordered by last name, then first name,
        // without regard to letter case.
        const QStringList bc = {"Bob|Brown", "Carl|Clark"};
        QTest::newRow("insert first") << bc << "Adams, Ann" << "Adams, Ann" << QStringList({"Ann|Adams", "Bob|Brown", "Carl|Clark"});
        QTest::newRow("insert last") << bc << "Young, Yves" << "Young, Yves" << QStringList({"Bob|Brown", "Carl|Clark", "Yves|Young"});
        QTest::newRow("insert middle") << bc << "Bo Cat" << "Bo Cat" << QStringList({"Bob|Brown", "Bo|Cat", "Carl|Clark"});
        // The typed lower case is stored as it is, yet sorts before Bob. A compare by character
        // code would put "alice" after "Bob", since small Latin letters have the higher codes.
        QTest::newRow("insert, same last name, lower case")
            << bc << "alice brown" << "alice brown" << QStringList({"alice|brown", "Bob|Brown", "Carl|Clark"});

        // The first person that matches by any test wins, in list order.
        const QStringList pseudoFirst = {"Samuel|Vezadod|JOHN SMITH", "John|Smith"};
        QTest::newRow("earlier pseudonym wins") << pseudoFirst << "john smith" << "JOHN SMITH" << pseudoFirst;

        const QStringList unsorted = {"Carl|Clark", "Ann|Adams", "Bob|Brown"};
        // The new person goes before the first one that sorts after it. Clark already does, so Bee
        // lands at index 0 although Adams further on sorts earlier. A binary search would probe
        // Adams in the middle, then Brown, and insert at index 2.
        QTest::newRow("insert into a list out of order")
            << unsorted << "Bo Bee" << "Bo Bee" << QStringList({"Bo|Bee", "Carl|Clark", "Ann|Adams", "Bob|Brown"});
        // Both entries match, and the list stays the same either way; only the spelling of the
        // answer tells which one was taken.
        const QStringList twins = {"Ann|Lee", "ANN|LEE"};
        QTest::newRow("first of two equal names") << twins << "ann lee" << "Ann Lee" << twins;
        // Letter case outside the Latin letters, and beyond 16 bits (Deseret).
        const QStringList greek = {QString::fromUtf8("\xce\xa9\xce\xbc\xce\xb5\xce\xb3\xce\xb1|Z")};
        QTest::newRow("greek other case")
            << greek << QString::fromUtf8("\xcf\x89\xce\xbc\xce\xb5\xce\xb3\xce\xb1 z")
            << QString::fromUtf8("\xce\xa9\xce\xbc\xce\xb5\xce\xb3\xce\xb1 Z") << greek;
        // In a QString such a letter is two surrogates, and neither has a letter case by itself.
        // Folding one 16-bit unit at a time would miss this match and add a second person.
        const QStringList deseret = {QString::fromUtf8("\xf0\x90\x90\x80|Q")};
        QTest::newRow("deseret other case")
            << deseret << QString::fromUtf8("\xf0\x90\x90\xa8 q") << QString::fromUtf8("\xf0\x90\x90\x80 Q") << deseret;
        const QStringList pseudoLater = {"Ann|Able", "Sam|Vane|Ann Able"};
        QTest::newRow("earlier real name wins over later pseudonym")
            << pseudoLater << "ANN ABLE" << "Ann Able" << pseudoLater;
        // Here and in the next pair the answer shows which entry matched: "Homer, " comes from the
        // person with only a last name, "Homer" from the pseudonym.
        const QStringList homerFirst = {"|Homer", "Bo|Cat|Homer"};
        QTest::newRow("comma name before a later pseudonym") << homerFirst << "homer" << "Homer, " << homerFirst;
        const QStringList pseudonymFirst = {"Bo|Cat|Homer", "|Homer"};
        QTest::newRow("pseudonym before a later comma name")
            << pseudonymFirst << "homer" << "Homer" << pseudonymFirst;

        // A name without letters adds nobody.
        QTest::newRow("empty, no persons") << none << "" << "" << none;
        QTest::newRow("blanks only") << none << "   \t " << "" << none;
        QTest::newRow("comma only") << none << " , " << "" << none;
        QTest::newRow("commas only") << smith << ",,," << "" << smith;
        QTest::newRow("empty, persons present") << smith << "" << "" << smith;
    }

    void addPerson()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, name);
        QFETCH(QString, result);
        QFETCH(QStringList, after);

        CDataFile df(nullptr, nullptr);
        df.doc.persons = personsFrom(before);
        QCOMPARE(df.addPerson(name), result);
        QCOMPARE(rowsFrom(df.doc.persons), after);
        QVERIFY(!df.local.modified); // the callers mark the change

        // Through an index of the persons: the same answer, the same list,
        // and the index follows the addition (asked again, same answer).
        CDataFile indexed(nullptr, nullptr);
        // Starts again from "before", since the call above may already have added the person to
        // the other list.
        indexed.doc.persons = personsFrom(before);
        CPersonIndex index(indexed.doc.persons);
        QCOMPARE(indexed.addPerson(name, &index), result);
        QCOMPARE(rowsFrom(indexed.doc.persons), after);
        // Compared with a second call on the plain list, not with "result", because the answer can
        // change once the person is stored: "Smith, John" is returned as typed when new, but as
        // "John Smith" when found.
        QCOMPARE(indexed.addPerson(name, &index), df.addPerson(name));
        QCOMPARE(rowsFrom(indexed.doc.persons), rowsFrom(df.doc.persons));
    }

    void newPersonHasDefaults()
    {
        CDataFile df(nullptr, nullptr);
        QCOMPARE(df.addPerson(QStringLiteral("Homer")), QStringLiteral(" Homer"));
        QCOMPARE(df.doc.persons.size(), 1);
        const CDataFile::sPersonInfo &p = df.doc.persons.first();
        // Empty, not null: the file tells them apart.
        QVERIFY(!p.firstName.isNull() && p.firstName.isEmpty());
        QVERIFY(!p.pseudonym.isNull());
        QCOMPARE(p.born, 0);
        QCOMPARE(p.died, 0);
        QCOMPARE(p.gender, -1);
        QVERIFY(p.photos.images.isEmpty());
        QVERIFY(p.country.isNull());
    }

    // Entering the same authors again, in any spelling, never grows the list.
    void repeatedEntryAddsEachPersonOnce()
    {
        CDataFile df(nullptr, nullptr);
        // The last three names match through their blank form. "Le Guin, Ursula K." and "Guin,
        // Ursula K. Le" both turn into "Ursula K. Le Guin", the stored first and last name joined,
        // although the two commas split the name at different places.
        const QStringList names = {"Frank Herbert", "Asimov, Isaac", "Ursula K. Le Guin", "herbert,frank",
                                   "ISAAC ASIMOV", "Le Guin, Ursula K.", "Guin, Ursula K. Le"};
        QStringList results;
        for (const QString &n : names)
            results << df.addPerson(n);
        QCOMPARE(results, QStringList({"Frank Herbert", "Asimov, Isaac", "Ursula K. Le Guin", "Frank Herbert",
                                       "Isaac Asimov", "Ursula K. Le Guin", "Ursula K. Le Guin"}));
        // Ursula stands between Asimov and Herbert because she was first entered without a comma,
        // which made "Guin" her last name.
        QCOMPARE(rowsFrom(df.doc.persons), QStringList({"Isaac|Asimov", "Ursula K. Le|Guin", "Frank|Herbert"}));
    }

    // Long runs of names through an index give, name by name, what the pass
    // over the list gives: same answers, same list, for lists in order, out
    // of order and with pseudonyms, and when the list changed behind the
    // index's back.
    void indexAnswersAsThePass_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::newRow("empty") << QStringList();
        // The pseudonyms here and in the next row are names the loop can draw itself, so real
        // names and pseudonyms compete for the same match.
        QTest::newRow("in order") << QStringList({"Ann|Able", "Bo|Bee", "Cy|Cole|Ann Bee"});
        QTest::newRow("out of order") << QStringList({"Cy|Cole", "Ann|Able|bo bee", "|Bee", "Bo|Bee"});
    }
    void indexAnswersAsThePass()
    {
        QFETCH(QStringList, before);
        // Few names, repeated in other letter case and with empty ones among them, so that the
        // rounds meet stored persons often and blank names now and then.
        const QStringList first = {"Ann", "bo", "CY", "", "Dee", "ann"};
        const QStringList last = {"Able", "bee", "Cole", "", "BEE", "Dunn"};
        CDataFile plain(nullptr, nullptr);
        CDataFile indexed(nullptr, nullptr);
        plain.doc.persons = personsFrom(before);
        indexed.doc.persons = plain.doc.persons;
        CPersonIndex index(indexed.doc.persons);
        // A fixed seed draws the same names on every run, so a failing round can be repeated.
        quint32 seed = 7;
        // Gives a number from 0 to range - 1. The unsigned product wraps by definition, and the
        // shift drops the lowest bits, which repeat after very few steps in a generator of this
        // kind.
        const auto next = [&seed](int range) {
            seed = seed * 1664525u + 1013904223u;
            return int((seed >> 8) % quint32(range));
        };
        for (int round = 0; round < 600; ++round) {
            const QString f = first.at(next(first.size()));
            const QString l = last.at(next(last.size()));
            QString name;
            switch (next(4)) {
            case 0: name = f + QLatin1Char(' ') + l; break;
            case 1: name = l + QStringLiteral(", ") + f; break;
            case 2: name = QStringLiteral("  ") + f.toUpper() + QStringLiteral("\t") + l.toLower(); break;
            default: name = l; break;
            }
            // Appended straight to both lists, past addPerson and out of order, so the index is
            // not told. "Dee Dunn" is a name later rounds can draw, which makes them depend on the
            // new entry.
            if (round == 300) {
                // Another command changed the list meanwhile.
                CDataFile::sPersonInfo p;
                p.firstName = QStringLiteral("Eve");
                p.lastName = QStringLiteral("Able");
                p.pseudonym = QStringLiteral("Dee Dunn");
                plain.doc.persons.append(p);
                indexed.doc.persons.append(p);
            }
            // Compared in every round, since one wrong answer or place would change what all later
            // rounds start from.
            QCOMPARE(indexed.addPerson(name, &index), plain.addPerson(name));
            QCOMPARE(rowsFrom(indexed.doc.persons), rowsFrom(plain.doc.persons));
        }
        // Guards against a run in which nobody was added and the comparisons proved little.
        QVERIFY(plain.doc.persons.size() > before.size());
    }

    // The case-insensitive key: equal keys exactly when the toolkit's
    // case-insensitive compare says equal.
    void keyFollowsTheToolkitsCompare()
    {
        const QStringList texts = {"a", "A", "\xc3\x9f", "ss", "SS", "\xe1\xba\x9e", "\xce\xa3", "\xcf\x83",
                                   "\xcf\x82", "\xc4\xb0", "i", "\xc4\xb1", "\xf0\x90\x90\x80", "\xf0\x90\x90\xa8",
                                   "\xef\xac\x80", "ff", "K", "\xe2\x84\xaa", "k", "\xc7\x85", "\xc7\x86"};
        // Takes every ordered pair, each text with itself included, so both a key that joins too
        // much and one that joins too little fail.
        for (const QString &a : texts) {
            for (const QString &b : texts) {
                QCOMPARE(CPersonIndex::key(a) == CPersonIndex::key(b),
                         QString::compare(a, b, Qt::CaseInsensitive) == 0);
            }
        }
    }

    // The countries offered for a person: the standard list's names, once
    // each, in code-unit order.
    void countryList()
    {
        const QStringList names = standardCountryNames();
        // A fixed count: adding or removing a standard country means changing this number too.
        QCOMPARE(names.size(), 257);
        // Strictly less, so one pass proves both the order and that no name comes twice.
        for (int i = 1; i < names.size(); ++i)
            QVERIFY2(names.at(i - 1) < names.at(i), qPrintable(names.at(i)));
        QCOMPARE(names.mid(names.size() - 3), QStringList({"Yemen", "Zambia", "Zimbabwe"}));
        QVERIFY(names.contains("France"));
        QVERIFY(!names.contains("france"));
        // Every standard value is offered.
        for (const QString &name : standardValueList("country"))
            QVERIFY(names.contains(name));
    }
};

PK_TEST_MAIN(TestPersons)
#include "tst_persons.moc"
