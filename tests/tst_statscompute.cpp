// Statistics computation: totals, sums, averages, formula and script rows and
// diagrams over all or chosen items (expectations for the fixture collection
// from a plain-Python script), value texts and bar lengths, the pie's "Other",
// the result cache and its rules, and the script host with its time budget.
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <limits>

#include "collection/datafile.h"
#include "hangguard.h"
#include "stats/interfacescriptdb.h"
#include "stats/statscalculator.h"
#include "statsfixture.h"
#include "testbuilders.h"
#include "turnwatch.h"
#include "testenv.h"

namespace {
// Both sides read this one path: the Python script gets it as its argument and the test loads it
// with pkReadJson, so the two results describe the same collection.
const QString kFixture = QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/stats-collection.json");

// Runs the script that works out the expected figures apart from the C++ code. Each failure ends
// in an empty object, which the caller must treat as an error, or it would compare against
// nothing.
QJsonObject pythonExpectations()
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/stats_expect.py"), kFixture});
    // waitForFinished gives false both on a timeout and when python3 could not be started, so
    // exitCode is read only for a process that has ended.
    if (!python.waitForFinished(pkWorkCeilingMs()) || python.exitCode() != 0)
        return QJsonObject();
    // Output that is no valid JSON parses to a null document, whose object() is empty too, so it
    // takes the same way as a failed run.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Turns each category into a [name, value] pair and keeps the order of the list, so comparing two
// such arrays checks the sorting as well as the counts.
QJsonArray categoriesJson(const QList<itemSet> &categories)
{
    QJsonArray out;
    for (const itemSet &c : categories)
        out.append(QJsonArray{c.name, c.value});
    return out;
}

// A calculator over data whose only setting holds items.
struct Calc
{
    // Works on the collection passed in and is run again after that collection changes, so the
    // CDataFile has to outlive it. The tests declare data before Calc for this reason.
    CStatsCalculator calc;
    Calc(CDataFile *data, const QList<itemStats> &items) : calc(data)
    {
        // The setting has to exist before settings[0] is touched. The items are copied in, so a
        // test that wants to change or read a row later goes through calc.settings, not through
        // its own list.
        calc.settings.addNewSetting(QStringLiteral("Test"), 0);
        calc.settings.settings[0].items = items;
    }
    // The index is the row's position in the list given to the constructor, not its kind. at()
    // asserts when a run left fewer results than that.
    QString text(int i) const { return calc.results.at(i).valueText; }
};

// A collection of n items with a Number field "n" (value = position) and a
// Category field "c".
void fillNumbers(CDataFile &data, int n)
{
    // The order of the two fields fixes the value slots used below and by the tests: values[0] is
    // the number, values[1] the category. Formulas and scripts reach the number as f_n.
    data.doc.fields.append(makeField(CDataFile::DT_NUMBER, QStringLiteral("n")));
    data.doc.fields.append(makeField(CDataFile::DT_CATEGORY, QStringLiteral("c")));
    // The values run from 0 to n - 1, so their sum is n * (n - 1) / 2: 10 for five items, 45 for
    // ten. Item 0 is even, so an odd n has one more even item than odd ones.
    for (int i = 0; i < n; ++i) {
        CDataFile::slinedata *item = pkAddStatsItem(data);
        *item->values[0].number() = i;
        *item->values[1].text() = i % 2 ? QStringLiteral("odd") : QStringLiteral("even");
    }
}
} // namespace

// Most tests build a small collection in memory, wrap it in Calc, run updateStat(true) and read
// the results by row position. Some go below that level: formatValue, barLength and
// groupItemsCircle are called directly, and the script host tests use CInterfaceScriptDB without a
// calculator. The later tests of the calculator depend on state that outlives a run, namely the
// cache, the pending selection and the busy mark, so the order of their calls is part of what they
// check.
class TestStatsCompute : public QObject
{
    Q_OBJECT

private slots:
    void fixtureAgainstPython()
    {
        const QJsonObject expected = pythonExpectations();
        // Without this check a machine lacking python3 would fail later with a confusing
        // comparison against empty texts.
        QVERIFY2(!expected.isEmpty(), "python3 gave no expectations");
        CDataFile data(nullptr, nullptr, false);
        pkFillStatsCollection(data, pkReadJson(kFixture));
        QList<itemStats> items;
        for (int kind = 0; kind <= 7; ++kind)
            items << pkStatItem(kind);
        // From here on position and kind part: results 8 to 10 are the sums and the average of
        // kinds 11 and 12, result 11 is the genre diagram of kind 9 and result 12 the tags diagram
        // of kind 10.
        items << pkStatItem(11, "", "price", "quantity") << pkStatItem(12, "", "value", "quantity")
              << pkStatItem(11, "", "length", "", 2) << pkStatItem(9, "genre", "", "quantity")
              << pkStatItem(10, "tags", "", "quantity");
        Calc c(&data, items);
        QVERIFY(c.calc.updateStat(true));
        QCOMPARE(c.calc.results.size(), items.size());
        QStringList totals;
        for (int kind = 0; kind <= 7; ++kind)
            totals << c.text(kind);
        QStringList want;
        for (const QJsonValue &v : expected.value("totals").toArray())
            want << v.toString();
        // Comparing whole lists makes a failure name the first differing index, which for these
        // eight rows is the kind itself.
        QCOMPARE(totals, want);
        // The status rows of the fixture as the issue states them.
        QCOMPARE(totals.mid(2, 4), QStringList({"7", "5", "1", "1"}));
        QCOMPARE(c.text(8), expected.value("sumPrice").toString());
        QCOMPARE(c.text(9), expected.value("avgValue").toString());
        QCOMPARE(c.text(10), expected.value("sumLength").toString());
        // Both sides become compact JSON text, so a mismatch prints the readable lists, and a
        // different order of categories fails as well.
        QCOMPARE(QJsonDocument(categoriesJson(c.calc.results.at(11).categories)).toJson(QJsonDocument::Compact),
                 QJsonDocument(expected.value("genre").toArray()).toJson(QJsonDocument::Compact));
        QCOMPARE(QJsonDocument(categoriesJson(c.calc.results.at(12).categories)).toJson(QJsonDocument::Compact),
                 QJsonDocument(expected.value("tags").toArray()).toJson(QJsonDocument::Compact));
        // These two numbers are written down here and do not come from the Python script, so a
        // change to the tags or quantities in the fixture means working them out again.
        QCOMPARE(c.calc.results.at(12).total, 16);
        QCOMPARE(c.calc.results.at(12).maximum, 6);
        // A completed run ends with busy cleared; hiddenOrEmpty shows the runs that leave it set.
        QVERIFY(!c.calc.busy);
    }

    void withoutStatusField()
    {
        CDataFile data(nullptr, nullptr, false);
        data.doc.fields.append(makeField(CDataFile::DT_INTEGER, QStringLiteral("quantity")));
        // A "stat" field of the wrong type counts as absent.
        data.doc.fields.append(makeField(CDataFile::DT_STRING, QStringLiteral("stat")));
        // Three items with quantities 1, 2 and 3 keep the number of items (3) apart from the sum
        // of quantities (6). The text "Sold" sits in the string field and must not be counted as a
        // status.
        for (int q : {1, 2, 3}) {
            CDataFile::slinedata *item = pkAddStatsItem(data);
            *item->values[0].integer() = q;
            *item->values[1].text() = QStringLiteral("Sold");
        }
        // The rows are deliberately out of kind order, so text(0) belongs to kind 3, text(1) to
        // kind 2 and text(2) to kind 6.
        Calc c(&data, {pkStatItem(3), pkStatItem(2), pkStatItem(6)});
        c.calc.updateStat(true);
        QCOMPARE(c.text(0), QStringLiteral("3"));
        // 1 + 2 + 3: with no usable status field, the row of kind 2 still adds up the quantities
        // of the whole collection.
        QCOMPARE(c.text(1), QStringLiteral("6"));
        QCOMPARE(c.text(2), QStringLiteral("0"));
    }

    void emptyCollection()
    {
        CDataFile data(nullptr, nullptr, false);
        data.doc.fields.append(makeField(CDataFile::DT_NUMBER, QStringLiteral("n")));
        data.doc.fields.append(makeField(CDataFile::DT_CATEGORY, QStringLiteral("c")));
        Calc c(&data, {pkStatItem(0), pkStatItem(6), pkStatItem(12, "", "n"), pkStatItem(8, "c"),
                       pkStatItem(10, "c")});
        c.calc.updateStat(true);
        QCOMPARE(c.text(0), QStringLiteral("0"));
        QCOMPARE(c.text(1), QStringLiteral("0"));
        // An average over no items has no value to show, so its text is "nan", while the stored
        // value checked next is a plain 0.0 that later arithmetic can use.
        QCOMPARE(c.text(2), QStringLiteral("nan"));
        QCOMPARE(c.calc.results.at(2).value, 0.0);
        // The pie keeps only its empty "Other".
        QCOMPARE(c.calc.results.at(3).categories.size(), 1);
        QCOMPARE(c.calc.results.at(3).total, 0);
        // Only the pie adds "Other" by itself; a bar diagram over no items has no categories at
        // all.
        QVERIFY(c.calc.results.at(4).categories.isEmpty());
    }

    // Each row is a kind, a format, a value and the wanted text. With format 0 the sum (kind 11)
    // keeps its decimals, 1234567.891, while average and formula (kinds 12 and 13) round to two,
    // 1234567.89, and drop them for a whole number such as 3.
    void formats_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("summation 2.5") << 11 << 0 << 2.5 << "2.5";
        QTest::newRow("average 2.5") << 12 << 0 << 2.5 << "2.50";
        QTest::newRow("average 3") << 12 << 0 << 3.0 << "3";
        QTest::newRow("formula 1234567.891") << 13 << 0 << 1234567.891 << "1234567.89";
        QTest::newRow("summation 1234567.891") << 11 << 0 << 1234567.891 << "1234567.891";
        QTest::newRow("average 0.5") << 12 << 0 << 0.5 << "0.50";
        // 3725 seconds are 1 * 3600 + 2 * 60 + 5, hence 01:02:05. Format 3 counts in minutes
        // instead: 62 is one hour and two minutes.
        QTest::newRow("script seconds") << 14 << 2 << 3725.0 << "01:02:05";
        QTest::newRow("script minutes") << 14 << 3 << 62.0 << "01:02";
        // 360000 / 3600 is 100, so the hours must grow to three digits and neither wrap at 24 nor
        // be cut to two.
        QTest::newRow("hours beyond two digits") << 14 << 2 << 360000.0 << "100:00:00";
        // The sign stands once in front and the parts are those of 3725; splitting the negative
        // number directly would put a sign on every part.
        QTest::newRow("negative seconds") << 14 << 2 << -3725.0 << "-01:02:05";
        QTest::newRow("currency") << 11 << 1 << 1234.5 << "$1234.50";
        // A format number that names no format yields an empty text, not a fallback to the plain
        // number.
        QTest::newRow("unknown format") << 11 << 9 << 1.0 << "";
    }
    void formats()
    {
        QFETCH(int, kind);
        QFETCH(int, format);
        QFETCH(double, value);
        QFETCH(QString, text);
        // formatValue is static and takes everything it needs as arguments. The currency settings
        // are set here explicitly so that the expected "$1234.50" does not hang on the defaults.
        CDataFile::sDocSettings doc;
        doc.currency = QStringLiteral("$");
        doc.currencyPos = 1;
        doc.numberFormat = 1;
        QCOMPARE(CStatsCalculator::formatValue(kind, format, value, doc), text);
    }

    // Total Price of a currency field, through the computation.
    void currencyTotal()
    {
        CDataFile data(nullptr, nullptr, false);
        // The last argument gives the field the flag that makes its total a currency amount;
        // clearing flags further down takes that away again.
        data.doc.fields.append(makeField(CDataFile::DT_NUMBER, QStringLiteral("price"), 1));
        data.doc.docSettings.currency = QStringLiteral("$");
        data.doc.docSettings.currencyPos = 1;
        data.doc.docSettings.numberFormat = 1;
        *pkAddStatsItem(data)->values[0].number() = 1234.5;
        Calc c(&data, {pkStatItem(6), pkStatItem(7)});
        c.calc.updateStat(true);
        QCOMPARE(c.text(0), QStringLiteral("$1234.50"));
        // The collection has a field for the row of kind 6 but none for kind 7, which then shows a
        // bare 0 without a currency sign.
        QCOMPARE(c.text(1), QStringLiteral("0"));
        // There is no clearCache between the two runs, so this also checks that a changed flag
        // reaches the text at once. The amount stays 1234.5 and only its writing changes.
        data.doc.fields[0].flags = 0;
        c.calc.updateStat(true);
        QCOMPARE(c.text(0), QStringLiteral("1234.5"));
    }

    // The lengths grow with the size of the number, not in proportion to it: 1000 gives about 45
    // while 10^12 is already held at 150. Everything up to 0.5, and a value that is no number,
    // gives 0.
    void bars_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("bar");
        QTest::newRow("1000") << 1000.0 << 44.9999;
        QTest::newRow("0.5") << 0.5 << 0.0;
        QTest::newRow("0") << 0.0 << 0.0;
        QTest::newRow("negative") << -20.0 << 0.0;
        QTest::newRow("10^12") << 1e12 << 150.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 150.0;
    }
    void bars()
    {
        QFETCH(double, value);
        QFETCH(double, bar);
        // The comparison is written as "less than", so a NaN coming back from barLength fails here
        // instead of slipping through.
        QVERIFY2(std::fabs(CStatsCalculator::barLength(value) - bar) < 1e-3,
                 qPrintable(QString::number(CStatsCalculator::barLength(value))));
    }

    // The counts fit a limit of 15 slices divided by the scale, with one slice taken by "Other":
    // 15 gives 14 kept, 15 / 1.5 = 10 gives 9, and 15 / 2, cut to 7, gives 6.
    void pieOfTwentyCategories_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("kept");
        QTest::newRow("scale 1") << 1.0 << 14;
        QTest::newRow("scale 1.5") << 1.5 << 9;
        QTest::newRow("scale 2") << 2.0 << 6;
    }
    void pieOfTwentyCategories()
    {
        QFETCH(double, scale);
        QFETCH(int, kept);
        CDataFile data(nullptr, nullptr, false);
        data.doc.fields.append(makeField(CDataFile::DT_FIXEDCATEGORY, QStringLiteral("c")));
        // Category v is used v times.
        for (int v = 1; v <= 20; ++v) {
            // Padded to two digits, cat01 to cat20, so that sorting by name and counting up give
            // the same order.
            const QString name = QStringLiteral("cat%1").arg(v, 2, 10, QLatin1Char('0'));
            data.doc.fields[0].values.append(name);
            for (int k = 0; k < v; ++k)
                *pkAddStatsItem(data)->values[0].text() = name;
        }
        statsResult result;
        // The bar kind returns all 20 categories ungrouped, which makes it the input for calling
        // groupItemsCircle by hand. The pie kind would already have grouped them.
        Calc probe(&data, {pkStatItem(10, "c")});
        probe.calc.updateStat(true);
        result = probe.calc.results.at(0);
        QCOMPARE(result.categories.size(), 20);
        CStatsCalculator::groupItemsCircle(result, 15, scale);
        QCOMPARE(result.categories.size(), kept + 1);
        QCOMPARE(result.categories.at(0).name, QStringLiteral("Other"));
        const int dropped = 20 - kept;
        // The least used categories are the ones merged. At scale 1 six are dropped, 1 + 2 + ... +
        // 6 = 21 = 6 * 7 / 2; the largest, 20, follows "Other" and the smallest one kept is 7.
        QCOMPARE(result.categories.at(0).value, dropped * (dropped + 1) / 2);
        QCOMPARE(result.categories.at(1).value, 20);
        QCOMPARE(result.categories.last().value, dropped + 1);

        // The pie kind run through the calculator must agree with the direct call at scale 1: 14
        // categories plus "Other". Its total stays 1 + ... + 20 = 210, so grouping loses no item.
        if (scale == 1.0) {
            Calc pie(&data, {pkStatItem(8, "c")});
            pie.calc.updateStat(true);
            QCOMPARE(pie.calc.results.at(0).categories.size(), 15);
            QCOMPARE(pie.calc.results.at(0).categories.at(0).name, QStringLiteral("Other"));
            QCOMPARE(pie.calc.results.at(0).total, 210);
        }
    }

    void categoriesInUse()
    {
        CDataFile data(nullptr, nullptr, false);
        data.doc.fields.append(makeField(CDataFile::DT_CATEGORY, QStringLiteral("c")));
        data.doc.fields.append(makeField(CDataFile::DT_STRING, QStringLiteral("s")));
        for (const char *v : {"B", "A", "B"})
            *pkAddStatsItem(data)->values[0].text() = QLatin1String(v);
        // The data set names no field: the first category field stands in,
        // and the setting keeps it.
        Calc c(&data, {pkStatItem(10, "gone"), pkStatItem(9, "")});
        // With sort 3 the more frequent B comes before A. The second row keeps its own sorting and
        // lists A first, as the last comparison shows.
        c.calc.settings.settings[0].items[0].sort = 3;
        c.calc.updateStat(true);
        QCOMPARE(categoriesJson(c.calc.results.at(0).categories), QJsonArray({QJsonArray{"B", 2}, QJsonArray{"A", 1}}));
        QCOMPARE(c.calc.settings.settings.at(0).items.at(0).dataField, QStringLiteral("c"));
        QCOMPARE(c.calc.settings.settings.at(0).items.at(1).dataField, QStringLiteral("c"));

        *pkAddStatsItem(data)->values[0].text() = QString("");
        // The new item is counted only if the categories worked out by the first run are dropped
        // first.
        c.calc.clearCache(true);
        c.calc.updateStat(true);
        // The item with an empty category is not skipped; it appears under the name
        // "Uncategorized".
        QCOMPARE(categoriesJson(c.calc.results.at(1).categories),
                 QJsonArray({QJsonArray{"A", 1}, QJsonArray{"B", 2}, QJsonArray{"Uncategorized", 1}}));
    }

    // Below 5000 items every clear empties the cache; from 5000 on a clear
    // for changed data keeps diagrams, formulas and scripts.
    void cacheRules_data()
    {
        // The two sizes lie directly on either side of the limit, so an off-by-one in its
        // comparison fails one of the rows.
        QTest::addColumn<int>("items");
        QTest::newRow("4999") << 4999;
        QTest::newRow("5000") << 5000;
    }
    void cacheRules()
    {
        QFETCH(int, items);
        CDataFile data(nullptr, nullptr, false);
        fillNumbers(data, items);
        // The formula counts the items whose number is above 0, which at first is all but item 0.
        // Adding 1000 to every number later lifts item 0 too, so a fresh count differs from a
        // cached one by exactly one.
        Calc c(&data, {pkStatItem(11, "", "n"), pkStatItem(13, "", "", "", 0, "f_n > 0 ? 1 : 0"),
                       pkStatItem(10, "c")});
        c.calc.updateStat(true);
        // Eleven digits are needed because the default of six would write 12497500, the sum for
        // 5000 items, as 1.24975e+07.
        QCOMPARE(c.text(0), QString::number(double(items) * (items - 1) / 2, 'g', 11));
        QCOMPARE(c.text(1), QString::number(items - 1));
        // One entry for each of the three rows.
        QCOMPARE(c.calc.cache.size(), 2 + 1);

        // Every item gets 1000 more; the even category loses one item.
        for (CDataFile::slinedata *item : data.doc.items)
            *item->values[0].number() += 1000;
        *data.doc.items.at(0)->values[1].text() = QStringLiteral("odd");
        c.calc.clearCache(false);
        c.calc.updateStat(true);
        const bool big = items >= 5000;
        // The sum is recounted at both sizes, so it shows the added 1000 for each item even where
        // the other rows keep their old results.
        QCOMPARE(c.text(0), QString::number(double(items) * (items - 1) / 2 + 1000.0 * items, 'g', 11));
        QCOMPARE(c.text(1), QString::number(big ? items - 1 : items));
        // The last category is "odd". With 4999 items it goes from 2499 to 2500 as item 0 joins
        // it; with 5000 the cached 2500 stays.
        QCOMPARE(c.calc.results.at(2).categories.last().value, big ? items / 2 : items / 2 + 1);

        // The clear with true empties the cache whatever the size, and the formula then counts
        // every item.
        c.calc.clearCache(true);
        QVERIFY(c.calc.cache.isEmpty());
        c.calc.updateStat(true);
        QCOMPARE(c.text(1), QString::number(items));
    }

    // A computation over chosen items neither reads nor leaves cache entries,
    // and the next one counts the whole collection.
    void chosenItems()
    {
        CDataFile data(nullptr, nullptr, false);
        fillNumbers(data, 10);
        Calc c(&data, {pkStatItem(0), pkStatItem(11, "", "n"), pkStatItem(8, "c")});
        // Positions in the item list, not values; here both are the same, so the sum is 2 + 3 = 5.
        c.calc.selection = {2, 3};
        c.calc.updateStat(true);
        QCOMPARE(c.text(0), QStringLiteral("2"));
        QCOMPARE(c.text(1), QStringLiteral("5"));
        // updateStat uses the selection up. If it stayed, the next plain run would silently count
        // two items instead of ten.
        QVERIFY(c.calc.selection.isEmpty());
        QVERIFY(c.calc.cache.isEmpty());

        c.calc.updateStat(true);
        QCOMPARE(c.text(0), QStringLiteral("10"));
        QCOMPARE(c.text(1), QStringLiteral("45"));
        // Three rows leave only two entries, so a row without a cache entry is no error.
        QCOMPARE(c.calc.cache.size(), 2);

        // With entries cached, a selection still counts only its items;
        // positions that name no item are passed over.
        c.calc.selection = {0, 9, 42, -1};
        // Of the four positions only 0 and 9 name items, giving a count of 2 and a sum of 0 + 9.
        // The cached 45 must not show up here, and the next run must find it unharmed.
        c.calc.updateStat(true);
        QCOMPARE(c.text(0), QStringLiteral("2"));
        QCOMPARE(c.text(1), QStringLiteral("9"));
        QCOMPARE(c.calc.results.at(2).total, 2);
        c.calc.updateStat(true);
        QCOMPARE(c.text(1), QStringLiteral("45"));
    }

    void hiddenOrEmpty()
    {
        CDataFile data(nullptr, nullptr, false);
        fillNumbers(data, 3);
        Calc c(&data, {pkStatItem(0)});
        c.calc.selection = {1};
        // A call for a hidden panel computes nothing, stays busy and keeps the selection, so the
        // pending request is still there for a later visible run.
        QVERIFY(!c.calc.updateStat(false));
        QVERIFY(c.calc.busy);
        QCOMPARE(c.calc.selection, QList<int>{1});
        c.calc.settings.settings.clear();
        // With no setting there is no current one to compute, so even a visible run returns false.
        QVERIFY(!c.calc.updateStat(true));
        QVERIFY(c.calc.busy);
    }

    void formulaRow()
    {
        CDataFile data(nullptr, nullptr, false);
        fillNumbers(data, 5);
        Calc c(&data, {pkStatItem(13, "", "", "", 0, "f_n * 2 + item_id / db_total"),
                       pkStatItem(13, "", "", "", 0, "f_n == 3 ? undefined : 1")});
        c.calc.updateStat(true);
        // 2 * (0 + 1 + 2 + 3 + 4) + (0 + 1 + 2 + 3 + 4) / 5
        QCOMPARE(c.text(0), QStringLiteral("22"));
        // An item whose formula fails makes the whole row 0.
        QCOMPARE(c.text(1), QStringLiteral("0"));

        // Each item has its own variables; globals a formula makes are gone
        // after the row; a formula that never ends stops at its budget.
        Calc scoped(&data, {pkStatItem(13, "", "", "", 0, "var x; x = (x === undefined) ? f_n : -1000; leak = 1; x"),
                            pkStatItem(13, "", "", "", 0, "while (true) {}")});
        scoped.calc.updateStat(true);
        QCOMPARE(scoped.text(0), QStringLiteral("10"));
        QCOMPARE(scoped.text(1), QStringLiteral("0"));
        QVERIFY(!data.engine.globalObject().property(QStringLiteral("leak")).isValid());
        bool error = false;
        // Called for one item, with 5 as the total and 2 as its position: f_n is 2, so the result
        // is 3. It runs after the endless formula, which shows that the engine still works once a
        // run was stopped.
        QCOMPARE(data.calcFormula(data.doc.items.at(2), QStringLiteral("f_n + 1"), 5, error, 2), 3.0);
        QVERIFY(!error);
    }

    // ---- Script host ----

    void scriptHost_data()
    {
        // Many scripts report 1 for the right answer and 2 for the wrong one, so a script that
        // reported nothing, which reads as 0, cannot pass by accident.
        QTest::addColumn<QString>("script");
        QTest::addColumn<double>("result");
        QTest::addColumn<bool>("error");
        QTest::newRow("default script") << CStatsSettings::defaultScript() << 6.0 << false;
        QTest::newRow("price of the first item") << "DB.outRes(DB.getItemNumber(f_price, 0));" << 12.5 << false;
        // The time value set below packs hour, minute and second into one integer, 1:02:03, and
        // the script sees 3600 + 120 + 3 = 3723.
        QTest::newRow("time in seconds") << "DB.outRes(DB.getItemNumber(f_time, 1));" << 3723.0 << false;
        QTest::newRow("integer") << "DB.outRes(DB.getItemNumber(f_count, 2));" << 7.0 << false;
        QTest::newRow("index -1") << "DB.outRes(DB.getItemNumber(f_price, -1) + DB.getItemString(f_title, -1).length);"
                                  << 0.0 << false;
        QTest::newRow("index db_total")
            << "DB.outRes(DB.getItemNumber(f_price, db_total) + DB.getItemString(f_title, db_total).length);"
            << 0.0 << false;
        QTest::newRow("string of a title") << "DB.outRes(DB.getItemString(f_title, 0) == 'First' ? 1 : 2);"
                                           << 1.0 << false;
        // The added 5 sets "an empty string was returned" apart from "nothing was reported", which
        // would give 0.
        QTest::newRow("string of a number field") << "DB.outRes(DB.getItemString(f_price, 0).length + 5);"
                                                  << 5.0 << false;
        QTest::newRow("unknown field ID reads nothing")
            << "DB.outRes(DB.getItemNumber('nosuch', 0) + DB.getItemString('nosuch', 0).length);" << 0.0
            << false;
        QTest::newRow("deleteLater is not reachable") << "DB.outRes(typeof DB.deleteLater == 'undefined' ? 1 : 2);"
                                                      << 1.0 << false;
        QTest::newRow("no inherited members") << "DB.outRes(typeof DB.objectName == 'undefined' && "
                                                 "typeof DB.destroyed == 'undefined' ? 1 : 2);"
                                              << 1.0 << false;
        // A value reported before the failure is still returned, together with the error mark.
        // Whoever calls runScript must look at the mark before using the number.
        QTest::newRow("throws") << "DB.outRes(3); throw 'broken';" << 3.0 << true;
        QTest::newRow("syntax error") << "DB.outRes(" << 0.0 << true;
        QTest::newRow("calling deleteLater fails") << "DB.deleteLater();" << 0.0 << true;
    }
    void scriptHost()
    {
        QFETCH(QString, script);
        QFETCH(double, result);
        QFETCH(bool, error);
        CDataFile data(nullptr, nullptr, false);
        data.doc.fields.append(makeField(CDataFile::DT_STRING, QStringLiteral("title")));
        data.doc.fields.append(makeField(CDataFile::DT_NUMBER, QStringLiteral("price")));
        data.doc.fields.append(makeField(CDataFile::DT_TIME, QStringLiteral("time")));
        data.doc.fields.append(makeField(CDataFile::DT_INTEGER, QStringLiteral("count")));
        for (int i = 0; i < 4; ++i) {
            CDataFile::slinedata *item = pkAddStatsItem(data);
            *item->values[0].text() = i == 0 ? QStringLiteral("First") : QStringLiteral("Other");
            *item->values[1].number() = i == 0 ? 12.5 : 1;
            *item->values[2].integer() = (1 << 16) | (2 << 8) | 3;
            *item->values[3].integer() = 7;
        }
        CInterfaceScriptDB host(&data);
        bool failed = false;
        QCOMPARE(host.runScript(script, failed), result);
        QCOMPARE(failed, error);
        // The host stays usable after every kind of ending.
        QCOMPARE(host.runScript(QStringLiteral("DB.outRes(db_total);"), failed), 4.0);
        QVERIFY(!failed);
    }

    void scriptHostKeepsReportedValue()
    {
        CDataFile data(nullptr, nullptr, false);
        CInterfaceScriptDB host(&data);
        bool error = false;
        QCOMPARE(host.runScript(QStringLiteral("DB.outRes(5);"), error), 5.0);
        // A script that does not call outRes returns the number reported last on the same host,
        // here 5, and this is no error. The new host below has nothing to carry over and gives 0.
        QCOMPARE(host.runScript(QStringLiteral("var x = 1;"), error), 5.0);
        CInterfaceScriptDB fresh(&data);
        QCOMPARE(fresh.runScript(QStringLiteral("var x = 1;"), error), 0.0);
        // No fields at all: every field reads as nothing.
        QCOMPARE(fresh.runScript(QStringLiteral("DB.outRes(DB.getItemNumber('a', 0));"), error), 0.0);
    }

    // Field IDs of a collection seen earlier do not point into the next one.
    void scriptHostAfterFieldsChanged()
    {
        CDataFile data(nullptr, nullptr, false);
        data.doc.fields.append(makeField(CDataFile::DT_NUMBER, QStringLiteral("a")));
        data.doc.fields.append(makeField(CDataFile::DT_NUMBER, QStringLiteral("b")));
        *pkAddStatsItem(data)->values[1].number() = 9;
        CInterfaceScriptDB host(&data);
        bool error = false;
        // This first run matters: it lets the host see field b in the second slot. The same host
        // is then used after clearDoc, when items have one value only and the old slot would lie
        // behind its end.
        QCOMPARE(host.runScript(QStringLiteral("DB.outRes(DB.getItemNumber('b', 0));"), error), 9.0);
        data.clearDoc();
        data.doc.fields.append(makeField(CDataFile::DT_NUMBER, QStringLiteral("a")));
        *pkAddStatsItem(data)->values[0].number() = 4;
        QCOMPARE(host.runScript(QStringLiteral("DB.outRes(DB.getItemNumber('b', 0));"), error), 0.0);
        QVERIFY(!error);
        // The variables for the fields follow the new collection as well; f_a now leads to the
        // value 4 set after the clear.
        QCOMPARE(host.runScript(QStringLiteral("DB.outRes(DB.getItemNumber(f_a, 0));"), error), 4.0);
    }

    // A script that never ends is stopped at the budget; its row shows 0.
    void endlessScript()
    {
        CDataFile data(nullptr, nullptr, false);
        fillNumbers(data, 3);
        Calc c(&data, {pkStatItem(14, "", "", "", 0, "DB.outRes(7); while (1) {}"), pkStatItem(0),
                       pkStatItem(14, "", "", "", 0, "DB.outRes(5); throw 'broken';")});
        // Short, since the test waits for the whole budget twice: once in updateStat and once in
        // the direct call.
        c.calc.scriptHost->setBudgetMs(300);
        // Each expected message is used up by one debug line, and the test fails if it does not
        // come. The general pattern stands for the stopped script, the second for the one that
        // throws.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Script error:")));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Script error: broken")));
        {
            CHangGuard guard(QStringLiteral("statistics with an endless script"));
            QVERIFY(c.calc.updateStat(true));
        }
        // The script had reported 7 before it was stopped. Other than runScript, which hands back
        // such a value, the row drops it and shows 0; the same goes for the 5 reported before the
        // throw.
        QCOMPARE(c.text(0), QStringLiteral("0"));
        bool error = false;
        c.calc.scriptHost->runScript(QStringLiteral("while (true) {}"), error);
        QVERIFY(error);
        QVERIFY(c.calc.scriptHost->result.toString().contains(QStringLiteral("stopped")));
        // The row after the stopped script is still computed, so one endless script costs its own
        // result and not the rest of the panel.
        QCOMPARE(c.text(1), QStringLiteral("3"));
        QCOMPARE(c.text(2), QStringLiteral("0"));
        QVERIFY(!c.calc.busy);
    }

    // Commands reached while a script runs: the reload stops the script and
    // takes effect afterwards; the items the computation walks may be gone.
    void reentrantDuringScript()
    {
        CDataFile data(nullptr, nullptr, false);
        fillNumbers(data, 50);
        Calc c(&data, {pkStatItem(14, "", "", "", 0, "while (1) { DB.getItemNumber(f_n, 10); }"),
                       pkStatItem(11, "", "n"), pkStatItem(8, "c")});
        data.doc.statsVersion = QStringLiteral("1");
        // The settings that the reload is to find: the index of the current one, then one setting
        // named "After" with a single row of kind 0. They differ from the running setting in name
        // and row count, so the checks can tell which one was computed.
        data.doc.statsSettings = QStringList{"0", "After[NAM]" + CStatsSettings::itemToString(pkStatItem(0))};
        c.calc.selection = {1, 2, 3};
        // Only the reload stops the script: its budget lies beyond the test.
        c.calc.scriptHost->setBudgetMs(pkWorkCeilingMs());
        // At the first turn of the running script's loop.
        const CTurnWatch reload([&]() { return c.calc.isRunning(); }, [&]() {
            // What opening another collection does, and the commands after it.
            for (CDataFile::slinedata *item : data.doc.items)
                delete item;
            // After this the running computation holds positions and pointers of items that no
            // longer exist. It must not touch them when the script returns, although two more rows
            // are waiting.
            data.doc.items.clear();
            c.calc.selection = {7};
            c.calc.loadItemsDiagram();
            c.calc.clearCache(false);
            // A call during a run only notes the wish and returns false. The outer call below
            // carries it out and returns true.
            QVERIFY(!c.calc.updateStat(true));
        });
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Script error:")));
        QVERIFY(c.calc.updateStat(true));
        // Without this check the test could pass although the reload was not reached while the
        // script ran.
        QVERIFY(reload.fired());
        // The deferred reload and computation ran after the script.
        QCOMPARE(c.calc.settings.settings.at(0).name, QStringLiteral("After"));
        QCOMPARE(c.calc.results.size(), 1);
        // The count after the reload: the items are gone, and the selection of position 7 names
        // none.
        QCOMPARE(c.text(0), QStringLiteral("0"));
        QVERIFY(c.calc.cache.isEmpty());
    }
};

// The class is declared in a .cpp file, so its generated moc code has to be included here; without
// it the program does not link.
PK_TEST_MAIN(TestStatsCompute)
#include "tst_statscompute.moc"
