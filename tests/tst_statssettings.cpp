// The statistics settings kept in the collection: the default setting, reading
// the stored strings (malformed and out-of-range parts included), the upgrade
// of settings that name fields by position, and writing them back.
#include <QtTest>

#include "collection/datafile.h"
#include "settings/translate.h"
#include "stats/statssettings.h"
#include "testbuilders.h"
#include "testenv.h"

namespace {
// The names of kinds 0 to 7, each at the index of its kind. They serve both as the expected kind
// names and as the items of the default setting, so their order matters.
const QStringList kDefaultNames = {"Items in DB", "Total Images", "Quantity", "In collection",
                                   "Loaned", "Wanted", "Total Price", "Sum. Valuation"};

// Joins any number of parts, so that tests can also build an item with too few.
QString item(const QStringList &parts)
{
    return parts.join(QStringLiteral("[,]"));
}

// Twelve parts with the given kind, colour, fields and width.
QString plainItem(const QString &name, const QString &kind, const QString &colour = "0",
                  const QString &width = "15", const QString &data = "", const QString &source = "",
                  const QString &quantity = "")
{
    // The order is that of the stored format: name, kind, then colour fourth, data field fifth,
    // width sixth, source and quantity fields after it. The count must stay twelve, because an
    // item with another count is not read.
    return item({name, kind, "0", colour, data, width, source, quantity, "0", "", "0", "0"});
}

// The IDs are f0 to f9, so position 3 stands for "f3" and 99 lies past the end.
void addTenFields(CDataFile &data)
{
    for (int i = 0; i < 10; ++i)
        data.doc.fields.append(makeField(i == 3 ? CDataFile::DT_CATEGORY : CDataFile::DT_NUMBER,
                                         QStringLiteral("f%1").arg(i)));
}
} // namespace

// The tests work on the stored strings directly: they put them into a collection and load, or save
// and compare. Each makes its own collection and settings, so their order does not matter.
class TestStatsSettings : public QObject
{
    Q_OBJECT

private slots:
    void catalogue()
    {
        CStatsSettings s;
        QCOMPARE(s.catalogue.size(), 15);
        QCOMPARE(s.kindNames, kDefaultNames);
        // An entry's index equals its kind, which lets callers fetch a template with
        // catalogue.at(kind). Kinds 8 to 10 are the diagrams, type 1, and kind 14 alone carries a
        // script.
        for (int kind = 0; kind < 15; ++kind) {
            const itemStats &c = s.catalogue.at(kind);
            QCOMPARE(c.kind, kind);
            QCOMPARE(c.type, kind >= 8 && kind <= 10 ? 1 : 0);
            QCOMPARE(c.width, 30);
            QCOMPARE(c.script.isEmpty(), kind != 14);
        }
        // Compared character for character, including the blank before each line feed.
        QCOMPARE(s.catalogue.at(14).script,
                 QStringLiteral("var i = 0; \nvar result = 0; \nfor (i = 0; i < db_total; i++) result += i; \n"
                                "DB.outRes(result);"));
        QCOMPARE(s.catalogue.at(13).name, QStringLiteral("Formula"));
    }

    // Collections without a usable setting get the default one, written back.
    void defaultSetting_data()
    {
        // In all three rows there is no setting to select, so a stored index of 2 has nothing to
        // point at and must come back as 0.
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("version");
        QTest::newRow("nothing stored") << QStringList() << "";
        QTest::newRow("an index alone") << QStringList{"2"} << "1";
        QTest::newRow("an index alone, no version") << QStringList{"2"} << "";
    }
    void defaultSetting()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, version);
        CDataFile data(nullptr, nullptr, false);
        data.doc.statsSettings = stored;
        data.doc.statsVersion = version;
        CStatsSettings s;
        s.load(&data);
        QCOMPARE(s.settings.size(), 1);
        QCOMPARE(s.current, 0);
        QCOMPARE(s.settings.at(0).name, QStringLiteral("Default"));
        QStringList names;
        for (const itemStats &i : s.settings.at(0).items) {
            names << i.name;
            // The default items are 15 wide, half of the catalogue's 30.
            QCOMPARE(i.width, 15);
            QCOMPARE(i.type, 0);
        }
        QCOMPARE(names, kDefaultNames);
        // load() itself writes the default back: the version, the index "0" and one setting
        // string, thus two strings.
        QCOMPARE(data.doc.statsVersion, QStringLiteral("1"));
        QCOMPARE(data.doc.statsSettings.size(), 2);
        QCOMPARE(data.doc.statsSettings.at(0), QStringLiteral("0"));
        // Shows the whole layout: [NAM] ends the setting's name, [,] parts the twelve fields of an
        // item and [|] parts the items. Only the beginning is compared, up to the kind of the
        // second item.
        QVERIFY(data.doc.statsSettings.at(1).startsWith(
            QStringLiteral("Default[NAM]Items in DB[,]0[,]0[,]0[,][,]15[,][,][,]0[,][,]0[,]0[|]Total Images[,]1")));
        // Reading does not mark the collection modified.
        QVERIFY(!data.local.modified);
    }

    // What one stored entry reads as: the setting's name and its items as
    // "name:kind:colour:width" (fields and script in the next test).
    void readEntry_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("name and mark only") << "Empty[NAM]" << "Empty" << QStringList();
        QTest::newRow("no mark at all") << "Lonely" << "Lonely" << QStringList();
        QTest::newRow("two items") << "A[NAM]" + plainItem("x", "3") + "[|]" + plainItem("y", "8", "5", "30")
                                   << "A" << QStringList{"x:3:0:15", "y:8:5:30"};
        // An item with too few parts ends the reading: x before it is kept, but z after it is lost
        // although it is complete.
        QTest::newRow("second of three has 11 parts")
            << "A[NAM]" + plainItem("x", "3") + "[|]" + item({"y", "1", "0", "0", "", "15", "", "", "0", "", "0"})
                   + "[|]" + plainItem("z", "4")
            << "A" << QStringList{"x:3:0:15"};
        // A number that cannot be read becomes 0, and the item stays.
        QTest::newRow("width not a number") << "A[NAM]" + plainItem("x", "3", "0", "x") << "A"
                                            << QStringList{"x:3:0:0"};
        // Unlike a short item, a kind out of range drops just that item and reading goes on. The
        // kind "pie" is no number, so it reads as 0, which is in range, and the item is kept.
        QTest::newRow("kinds outside 0..14 dropped")
            << "A[NAM]" + plainItem("neg", "-1") + "[|]" + plainItem("ok", "14") + "[|]" + plainItem("big", "15")
                   + "[|]" + plainItem("text", "pie")
            << "A" << QStringList{"ok:14:0:15", "text:0:0:15"};
        // A bad colour costs only the colour: 17 is the last valid one, while 18 and -3 turn into
        // 0 and their items stay.
        QTest::newRow("colours outside 0..17 become 0")
            << "A[NAM]" + plainItem("a", "1", "17") + "[|]" + plainItem("b", "1", "18") + "[|]"
                   + plainItem("c", "1", "-3")
            << "A" << QStringList{"a:1:17:15", "b:1:0:15", "c:1:0:15"};
        // Nothing is escaped, so the name "x[,]y" makes thirteen parts, and the item is dropped
        // instead of being read with its fields shifted by one.
        QTest::newRow("a separator inside a name cuts the item")
            << "A[NAM]" + plainItem("x[,]y", "3") << "A" << QStringList();
    }
    void readEntry()
    {
        QFETCH(QString, entry);
        QFETCH(QString, name);
        QFETCH(QStringList, items);
        const statsSetting setting = CStatsSettings::settingFromString(entry);
        QCOMPARE(setting.name, name);
        QStringList got;
        for (const itemStats &i : setting.items)
            got << QStringLiteral("%1:%2:%3:%4").arg(i.name).arg(i.kind).arg(i.colour).arg(i.width);
        QCOMPARE(got, items);
    }

    void currentIndex_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<int>("current");
        QTest::newRow("second") << "1" << 1;
        QTest::newRow("past the end") << "2" << 0;
        QTest::newRow("negative") << "-1" << 0;
        QTest::newRow("not a number") << "two" << 0;
    }
    void currentIndex()
    {
        QFETCH(QString, index);
        QFETCH(int, current);
        CDataFile data(nullptr, nullptr, false);
        data.doc.statsVersion = QStringLiteral("1");
        // Two settings are stored, so 0 and 1 are the valid indexes. B has no items but still
        // counts as a setting.
        data.doc.statsSettings = QStringList{index, "A[NAM]" + plainItem("x", "0"), "B[NAM]"};
        CStatsSettings s;
        s.load(&data);
        QCOMPARE(s.settings.size(), 2);
        QCOMPARE(s.current, current);
        QVERIFY(s.currentSetting());
        // Nothing was upgraded: the stored strings stay as they were.
        QCOMPARE(data.doc.statsSettings.at(0), index);
    }

    void upgradeFieldPositions()
    {
        CDataFile data(nullptr, nullptr, false);
        addTenFields(data);
        // A missing version marks the old form, in which fields are named by their position.
        data.doc.statsVersion = QString();
        data.doc.statsSettings = QStringList{"0", "Old[NAM]" + plainItem("pie", "8", "2", "30", "3", "-1", "99")};
        CStatsSettings s;
        s.load(&data);
        QCOMPARE(s.settings.size(), 1);
        const itemStats &i = s.settings.at(0).items.at(0);
        // Position 3 becomes the ID "f3". Both -1 and 99 point at no field and become empty.
        QCOMPARE(i.dataField, QStringLiteral("f3"));
        QCOMPARE(i.sourceField, QString());
        QCOMPARE(i.quantityField, QString());
        QCOMPARE(data.doc.statsVersion, QStringLiteral("1"));
        // The upgraded strings are stored together with version "1", so the next load takes "f3"
        // as an ID and does not convert it again.
        QCOMPARE(data.doc.statsSettings,
                 QStringList({"0", "Old[NAM]" + plainItem("pie", "8", "2", "30", "f3", "", "")}));

        // With version 1 the same parts are IDs already.
        CDataFile current(nullptr, nullptr, false);
        addTenFields(current);
        current.doc.statsVersion = QStringLiteral("1");
        current.doc.statsSettings = QStringList{"0", "New[NAM]" + plainItem("pie", "8", "2", "30", "3", "-1", "99")};
        // Loading into the same object replaces the settings of the first collection. The parts
        // "3" and "99" are kept as they are, although no field has such an ID.
        s.load(&current);
        QCOMPARE(s.settings.at(0).items.at(0).dataField, QStringLiteral("3"));
        QCOMPARE(s.settings.at(0).items.at(0).quantityField, QStringLiteral("99"));
    }

    void writeTwoSettings()
    {
        CDataFile data(nullptr, nullptr, false);
        CStatsSettings s;
        // The setting added last becomes the current one, which is why "1" is saved as the index
        // below.
        s.addNewSetting(QStringLiteral("A"), 0);
        s.addNewSetting(QStringLiteral("B"), 1);
        itemStats pie = s.catalogue.at(8);
        pie.dataField = QStringLiteral("genre");
        s.settings[0].items.append(pie);
        s.save(&data);
        QCOMPARE(data.doc.statsVersion, QStringLiteral("1"));
        QCOMPARE(data.doc.statsSettings,
                 QStringList({"1", "A[NAM]Pie Chart[,]8[,]1[,]0[,]genre[,]30[,][,][,]0[,][,]0[,]0", "B[NAM]"}));

        // No settings: only the version is written.
        CStatsSettings none;
        // The collection still holds the three strings saved above, so save() has to empty the
        // list, not merely skip it.
        none.save(&data);
        QVERIFY(data.doc.statsSettings.isEmpty());
        QCOMPARE(data.doc.statsVersion, QStringLiteral("1"));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("survives");
        QTest::newRow("line feed") << "var a = 1;\nDB.outRes(a);" << true;
        QTest::newRow("CR LF and tabs") << "var a = 1;\r\n\tDB.outRes(a);" << true;
        // The script is stored without escaping. With [,] in it the item has thirteen parts, and
        // with [|] it breaks into two incomplete items.
        QTest::newRow("item separator") << "a [,] b" << false;
        QTest::newRow("setting separator") << "a [|] b" << false;
    }
    void roundTrip()
    {
        QFETCH(QString, script);
        QFETCH(bool, survives);
        CDataFile data(nullptr, nullptr, false);
        CStatsSettings s;
        s.addNewSetting(QStringLiteral("S"), 0);
        itemStats row = s.catalogue.at(14);
        row.script = script;
        // Different values, none of them 0, so that two parts swapped in writing or reading would
        // show.
        row.format = 2;
        row.style = 3;
        row.sort = 7;
        row.colour = 13;
        row.quantityField = QStringLiteral("q");
        // The plain row after the script shows that reading continues properly behind a script
        // with line breaks.
        s.settings[0].items << row << s.catalogue.at(0);
        s.save(&data);
        CStatsSettings back;
        back.load(&data);
        QCOMPARE(back.settings.size(), 1);
        // For a script holding a separator the test accepts a lost item or a changed script. The
        // setting itself must still be there, as checked just before.
        if (!survives) {
            QVERIFY(back.settings.at(0).items.isEmpty()
                    || back.settings.at(0).items.at(0).script != script);
            return;
        }
        QCOMPARE(back.settings.at(0).items.size(), 2);
        const itemStats &r = back.settings.at(0).items.at(0);
        QCOMPARE(r.script, script);
        QCOMPARE(r.format, 2);
        QCOMPARE(r.style, 3);
        QCOMPARE(r.sort, 7);
        QCOMPARE(r.colour, 13);
        QCOMPARE(r.quantityField, QStringLiteral("q"));
        // Writing what was read gives the stored string again, which also covers parts not
        // compared one by one.
        QCOMPARE(CStatsSettings::settingToString(back.settings.at(0)), data.doc.statsSettings.at(1));
    }

    // Names pass through the translation table when they are made.
    void translatedNames()
    {
        CTranslate table;
        // The table must be active before CStatsSettings is constructed, for the kind names are
        // translated there, and "Default" in load().
        CTranslate::setActive(&table);
        table.entries.append({QStringLiteral("Default"), QStringLiteral("Standard")});
        table.entries.append({QStringLiteral("Loaned"), QStringLiteral("Verliehen")});
        CDataFile data(nullptr, nullptr, false);
        CStatsSettings s;
        s.load(&data);
        // The table is a local variable, so the global pointer is reset before it goes out of
        // scope. This comes before the comparisons because a failing QCOMPARE returns at once. The
        // names stay German, as they are kept as finished text.
        CTranslate::setActive(nullptr);
        QCOMPARE(s.settings.at(0).name, QStringLiteral("Standard"));
        QCOMPARE(s.settings.at(0).items.at(4).name, QStringLiteral("Verliehen"));
        QCOMPARE(s.kindNames.at(4), QStringLiteral("Verliehen"));
    }
};

PK_TEST_MAIN(TestStatsSettings)
#include "tst_statssettings.moc"
