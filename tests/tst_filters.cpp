// Filter evaluation (conditions, joins, groups, tag filter, active filter) and
// the highlighting of the search text in HTML.
#include <memory>

#include "collection/datafile.h"
#include "testenv.h"
#include "testbuilders.h"

namespace {

// Positions in three places at once: the fields set in setUp, the values set in makeItem and the
// indexes used by the tests. A new kind of field has to be added to all of them in the same place.
// FieldCount is the first index past the end.
enum Field { Price, Qty, Date, Title, Tags, Time, Rating, Calc, Cat, Fixed, Text, FieldCount };

// A collection with one field of each compared kind.
void setUp(CDataFile &df)
{
    // The order must be that of Field, since a condition finds both the field and the item's value
    // by this one index.
    df.doc.fields = {makeField(0, "price"), makeField(1, "qty"),   makeField(2, "date"),
                     makeField(3, "title"), makeField(9, "tags"),  makeField(16, "time"),
                     makeField(10, "rating"), makeField(14, "calc"), makeField(7, "cat"),
                     makeField(8, "fixed"), makeField(4, "text")};
    // Items store tags as indexes into this list, so {2} in standardItem means "c".
    df.doc.fields[Tags].values = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    df.doc.fields[Price].flags = 1; // currency: filters still see the bare number
    // A currency sign is configured so that the row "number ignores currency" has something to
    // ignore: without it, a price that does not start with "$" would prove nothing.
    df.doc.docSettings.currencyPos = 1;
    df.doc.docSettings.currency = QStringLiteral("$");
    df.doc.docSettings.numberFormat = 1;
}

// The caller owns the item. The category fills both Cat and Fixed, so one argument serves the
// tests of either field, and the text field has the same two lines in every item.
CDataFile::slinedata *makeItem(double price, int qty, int date, const QString &title, const QList<int> &tagIdx,
                               int time, int rating, double calc, const QString &cat)
{
    auto *item = new CDataFile::slinedata;
    SDTCategorySet tags;
    tags.indexes = tagIdx;
    SDTFormula f;
    f.number = calc;
    item->values = {CFieldValue(price), CFieldValue(qty),   CFieldValue(date),   CFieldValue(title),
                    CFieldValue(tags),  CFieldValue(time),  CFieldValue(rating), CFieldValue(f),
                    CFieldValue(cat),   CFieldValue(cat),   CFieldValue(QStringLiteral("line one\nline two"))};
    return item;
}

CDataFile::slinedata *standardItem()
{
    // Dates are packed as year, month and day, times as hour, minute and second, with the larger
    // unit in the higher bits, so the plain integers sort in time order. This item holds 5 March
    // 2012 and 09:05:30; the 30 seconds matter to the time rows of operators_data.
    return makeItem(12.5, 9, (2012 << 16) | (3 << 8) | 5, QStringLiteral("abc"), {2},
                    (9 << 16) | (5 << 8) | 30, 3, 7.25, QStringLiteral("Novel"));
}

// The common case needs three arguments: case is ignored and the join is 1, OR, unless given. The
// join comes last although it is the first thing that counts when a list is evaluated.
CDataFile::sFormulaElement cond(int field, int op, const QString &value, bool cs = false, int join = 1)
{
    CDataFile::sFormulaElement c;
    c.field = field;
    c.op = op;
    c.value = value;
    c.caseSensitive = cs;
    c.join = join;
    return c;
}

// A condition on the title that is true or false for the standard item.
CDataFile::sFormulaElement truth(bool value, int join)
{
    // Operator 1 is Equal and the standard item's title is "abc", so the value alone decides the
    // result. With any other item title both variants could be false.
    return cond(Title, 1, value ? QStringLiteral("abc") : QStringLiteral("zzz"), false, join);
}

// "T", "1F", "3T": the first letter-less digit is the join code, the letter the
// condition's result.
CDataFile::sFilter parseTerms(const QString &terms)
{
    // "F 1T" becomes two conditions, a false one with join 1 and a true one with join 1. "3T" has
    // two characters, so the part before the letter, "3", is the join; a letter alone gets join 1.
    // A term that does not end in "T" counts as false.
    CDataFile::sFilter f;
    for (const QString &t : terms.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const bool value = t.endsWith(QLatin1Char('T'));
        const int join = t.size() > 1 ? t.left(t.size() - 1).toInt() : 1;
        f.conditions.append(truth(value, join));
    }
    return f;
}

// Has to equal, character for character, what addSelectBackground writes, and the colour must be
// the one the tests pass to it.
const QString open = QStringLiteral("<span style=\"background-color: #F6CA29\">");
const QString close = QStringLiteral("</span>");

QString mark(const QString &s)
{
    return open + s + close;
}

} // namespace

class TestFilters : public QObject
{
    Q_OBJECT
private slots:
    // Each row runs one condition against standardItem(). The operator codes are 1 to 10; the rows
    // with 0, 11 and -3 show that a code outside that range lets the item pass instead of
    // rejecting it.
    void operators_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("expected");

        // Text fields: character comparison, case folding unless asked.
        QTest::newRow("1 equal ci") << int(Title) << 1 << "ABC" << false << true;
        QTest::newRow("1 equal cs") << int(Title) << 1 << "ABC" << true << false;
        QTest::newRow("2 not equal ci") << int(Title) << 2 << "ABC" << false << false;
        QTest::newRow("2 not equal cs") << int(Title) << 2 << "ABC" << true << true;
        QTest::newRow("3 contains ci") << int(Title) << 3 << "B" << false << true;
        QTest::newRow("3 contains cs") << int(Title) << 3 << "B" << true << false;
        QTest::newRow("4 not contains") << int(Title) << 4 << "x" << false << true;
        QTest::newRow("4 not contains hit") << int(Title) << 4 << "bc" << false << false;
        // The first two letters are equal and "c" is greater than "b" in the third. In the next
        // row "abc" is held against "abd" after case folding and is smaller.
        QTest::newRow("5 text greater") << int(Title) << 5 << "abb" << false << true;
        QTest::newRow("5 text greater ci") << int(Title) << 5 << "ABD" << false << false;
        QTest::newRow("5 text greater cs") << int(Title) << 5 << "ABD" << true << true; // 'a' > 'A'
        QTest::newRow("6 text greater or equal") << int(Title) << 6 << "abc" << false << true;
        QTest::newRow("7 text less") << int(Title) << 7 << "b" << false << true;
        // "ab" is a prefix of "abc", and the longer text counts as the greater one.
        QTest::newRow("8 text less or equal") << int(Title) << 8 << "ab" << false << false;
        QTest::newRow("9 starts with") << int(Title) << 9 << "AB" << false << true;
        QTest::newRow("9 starts with cs") << int(Title) << 9 << "AB" << true << false;
        QTest::newRow("10 ends with") << int(Title) << 10 << "bc" << false << true;
        QTest::newRow("10 ends with miss") << int(Title) << 10 << "ab" << false << false;
        QTest::newRow("0 passes") << int(Title) << 0 << "zzz" << false << true;
        QTest::newRow("11 passes") << int(Title) << 11 << "zzz" << false << true;
        QTest::newRow("-3 passes") << int(Title) << -3 << "zzz" << false << true;
        // The value contains a line break: it matches across the end of "line one" into "line
        // two", so the lines are not searched one by one.
        QTest::newRow("text field lines") << int(Text) << 3 << "ONE\nLINE" << false << true;

        // Numbers compare as numbers: 9 > 10 is false although "9" > "10".
        QTest::newRow("integer 9 > 10") << int(Qty) << 5 << "10" << false << false;
        QTest::newRow("integer 9 >= 9") << int(Qty) << 6 << "9" << false << true;
        QTest::newRow("integer 9 < 10") << int(Qty) << 7 << "10" << false << true;
        QTest::newRow("integer 9 <= 8") << int(Qty) << 8 << "8" << false << false;
        // As texts "9" and "9.0" differ, so a text comparison would give true. As numbers they are
        // equal.
        QTest::newRow("integer 9 != 9.0") << int(Qty) << 2 << "9.0" << false << false;
        QTest::newRow("integer vs non-number") << int(Qty) << 5 << "abc" << false << true; // 9 > 0
        QTest::newRow("number contains text") << int(Price) << 3 << "2.5" << false << true;
        // Equality goes by number, so the extra zero does no harm, while the text operators 3, 9
        // and 10 in the rows around it work on the written form "12.5".
        QTest::newRow("number equal 12.50") << int(Price) << 1 << "12.50" << false << true;
        QTest::newRow("number ignores currency") << int(Price) << 9 << "$" << false << false;
        QTest::newRow("number starts") << int(Price) << 9 << "12" << false << true;
        QTest::newRow("number ends") << int(Price) << 10 << ".5" << false << true;
        QTest::newRow("rating > 2") << int(Rating) << 5 << "2" << false << true;
        // A rating has two faces: 3 when compared as a number, as in the row above, and a row of
        // stars for the text operators.
        QTest::newRow("rating contains star") << int(Rating) << 3 << QString(QChar(0x2605)) << false << true;
        QTest::newRow("formula <= 7.25") << int(Calc) << 8 << "7.25" << false << true;
        QTest::newRow("formula < 7") << int(Calc) << 7 << "7" << false << false;

        // Dates in the collection's format, times as "HH:mm".
        QTest::newRow("date equal") << int(Date) << 1 << "03/05/2012" << false << true;
        QTest::newRow("date starts") << int(Date) << 9 << "03" << false << true;
        // Tells a date comparison from a text one: as text "03/05/2012" comes before "12/31/2011",
        // as a date it comes after.
        QTest::newRow("date greater") << int(Date) << 5 << "12/31/2011" << false << true;
        QTest::newRow("date less") << int(Date) << 7 << "03/04/2012" << false << false;
        // A value that cannot be read as a date ranks below the item's date, so "greater" holds,
        // much as "abc" counts as 0 for the integer field.
        QTest::newRow("date not a date") << int(Date) << 5 << "soon" << false << true;
        // "09:05" stands for 09:05:00 and the item holds 09:05:30, so they are not equal. For the
        // same reason >= 09:05 and < 09:06 both hold below.
        QTest::newRow("time equal misses seconds") << int(Time) << 1 << "09:05" << false << false;
        QTest::newRow("time >= 09:05") << int(Time) << 6 << "09:05" << false << true;
        QTest::newRow("time < 09:06") << int(Time) << 7 << "09:06" << false << true;
        QTest::newRow("time contains") << int(Time) << 3 << ":05" << false << true;

        // Tags: the text ends with "; ".
        QTest::newRow("tags contains") << int(Tags) << 3 << "c" << false << true;
        // The item's only tag is written as "c; ", so Equal needs the separator as well, while
        // Contains finds the bare "c".
        QTest::newRow("tags equal") << int(Tags) << 1 << "c" << false << false;
        QTest::newRow("tags equal text") << int(Tags) << 1 << "c; " << false << true;
        QTest::newRow("category equal") << int(Cat) << 1 << "novel" << false << true;
    }

    void operators()
    {
        QFETCH(int, field);
        QFETCH(int, op);
        QFETCH(QString, value);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, expected);
        CDataFile df(nullptr, nullptr);
        setUp(df);
        std::unique_ptr<CDataFile::slinedata> item(standardItem());
        const CDataFile::sFormulaElement c = cond(field, op, value, caseSensitive);
        // Calls the evaluator of a single condition, so neither a join nor an active filter can
        // influence the result.
        QCOMPARE(df.checkFElement(&c, item.get()), expected);
    }

    // A condition that names no field of this collection (a stale saved filter,
    // a quick search kept from another collection) fails, whatever its operator.
    void conditionOutsideTheFieldsFails_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("op");
        QTest::newRow("negative") << -1 << 1;
        QTest::newRow("one past") << int(FieldCount) << 3;
        QTest::newRow("far") << 100000 << 4;
        // Operator 0 lets an item pass when the field exists, as operators_data shows, so this row
        // proves that the missing field outweighs it.
        QTest::newRow("no operator") << 50 << 0;
    }

    void conditionOutsideTheFieldsFails()
    {
        QFETCH(int, field);
        QFETCH(int, op);
        CDataFile df(nullptr, nullptr);
        setUp(df);
        std::unique_ptr<CDataFile::slinedata> item(standardItem());
        // The value is empty on purpose: an empty text is contained in any other, so in the row
        // with operator 3 nothing but the field index can make the condition fail.
        const CDataFile::sFormulaElement c = cond(field, op, QString());
        QVERIFY(!df.checkFElement(&c, item.get()));
        // Null pointers have to give false as well, instead of being followed.
        QVERIFY(!df.checkFElement(nullptr, item.get()));
        QVERIFY(!df.checkFElement(&c, nullptr));
    }

    void staleStructureNeverCrashes()
    {
        CDataFile df(nullptr, nullptr);
        setUp(df);
        // The number field holds a text and the item lacks its last values.
        CDataFile::slinedata item;
        // Two values stand against eleven fields. The first is a text where a number is expected,
        // the second is a proper integer, and the other nine are absent.
        item.values = {CFieldValue(QStringLiteral("12")), CFieldValue(9)};
        // Runs from one before the first field to one past the last, so both ends of the range are
        // tried with each operator.
        for (int f = -1; f <= FieldCount; ++f) {
            for (int op = 0; op <= 11; ++op) {
                const CDataFile::sFormulaElement c = cond(f, op, QStringLiteral("1"));
                const bool r = df.checkFElement(&c, &item);
                // Qty is left out because its value is valid, and operators 0 and 11 because they
                // pass without comparing. For Price the rule is strict: the text "12" does contain
                // "1" and start with it, yet the condition fails because the value has the wrong
                // type.
                if (f != Qty && op >= 1 && op <= 10)
                    QVERIFY2(!r, qPrintable(QStringLiteral("field %1 op %2").arg(f).arg(op)));
            }
        }
        // A quick search made for a larger collection.
        df.local.search.conditions = {cond(40, 3, QStringLiteral("x"))};
        df.local.activeFilter = 1;
        QVERIFY(!df.checkFilter(&item));
    }

    // AND binds tighter than OR: joins 1 and 2 open a new group, joins 3 and 4 extend the current
    // one, and the list is true when one group is. Joins 2 and 4 negate their own condition first.
    void joins_data()
    {
        QTest::addColumn<QString>("terms");
        QTest::addColumn<bool>("expected");
        QTest::newRow("single true") << "T" << true;
        QTest::newRow("single false") << "F" << false;
        QTest::newRow("first join ignored") << "3T" << true;
        QTest::newRow("1 or") << "F 1T" << true;
        QTest::newRow("1 or both false") << "F 1F" << false;
        // False OR NOT false is true; in the next row NOT true leaves both sides false.
        QTest::newRow("2 or not") << "F 2F" << true;
        QTest::newRow("2 or not true") << "F 2T" << false;
        QTest::newRow("3 and") << "T 3T" << true;
        QTest::newRow("3 and false") << "T 3F" << false;
        QTest::newRow("4 and not") << "T 4F" << true;
        QTest::newRow("4 and not true") << "T 4T" << false;
        QTest::newRow("unknown join skipped") << "F 7T" << false;
        // A OR (B AND C), not (A OR B) AND C.
        QTest::newRow("A or B and C: A true") << "T 1F 3F" << true;
        QTest::newRow("A or B and C: B, C true") << "F 1T 3T" << true;
        QTest::newRow("A or B and C: only B") << "F 1T 3F" << false;
        QTest::newRow("A or B and C: only C") << "F 1F 3T" << false;
        QTest::newRow("and binds to the last term") << "T 3F 1F 3T" << false;
        // F OR (T AND NOT T) OR F: the middle group is false, so no group is left to make the list
        // true.
        QTest::newRow("and not after or") << "F 1T 4T 1F" << false;
        // (T AND F) OR NOT F: the first group fails, but the negated last condition carries the
        // list.
        QTest::newRow("or not after and") << "T 3F 2F" << true;
        // Join 6 on the first condition inverts the outcome.
        QTest::newRow("6 inverts true") << "6T" << false;
        QTest::newRow("6 inverts false") << "6F" << true;
        // The list F OR F OR T is true, and the 6 on its first condition turns the whole outcome
        // round, not just that condition.
        QTest::newRow("6 inverts list") << "6F 1F 1T" << false;
    }

    void joins()
    {
        QFETCH(QString, terms);
        QFETCH(bool, expected);
        CDataFile df(nullptr, nullptr);
        setUp(df);
        std::unique_ptr<CDataFile::slinedata> item(standardItem());
        CDataFile::sFilter f = parseTerms(terms);
        QCOMPARE(df.checkFilter(item.get(), &f), expected);
        // Every condition keeps its own result.
        const QStringList parts = terms.split(QLatin1Char(' '));
        // The stored result is the bare comparison, without the negation of its join: "F 2F"
        // passes, yet its second condition stays false. It also has to be filled in for conditions
        // that can no longer change the outcome, such as the last two of "T 1F 3F".
        for (int i = 0; i < parts.size(); ++i)
            QCOMPARE(f.conditions.at(i).result, parts.at(i).endsWith(QLatin1Char('T')));
    }

    void groupFoldsItsSubConditions_data()
    {
        QTest::addColumn<QString>("subs");
        QTest::addColumn<bool>("expected");
        QTest::newRow("first only") << "T" << true;
        QTest::newRow("or") << "F 1T" << true;
        QTest::newRow("or not") << "F 2F" << true;
        QTest::newRow("and") << "T 3F" << false;
        QTest::newRow("and not") << "T 4F" << true;
        // Left to right, no precedence inside a group: (T OR F) AND F.
        QTest::newRow("left to right") << "T 1F 3F" << false;
        // Join 9 is unknown, so the false condition is passed over and the group keeps the true
        // value it had.
        QTest::newRow("unknown join keeps") << "T 9F" << true;
    }

    void groupFoldsItsSubConditions()
    {
        QFETCH(QString, subs);
        QFETCH(bool, expected);
        CDataFile df(nullptr, nullptr);
        setUp(df);
        std::unique_ptr<CDataFile::slinedata> item(standardItem());
        // The group's own field, operator and value are not used.
        CDataFile::sFormulaElement group = cond(9999, 1, QStringLiteral("never"));
        group.subConditions = parseTerms(subs).conditions;
        CDataFile::sFilter f;
        f.conditions = {group};
        QCOMPARE(df.checkFilter(item.get(), &f), expected);
        // The group's own result holds the folded value, while its sub-conditions keep theirs one
        // by one.
        QCOMPARE(f.conditions.first().result, expected);
        const QStringList parts = subs.split(QLatin1Char(' '));
        for (int i = 0; i < parts.size(); ++i)
            QCOMPARE(f.conditions.first().subConditions.at(i).result, parts.at(i).endsWith(QLatin1Char('T')));

        // A group joins the list like any condition.
        CDataFile::sFilter g;
        // With a false condition in front and join 1, OR, the outcome equals that of the group
        // alone, so the same expected value applies.
        g.conditions = {truth(false, 1), group};
        g.conditions[1].join = 1;
        QCOMPARE(df.checkFilter(item.get(), &g), expected);
    }

    // With no conditions there is nothing to reject an item, so the filter passes. That holds even
    // for a null item, for which checkFElement, which needs a value to compare, answers false.
    void emptyListsPass()
    {
        CDataFile df(nullptr, nullptr);
        setUp(df);
        std::unique_ptr<CDataFile::slinedata> item(standardItem());
        CDataFile::sFilter empty;
        QVERIFY(df.checkFilter(item.get(), &empty));
        QVERIFY(df.checkFilter(item.get(), nullptr));
        QVERIFY(df.checkFilter(nullptr, &empty));
    }

    // 0 or less means no filter, 1 the built-in search, and n from 2 on the saved filter at index
    // n - 2. Choice 3 is therefore filters[1], and 9 would be index 7 of a list of three, which
    // counts as no filter.
    void activeFilter_data()
    {
        QTest::addColumn<int>("active");
        QTest::addColumn<bool>("expected");
        QTest::newRow("none") << 0 << true;
        QTest::newRow("negative") << -4 << true;
        QTest::newRow("built-in search") << 1 << false;
        QTest::newRow("saved filter 0") << 2 << true;
        QTest::newRow("saved filter 1") << 3 << false;
        QTest::newRow("empty saved filter") << 4 << true;
        QTest::newRow("beyond the saved filters") << 9 << true;
    }

    void activeFilter()
    {
        QFETCH(int, active);
        QFETCH(bool, expected);
        CDataFile df(nullptr, nullptr);
        setUp(df);
        std::unique_ptr<CDataFile::slinedata> item(standardItem());
        // The built-in search as the quick search makes it: Contains, join 1.
        df.local.search.conditions = {cond(Title, 3, QStringLiteral("zz")), cond(Cat, 3, QStringLiteral("xx"))};
        CDataFile::sFilter pass;
        pass.name = QStringLiteral("cheap");
        // The price is 12.5, so "less than 20" passes and "greater than 20" in the next filter
        // fails. The third saved filter is empty and passes.
        pass.conditions = {cond(Price, 7, QStringLiteral("20"))};
        CDataFile::sFilter fail;
        fail.conditions = {cond(Price, 5, QStringLiteral("20"))};
        df.doc.filters = {pass, fail, CDataFile::sFilter()};
        df.local.activeFilter = active;
        QCOMPARE(df.checkFilter(item.get()), expected);
    }

    void builtInSearchFindsAnyField()
    {
        CDataFile df(nullptr, nullptr);
        setUp(df);
        std::unique_ptr<CDataFile::slinedata> item(standardItem());
        df.local.search.conditions = {cond(Title, 3, QStringLiteral("NOV")), cond(Cat, 3, QStringLiteral("NOV"))};
        df.local.activeFilter = 1;
        QVERIFY(df.checkFilter(item.get()));
        // The title "abc" lacks "nov" and the category "Novel" has it; one hit is enough because
        // the conditions are joined by OR.
        QVERIFY(!df.local.search.conditions.at(0).result);
        QVERIFY(df.local.search.conditions.at(1).result);
        // With case respected "NOV" is not in "Novel", and the title condition still fails, so
        // nothing is left to admit the item.
        df.local.search.conditions[1].caseSensitive = true;
        QVERIFY(!df.checkFilter(item.get()));
    }

    void tagFilter_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QList<int>>("tags");
        QTest::addColumn<bool>("expected");
        const QString uncat = QStringLiteral("Uncategorized");
        QTest::newRow("category match") << int(Cat) << QStringList{"Novel"} << "Novel" << QList<int>{} << true;
        // Tag filter values are compared exactly, unlike the Equal operator, which ignores case
        // unless told otherwise.
        QTest::newRow("category case") << int(Cat) << QStringList{"novel"} << "Novel" << QList<int>{} << false;
        QTest::newRow("category other") << int(Cat) << QStringList{"Poem"} << "Novel" << QList<int>{} << false;
        // "Uncategorized" stands for an item without a category. An item that has one, as in the
        // next row, is not admitted by it.
        QTest::newRow("uncategorized empty") << int(Cat) << QStringList{uncat} << "" << QList<int>{} << true;
        QTest::newRow("uncategorized set") << int(Cat) << QStringList{uncat} << "Novel" << QList<int>{} << false;
        // The values of one field are alternatives: "Poem" does not fit, "Novel" does, and one is
        // enough.
        QTest::newRow("fixed category") << int(Fixed) << QStringList{"Poem", "Novel"} << "Novel" << QList<int>{} << true;
        QTest::newRow("tags hold b") << int(Tags) << QStringList{"b"} << "" << QList<int>{1, 2} << true;
        QTest::newRow("tags lack a") << int(Tags) << QStringList{"a"} << "" << QList<int>{1, 2} << false;
        QTest::newRow("tags unknown value") << int(Tags) << QStringList{"zz"} << "" << QList<int>{0} << false;
        // A marked field with no values chosen rejects the item; it does not mean "no
        // restriction".
        QTest::newRow("tags empty values admit none") << int(Tags) << QStringList{} << "" << QList<int>{} << false;
        QTest::newRow("tags uncategorized none held") << int(Tags) << QStringList{uncat, "c"} << "" << QList<int>{}
                                                      << true;
        QTest::newRow("tags uncategorized or c") << int(Tags) << QStringList{uncat, "c"} << "" << QList<int>{2}
                                                 << true;
        // The item holds tag "a", so it is neither without tags nor marked with "c", and both
        // chosen values fail.
        QTest::newRow("tags uncategorized but a") << int(Tags) << QStringList{uncat, "c"} << "" << QList<int>{0}
                                                  << false;
        QTest::newRow("other types admit") << int(Title) << QStringList{"nothing"} << "" << QList<int>{} << true;
    }

    void tagFilter()
    {
        QFETCH(int, field);
        QFETCH(QStringList, values);
        QFETCH(QString, category);
        QFETCH(QList<int>, tags);
        QFETCH(bool, expected);
        CDataFile df(nullptr, nullptr);
        setUp(df);
        std::unique_ptr<CDataFile::slinedata> item(
            makeItem(1, 1, 0, QStringLiteral("t"), tags, 0, 1, 0, category));
        // Two switches have to be on, this one for the field and df.doc.tagFilterOn for the
        // collection. The first check below keeps the second one off and expects the item to pass
        // in every row.
        df.doc.fields[field].tagFilterOn = true;
        df.doc.fields[field].tagFilterValues = values;

        df.doc.tagFilterOn = false;
        QVERIFY(df.checkFilter(item.get()));
        df.doc.tagFilterOn = true;
        QCOMPARE(df.checkFilter(item.get()), expected);
        // The active filter still applies after the tag filter.
        df.local.activeFilter = 2;
        CDataFile::sFilter never;
        never.conditions = {cond(Title, 1, QStringLiteral("no such title"))};
        df.doc.filters = {never};
        QVERIFY(!df.checkFilter(item.get()));
    }

    // Values within a field are alternatives, but the marked fields must all agree. The item is a
    // "Novel" with tag "c" and passes; after the tag value changes to "a" the matching category no
    // longer helps.
    void tagFilterEveryMarkedFieldMustAdmit()
    {
        CDataFile df(nullptr, nullptr);
        setUp(df);
        std::unique_ptr<CDataFile::slinedata> item(standardItem());
        df.doc.tagFilterOn = true;
        df.doc.fields[Cat].tagFilterOn = true;
        df.doc.fields[Cat].tagFilterValues = QStringList{QStringLiteral("Novel")};
        df.doc.fields[Tags].tagFilterOn = true;
        df.doc.fields[Tags].tagFilterValues = QStringList{QStringLiteral("c")};
        QVERIFY(df.checkFilter(item.get()));
        df.doc.fields[Tags].tagFilterValues = QStringList{QStringLiteral("a")};
        QVERIFY(!df.checkFilter(item.get()));
    }

    void highlight_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("expected");

        QTest::newRow("link target untouched")
            << "Anna <a href=\"anna.html\">Joanna</a>" << "ann"
            << mark("Ann") + "a <a href=\"anna.html\">Jo" + mark("ann") + "a</a>";
        QTest::newRow("own case kept") << "ANNa" << "ann" << mark("ANN") + "a";
        // The search goes on behind each match: hits start at 0 and 2, and the fifth "a" is left
        // alone. Starting again one character later would give nested spans.
        QTest::newRow("no overlap") << "aaaaa" << "aa" << mark("aa") + mark("aa") + "a";
        QTest::newRow("every occurrence") << "x1x2x" << "x" << mark("x") + "1" + mark("x") + "2" + mark("x");
        QTest::newRow("no match") << "<p>hello</p>" << "bye" << "<p>hello</p>";
        // Never inside tags: searching a tag or attribute name keeps the page.
        QTest::newRow("tag name") << "<font color=\"red\">font</font>" << "font"
                                  << "<font color=\"red\">" + mark("font") + "</font>";
        QTest::newRow("attribute value") << "<p class=\"red\">red</p>" << "red" << "<p class=\"red\">" + mark("red") + "</p>";
        QTest::newRow("picture") << "<img src=\"x.png\" alt=\"x\">x" << "x" << "<img src=\"x.png\" alt=\"x\">" + mark("x");
        // The ">" inside the quotes does not end the tag, so the "b" behind it belongs to the
        // attribute and stays unmarked.
        QTest::newRow("quoted >") << "<a title=\"a>b\">b</a>" << "b" << "<a title=\"a>b\">" + mark("b") + "</a>";
        QTest::newRow("span search") << "<span>span</span>" << "span" << "<span>" + mark("span") + "</span>";
        // Never inside entities.
        QTest::newRow("entity name") << "Tom &amp; Jerry" << "amp" << "Tom &amp; Jerry";
        QTest::newRow("numeric entity") << "a&#38;b" << "38" << "a&#38;b";
        QTest::newRow("unknown entity") << "&copy; copy" << "copy" << "&copy; " + mark("copy");
        // The search text is matched against the character the entity stands for, and the span
        // encloses the whole entity. Marking part of "&amp;" would break it.
        QTest::newRow("entity matched as character") << "Tom &amp; Jerry" << "&" << "Tom " + mark("&amp;") + " Jerry";
        QTest::newRow("hex entity character") << "caf&#xE9;" << QString::fromUtf8("\xc3\xa9")
                                              << "caf" + mark("&#xE9;");
        // An "&" that begins no entity is ordinary text, so a match may run over it, and the
        // page's own capitals are kept.
        QTest::newRow("bare ampersand") << "R&D" << "r&d" << mark("R&D");
        // Never inside style sheets, scripts or comments.
        QTest::newRow("style") << "<style>p{color:red}</style><p>red</p>" << "red"
                               << "<style>p{color:red}</style><p>" + mark("red") + "</p>";
        QTest::newRow("script") << "<script>var red=1;</script>red" << "red"
                                << "<script>var red=1;</script>" + mark("red");
        QTest::newRow("script upper case") << "<SCRIPT>red</SCRIPT>red" << "red" << "<SCRIPT>red</SCRIPT>" + mark("red");
        QTest::newRow("comment") << "<!-- red -->red" << "red" << "<!-- red -->" + mark("red");
        QTest::newRow("title") << "<title>red</title>red" << "red" << "<title>red</title>" + mark("red");
        // A match does not run across a tag.
        QTest::newRow("split by tag") << "ab<b>c</b>" << "abc" << "ab<b>c</b>";
        // A "<" that opens no tag is text.
        QTest::newRow("loose less-than") << "1 < 2" << "< 2" << "1 " + mark("< 2");
        // The tag is never closed, so what follows its "<" is copied unchanged, while the text in
        // front is still marked.
        QTest::newRow("unclosed tag") << "red <b" << "red" << mark("red") + " <b";
    }

    void highlight()
    {
        QFETCH(QString, html);
        QFETCH(QString, search);
        QFETCH(QString, expected);
        QCOMPARE(CDataFile::addSelectBackground(html, search, QStringLiteral("#F6CA29")), expected);
    }

    // An empty search would be found at every position, so the page has to come back as it was,
    // whether the search is a null or an empty string.
    void emptySearchReturnsHtmlUnchanged()
    {
        const QString html = QStringLiteral("<p>Anna</p> text");
        QCOMPARE(CDataFile::addSelectBackground(html, QString(), QStringLiteral("#F6CA29")), html);
        QCOMPARE(CDataFile::addSelectBackground(html, QStringLiteral(""), QStringLiteral("#F6CA29")), html);
        QCOMPARE(CDataFile::addSelectBackground(QString(), QStringLiteral("x"), QStringLiteral("#F6CA29")), QString());
    }

    void filterHighlightUsesTheQuickSearch()
    {
        CDataFile df(nullptr, nullptr);
        setUp(df);
        const QString html = QStringLiteral("<p>Dune</p>");
        const QString colour = QStringLiteral("#F6CA29");
        QCOMPARE(CDataFile::addFilterSelectBackground(nullptr, html, colour), html);
        QCOMPARE(CDataFile::addFilterSelectBackground(&df, html, colour), html); // no filter
        df.local.activeFilter = 1;
        QCOMPARE(CDataFile::addFilterSelectBackground(&df, html, colour), html); // no conditions
        // Only the first condition supplies the text to mark. "du" would match the start of "Dune"
        // without regard to case, yet the expected page marks "un" alone.
        df.local.search.conditions = {cond(Title, 3, QStringLiteral("un")), cond(Cat, 3, QStringLiteral("du"))};
        QCOMPARE(CDataFile::addFilterSelectBackground(&df, html, colour), "<p>D" + mark("un") + "e</p>");
        df.local.search.conditions = {cond(Title, 3, QString())};
        QCOMPARE(CDataFile::addFilterSelectBackground(&df, html, colour), html); // empty search
        df.local.search.conditions = {cond(Title, 3, QStringLiteral("un"))};
        // Choice 2 points at a saved filter, so nothing is marked even though the quick search
        // still holds "un".
        df.local.activeFilter = 2;
        QCOMPARE(CDataFile::addFilterSelectBackground(&df, html, colour), html);
    }
};

PK_TEST_MAIN(TestFilters)
#include "tst_filters.moc"
