// Author names and the persons list.
#include "collection/constructbasefile.h"
#include "collection/datafile.h"
#include "testenv.h"

namespace {

// Persons written as "first|last" or "first|last|pseudonym", in list order.
QVector<CDataFile::sPersonInfo> personsFrom(const QStringList &rows)
{
    QVector<CDataFile::sPersonInfo> persons;
    for (const QString &row : rows) {
        const QStringList parts = row.split(QLatin1Char('|'));
        CDataFile::sPersonInfo p;
        p.firstName = parts.value(0);
        p.lastName = parts.value(1);
        p.pseudonym = parts.size() > 2 ? parts.at(2) : QString("");
        persons.append(p);
    }
    return persons;
}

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

class TestPersons : public QObject
{
    Q_OBJECT
private slots:
    void addPerson_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("after");

        const QStringList none;
        const QStringList smith = {"John|Smith"};
        QTest::newRow("new, blank form") << none << "John Smith" << "John Smith" << smith;
        QTest::newRow("new, comma form") << none << "Smith, John" << "Smith, John" << smith;
        QTest::newRow("new, several first names")
            << none << "John Ronald Dadudar" << "John Ronald Dadudar" << QStringList({"John Ronald|Dadudar"});
        QTest::newRow("new, comma form several first names")
            << none << "Dadudar,  John   Ronald " << "Dadudar, John Ronald" << QStringList({"John Ronald|Dadudar"});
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
        QTest::newRow("one word, new") << none << "Homer" << " Homer" << QStringList({"|Homer"});
        QTest::newRow("one word, existing") << QStringList({"|Homer"}) << "Homer" << "Homer, " << QStringList({"|Homer"});
        QTest::newRow("one word beside full name")
            << smith << "Smith" << " Smith" << QStringList({"|Smith", "John|Smith"});

        // Insertion keeps the list ordered by last name, then first name,
        // without regard to letter case.
        const QStringList bc = {"Bob|Brown", "Carl|Clark"};
        QTest::newRow("insert first") << bc << "Adams, Ann" << "Adams, Ann" << QStringList({"Ann|Adams", "Bob|Brown", "Carl|Clark"});
        QTest::newRow("insert last") << bc << "Young, Yves" << "Young, Yves" << QStringList({"Bob|Brown", "Carl|Clark", "Yves|Young"});
        QTest::newRow("insert middle") << bc << "Bo Cat" << "Bo Cat" << QStringList({"Bob|Brown", "Bo|Cat", "Carl|Clark"});
        QTest::newRow("insert, same last name, lower case")
            << bc << "alice brown" << "alice brown" << QStringList({"alice|brown", "Bob|Brown", "Carl|Clark"});

        // The first person that matches by any test wins, in list order.
        const QStringList pseudoFirst = {"Samuel|Vezadod|JOHN SMITH", "John|Smith"};
        QTest::newRow("earlier pseudonym wins") << pseudoFirst << "john smith" << "JOHN SMITH" << pseudoFirst;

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
        const QStringList names = {"Frank Herbert", "Asimov, Isaac", "Ursula K. Le Guin", "herbert,frank",
                                   "ISAAC ASIMOV", "Le Guin, Ursula K.", "Guin, Ursula K. Le"};
        QStringList results;
        for (const QString &n : names)
            results << df.addPerson(n);
        QCOMPARE(results, QStringList({"Frank Herbert", "Asimov, Isaac", "Ursula K. Le Guin", "Frank Herbert",
                                       "Isaac Asimov", "Ursula K. Le Guin", "Ursula K. Le Guin"}));
        QCOMPARE(rowsFrom(df.doc.persons), QStringList({"Isaac|Asimov", "Ursula K. Le|Guin", "Frank|Herbert"}));
    }

    // The countries offered for a person: the standard list's names, once
    // each, in code-unit order.
    void countryList()
    {
        const QStringList names = standardCountryNames();
        QCOMPARE(names.size(), 257);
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
