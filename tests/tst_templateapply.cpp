// Applying an edited template to a collection: value conversions between
// every pair of types (against a plain-Python table), fields kept, added and
// removed in every item and the default-values item, references by position
// that follow the fields, and "Ok" of the designer.
#include "testenv.h"

#include <QAction>
#include <QProcess>
#include <QPushButton>

#include <cmath>
#include <limits>

#include "collection/templateapplier.h"
#include "designer/tmpleditor.h"
#include "designer/tmpleditorwin.h"
#include "dialogs/infodlgwin.h"
#include "collectionfiles.h"
#include "entryformfixture.h"
#include "itemcommandsfixture.h"
#include "testbuilders.h"

namespace {
typedef CTemplateApplier A;

// The sample value of a type without a text or number form, or the value
// the table's source text stands for.
CFieldValue sourceValue(int type, const QString &source)
{
    // Types without a text or number form ignore source and get a fixed value that is not the
    // default. A conversion that wrongly passed the value on would then not look like a reset.
    switch (type) {
    case CDataFile::DT_NUMBER:
        return CFieldValue(source.toDouble());
    case CDataFile::DT_INTEGER:
    case CDataFile::DT_DATE:
    case CDataFile::DT_TIME:
        // Dates and times come from the table as their packed integers, not as readable text.
        return CFieldValue(source.toInt());
    case CDataFile::DT_STRING:
    case CDataFile::DT_TEXT:
    case CDataFile::DT_CATEGORY:
    case CDataFile::DT_FIXEDCATEGORY:
        return CFieldValue(source);
    case CDataFile::DT_FORMULA: {
        SDTFormula formula;
        formula.number = source.toDouble();
        // A conversion has to use the number of a formula. This text would show up in a result
        // that was taken from the wrong member.
        formula.textResult = QStringLiteral("not used");
        return CFieldValue(formula);
    }
    case CDataFile::DT_LOCATION: {
        // The table writes a location as two numbers with one blank between them; both must be
        // there, since both parts are read.
        const QStringList parts = source.split(QLatin1Char(' '));
        return location(parts.at(0).toDouble(), parts.at(1).toDouble());
    }
    case CDataFile::DT_TAGS:
        return tags({1, 2});
    case CDataFile::DT_RATING:
        return CFieldValue(4);
    case CDataFile::DT_AUTHORS:
        return names({QStringLiteral("Ann Lee")});
    case CDataFile::DT_IMAGELIST: {
        SDTImageList list;
        list.images.append(idNameImg());
        return CFieldValue(list);
    }
    case CDataFile::DT_ICON: {
        SDTIcon icon;
        icon.pictureId = 5;
        return CFieldValue(icon);
    }
    case CDataFile::DT_RESERVED:
        return CFieldValue(7);
    default:
        return CFieldValue();
    }
}

// Whether value is what a new field of type holds.
bool isDefault(const CFieldValue &value, int type)
{
    const CFieldValue fresh = CDataFile::newField(type);
    // The kinds are compared first, because the accessors below are followed without a null check
    // and fit only a value of that kind.
    if (value.kind() != fresh.kind())
        return false;
    switch (value.kind()) {
    case CFieldValue::Null:
        return true;
    case CFieldValue::Number:
        return *value.number() == *fresh.number();
    case CFieldValue::Integer:
        return *value.integer() == *fresh.integer();
    case CFieldValue::Text:
        return *value.text() == *fresh.text();
    case CFieldValue::ImageList:
        return value.imageList()->images.isEmpty();
    case CFieldValue::CategorySet:
        return value.categorySet()->indexes.isEmpty();
    case CFieldValue::StringList:
        return value.stringList()->names.isEmpty();
    case CFieldValue::Icon:
        return value.icon()->pictureId == 0;
    case CFieldValue::Formula:
        // Only the formula and its number are looked at; a differing text result would not be
        // noticed here.
        return value.formula()->formula.isEmpty() && value.formula()->number == 0.0;
    case CFieldValue::Location:
        return value.location()->latitude == 0.0 && value.location()->longitude == 0.0;
    }
    return false;
}

// NaN is unequal to itself, so two of them are matched explicitly. All else is compared exactly,
// without a tolerance, which means the table must give numbers with enough digits to read back the
// same.
bool sameNumber(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// The definitions of the collection as the designer copies them.
QVector<CDataFile::sdtype> copyOf(const CDataFile *data)
{
    // The vector is shared until one side is written to, so a test can edit its copy without
    // touching the collection.
    return data->doc.fields;
}

// Gives -1 for an ID that is not in the list. Used wherever a removal may have shifted the
// positions.
int positionOf(const QVector<CDataFile::sdtype> &fields, const QString &id)
{
    return CDataFile::indexByFieldID(&fields, id);
}

// The IDs in field order, so that one comparison checks which fields there are and where they
// stand.
QStringList idsOf(const CDataFile *data)
{
    QStringList ids;
    for (const CDataFile::sdtype &field : data->doc.fields)
        ids << field.fieldId;
    return ids;
}

// Builds one filter condition. field is a position in the collection's field list, the very thing
// that has to be adjusted when fields come and go.
CDataFile::sFormulaElement condition(int field, int op, const QString &value, int join = 0)
{
    CDataFile::sFormulaElement cond;
    cond.field = field;
    cond.op = op;
    cond.value = value;
    cond.join = join;
    return cond;
}
}

// Each test builds its own collection and calls the applier on it, or reaches it through the
// designer's "Ok". The first tests look at single values, the middle ones at whole collections
// after apply(), and the last two at the windows around it.
class TestTemplateApply : public QObject
{
    Q_OBJECT

private slots:
    // Runs after failed tests too, so an answer that was not used up cannot reply to a question in
    // the next test.
    void cleanup() { CInfoDlgWin::clearScript(); }

    // Every (old type, new type) pair of the tables against the independent
    // table of fixtures/template_conversions.py.
    void conversionTable()
    {
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral(PK_TESTS_SOURCE_DIR) + "/fixtures/template_conversions.py"});
        // Waiting also fails if the interpreter could not be started, so this one check covers a
        // missing python3.
        QVERIFY2(python.waitForFinished(pkWorkCeilingMs()), "python3 is needed");
        QCOMPARE(python.exitCode(), 0);
        const QStringList lines =
            QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // A floor for the number of lines, so that a script that stopped early does not pass with
        // a handful of conversions.
        QVERIFY(lines.size() > 800);
        QSet<QPair<int, int>> pairs;
        QStringList failures;
        for (const QString &line : lines) {
            // Empty lines were dropped above, but empty columns are kept: an expected empty text
            // is still the fourth column.
            const QStringList cols = line.split('\t');
            QCOMPARE(cols.size(), 4);
            const int from = cols.at(0).toInt();
            const int to = cols.at(2).toInt();
            const QString expected = cols.at(3);
            pairs.insert(qMakePair(from, to));
            const CFieldValue source = sourceValue(from, cols.at(1));
            const CFieldValue result = A::convert(source, from, to);
            // Mismatches are gathered and reported together at the end, so one run shows every
            // failing line instead of the first alone.
            bool ok = false;
            switch (to) {
            case CDataFile::DT_NUMBER:
                // The accessor gives null if the result is of another kind. Testing it first turns
                // a wrong kind into a listed failure instead of a crash.
                ok = result.number() && sameNumber(*result.number(), expected.toDouble());
                break;
            case CDataFile::DT_INTEGER:
            case CDataFile::DT_DATE:
            case CDataFile::DT_TIME:
                ok = result.integer() && *result.integer() == expected.toInt();
                break;
            case CDataFile::DT_STRING:
            case CDataFile::DT_TEXT:
            case CDataFile::DT_CATEGORY:
            case CDataFile::DT_FIXEDCATEGORY:
                ok = result.text() && *result.text() == expected;
                break;
            case CDataFile::DT_LOCATION:
                // "-" in the table stands for the default of the new type. For a location it is
                // the outcome when the source cannot be read as two numbers.
                if (expected == QLatin1String("-")) {
                    ok = isDefault(result, to);
                } else {
                    const QStringList parts = expected.split(' ');
                    ok = result.location()
                         && sameNumber(result.location()->latitude, parts.at(0).toDouble())
                         && sameNumber(result.location()->longitude, parts.at(1).toDouble());
                }
                break;
            default:
                // The remaining types cannot be reached from another type, so the table has to say
                // "-" and the value must be a fresh default.
                ok = expected == QLatin1String("-") && isDefault(result, to);
                break;
            }
            if (!ok)
                failures << line;
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        // Every pair of different types is in the table.
        QCOMPARE(pairs.size(), 17 * 16);
    }

    // The cases users meet, round trips included.
    void namedCases()
    {
        // Goes through text and on to another type, which shows what survives when a user changes
        // a field to text and later back.
        auto viaText = [](const CFieldValue &v, int from, int to) {
            return A::convert(A::convert(v, from, CDataFile::DT_STRING), CDataFile::DT_STRING, to);
        };
        // The types are written as numbers here: 0 goes with a double, 1 with an integer, 2 with a
        // date, 3 with text, 14 with a formula, 15 with a location and 16 with a time. Halves
        // round upwards: 12.5 gives 13, while -2.5 gives -2 and not -3.
        QCOMPARE(*A::convert(CFieldValue(QStringLiteral("12.5")), 3, 1).integer(), 13);
        QCOMPARE(*A::convert(CFieldValue(QStringLiteral("-2.5")), 3, 1).integer(), -2);
        QCOMPARE(*A::convert(CFieldValue(QStringLiteral("no number")), 3, 1).integer(), 0);
        QCOMPARE(*A::convert(CFieldValue(QStringLiteral("12.5")), 3, 0).number(), 12.5);
        // Text keeps six significant digits, so large numbers lose precision: reading this text
        // back would give 1234570.
        QCOMPARE(*A::convert(CFieldValue(1234567.0), 0, 3).text(), QStringLiteral("1.23457e+06"));
        QCOMPARE(*A::convert(CFieldValue(42), 1, 0).number(), 42.0);

        const CFieldValue date(packDate(2003, 2, 1));
        QCOMPARE(*A::convert(date, 2, 3).text(), QStringLiteral("01.02.2003"));
        // A date is packed as year * 65536 + month * 256 + day, here 131269121, and comes back
        // from its text unchanged.
        QCOMPARE(*viaText(date, 2, 2).integer(), 2003 * 65536 + 2 * 256 + 1);
        // A date with month 0 is not a real day and gives an empty text, just like -1, the value
        // for no date.
        QCOMPARE(*A::convert(CFieldValue(packDate(2003, 0, 1)), 2, 3).text(), QString());
        QCOMPARE(*A::convert(CFieldValue(-1), 2, 3).text(), QString());

        const CFieldValue time((13 << 16) | (45 << 8) | 30);
        QCOMPARE(*A::convert(time, 16, 3).text(), QStringLiteral("13:45"));
        // The packed time holds 13:45:30, but its text has no seconds, so the way back ends at
        // 13:45:00.
        QCOMPARE(*viaText(time, 16, 16).integer(), (13 << 16) | (45 << 8));

        const CFieldValue place = location(48.1, 11.5);
        QCOMPARE(*A::convert(place, 15, 3).text(), QStringLiteral("48.1 11.5"));
        const CFieldValue back = viaText(place, 15, 15);
        QCOMPARE(back.location()->latitude, 48.1);
        QCOMPARE(back.location()->longitude, 11.5);
        // One number alone is no location, so the result stays at the default instead of taking
        // 48.1 as latitude. Two blanks between the numbers, as in the next case, do no harm.
        const CFieldValue one = A::convert(CFieldValue(QStringLiteral("48.1")), 3, 15);
        QCOMPARE(one.location()->latitude, 0.0);
        const CFieldValue two = A::convert(CFieldValue(QStringLiteral("48.1  11.5")), 3, 15);
        QCOMPARE(two.location()->longitude, 11.5);

        SDTFormula formula;
        formula.number = 2.75;
        QCOMPARE(*A::convert(CFieldValue(formula), 14, 0).number(), 2.75);
        // These types have neither a text nor a number form. Whatever they hold, the result is 0
        // or an empty text.
        for (int type : {6, 9, 10, 11, 13}) {
            QCOMPARE(*A::convert(sourceValue(type, QString()), type, 0).number(), 0.0);
            QCOMPARE(*A::convert(sourceValue(type, QString()), type, 1).integer(), 0);
            QCOMPARE(*A::convert(sourceValue(type, QString()), type, 3).text(), QString());
        }

        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // Casting a double that does not fit into an int is undefined in C++, so roundToInt() has
        // to catch these first: NaN becomes 0 and the rest stops at the nearest limit.
        QCOMPARE(A::roundToInt(nan), 0);
        QCOMPARE(A::roundToInt(inf), std::numeric_limits<int>::max());
        QCOMPARE(A::roundToInt(-inf), std::numeric_limits<int>::min());
        QCOMPARE(A::roundToInt(1e20), std::numeric_limits<int>::max());
        QCOMPARE(A::roundToInt(-1e20), std::numeric_limits<int>::min());
        // Failed date and time readings: no date, and midnight.
        QCOMPARE(*A::convert(CFieldValue(QStringLiteral("soon")), 3, 2).integer(), -1);
        QCOMPARE(*A::convert(CFieldValue(QStringLiteral("late")), 3, 16).integer(), 0);
        // A plain number is not taken for a packed date; the result is no date.
        QCOMPARE(*A::convert(CFieldValue(5.0), 0, 2).integer(), -1);
    }

    // Kept fields take the edited properties; an unchanged type keeps every
    // value; Tags to Tags keeps the collection's list; a changed type converts
    // the items and resets the default-values item.
    void keptFields()
    {
        CEntryFormFixture f;
        f.buildAllTypes();
        CDataFile *data = f.data;
        // The pointer is used again after apply(), so the items must be changed in place and not
        // replaced by new ones.
        CDataFile::slinedata *item = f.addItem();
        *item->values[E::FNumber].number() = 12.5;
        *item->values[E::FTags].categorySet() = *tags({0, 2}).categorySet();
        *item->values[E::FNotes].text() = QStringLiteral("1e3");
        *item->values[E::FDate].integer() = packDate(2003, 2, 1);
        *data->doc.defaultLine->values[E::FDate].integer() = packDate(1999, 1, 1);
        const QVector<QString> tagList = data->doc.fields.at(E::FTags).values;
        const QString longName = QStringLiteral("kept long name");
        // Long name and list width belong to the collection, not to the template. They differ from
        // the edited copy below so that the test can tell whose value won.
        data->doc.fields[E::FNumber].longName = longName;
        data->doc.fields[E::FNumber].listWidth = 77;

        QVector<CDataFile::sdtype> edited = copyOf(data);
        edited[E::FNumber].title = QStringLiteral("Price");
        edited[E::FNumber].page = 2;
        edited[E::FNumber].cellPos[1] = 0x0503;
        edited[E::FNumber].flags = 1;
        edited[E::FNumber].props[QStringLiteral("Title/Color")] = QStringLiteral("#ff0000");
        edited[E::FNumber].longName = QStringLiteral("not taken");
        edited[E::FNumber].listWidth = 5;
        // The items hold tags as positions {0, 2}. With this list of one entry, position 2 would
        // name nothing, which is why the collection's own list has to stay when Tags remain Tags.
        edited[E::FTags].values = {QStringLiteral("edited")};
        edited[E::FNotes].type = CDataFile::DT_NUMBER;
        edited[E::FDate].type = CDataFile::DT_STRING;
        CDataFile::sentryform page;
        page.title = QStringLiteral("Only page");
        // The single page given here replaces the collection's pages altogether.
        A::apply(data, edited, {page});

        const CDataFile::sdtype &number = data->doc.fields.at(E::FNumber);
        QCOMPARE(number.title, QStringLiteral("Price"));
        QCOMPARE(number.page, 2);
        QCOMPARE(number.cellPos[1], 0x0503);
        QCOMPARE(number.flags, 1);
        QCOMPARE(number.props.value(QStringLiteral("Title/Color")), QStringLiteral("#ff0000"));
        QCOMPARE(number.longName, longName);
        QCOMPARE(number.listWidth, 77);
        QCOMPARE(*item->values.at(E::FNumber).number(), 12.5);
        QCOMPARE(data->doc.fields.at(E::FTags).values, tagList);
        QCOMPARE(item->values.at(E::FTags).categorySet()->indexes, QList<int>({0, 2}));
        QCOMPARE(data->doc.fields.at(E::FNotes).type, int(CDataFile::DT_NUMBER));
        // "1e3" is read as a number with an exponent.
        QCOMPARE(*item->values.at(E::FNotes).number(), 1000.0);
        QCOMPARE(*item->values.at(E::FDate).text(), QStringLiteral("01.02.2003"));
        // The default-values item starts from the new type's default.
        QCOMPARE(*data->doc.defaultLine->values.at(E::FDate).text(), QString(""));
        QCOMPARE(data->doc.pages.size(), 1);
        QCOMPARE(data->doc.pages.first().title, QStringLiteral("Only page"));

        // Any other type pair takes the designer's list.
        QVector<CDataFile::sdtype> toString = copyOf(data);
        // Once the type changes, no item holds positions in the list any more, so nothing ties the
        // field to its old values and the edited list is taken.
        toString[E::FTags].type = CDataFile::DT_STRING;
        toString[E::FTags].values = {QStringLiteral("edited")};
        A::apply(data, toString, data->doc.pages);
        QCOMPARE(data->doc.fields.at(E::FTags).values, QVector<QString>({"edited"}));
        QCOMPARE(*item->values.at(E::FTags).text(), QString());
    }

    // New fields reach every item and the default-values item after the kept
    // ones; removed fields go with their values; an empty field list takes
    // the whole copy.
    void addAndRemove()
    {
        CEntryFormFixture f;
        f.buildAllTypes();
        CDataFile *data = f.data;
        for (int i = 0; i < 3; ++i)
            *f.addItem()->values[E::FTitle].text() = QStringLiteral("item %1").arg(i);
        const QStringList before = idsOf(data);

        QVector<CDataFile::sdtype> edited = copyOf(data);
        // Removing this field may shift the ones behind it in the copy, so the position of the
        // tags field is looked up by ID afterwards instead of using E::FTags.
        edited.remove(E::FNotes);
        edited.remove(positionOf(edited, data->doc.fields.at(E::FTags).fieldId));
        // Put first on purpose. The kept fields stay in the collection's order and new ones are
        // added behind them, so "stars" still ends up next to last, before "where".
        edited.prepend(makeField(CDataFile::DT_RATING, QStringLiteral("stars")));
        edited.append(makeField(CDataFile::DT_LOCATION, QStringLiteral("where")));
        A::apply(data, edited, data->doc.pages);

        QStringList expected = before;
        expected.removeAll(before.at(E::FNotes));
        expected.removeAll(before.at(E::FTags));
        expected << QStringLiteral("stars") << QStringLiteral("where");
        QCOMPARE(idsOf(data), expected);
        // The default line is put with the items, since it must always have the same number and
        // order of values as they have.
        QVector<CDataFile::slinedata *> lines = data->doc.items;
        lines.append(data->doc.defaultLine);
        for (const CDataFile::slinedata *line : lines) {
            QCOMPARE(line->values.size(), expected.size());
            QVERIFY(isDefault(line->values.at(expected.size() - 2), CDataFile::DT_RATING));
            QVERIFY(isDefault(line->values.at(expected.size() - 1), CDataFile::DT_LOCATION));
            // Fields after a removed one moved up with their values.
            QVERIFY(line->values.at(positionOf(data->doc.fields, before.at(E::FRating))).integer());
        }
        QCOMPARE(*data->doc.items.at(2)->values.at(E::FTitle).text(), QStringLiteral("item 2"));

        CDataFile empty(nullptr, nullptr, false);
        // Items without a single value, in a collection without fields. Applying a template must
        // give each of them a full set of defaults.
        empty.doc.items.append(new CDataFile::slinedata);
        empty.doc.items.append(new CDataFile::slinedata);
        A::apply(&empty, edited, {});
        QCOMPARE(empty.doc.fields.size(), edited.size());
        QCOMPARE(empty.doc.items.at(1)->values.size(), edited.size());
        QCOMPARE(empty.doc.defaultLine->values.size(), edited.size());
        // With no kept fields to go first, the order of the edited list is taken as it is and
        // "stars" comes first.
        QVERIFY(isDefault(empty.doc.items.at(0)->values.first(), CDataFile::DT_RATING));
    }

    // Saved filters, the quick search and the stored view state follow the
    // fields: a filter on the field after a removed one admits the same
    // items; conditions on removed fields go.
    void positionReferences()
    {
        CEntryFormFixture f;
        f.buildAllTypes();
        CDataFile *data = f.data;
        // Items 0 to 5: the category alternates between "even" and "odd" and the integer equals
        // the index, so the filter result can be worked out by hand.
        for (int i = 0; i < 6; ++i) {
            CDataFile::slinedata *item = f.addItem();
            *item->values[E::FNotes].text() = QStringLiteral("note %1").arg(i);
            *item->values[E::FCategory].text() = i % 2 ? QStringLiteral("odd") : QStringLiteral("even");
            *item->values[E::FInteger].integer() = i;
        }
        const int removed = E::FDate; // the fields after it move up by one
        CDataFile::sFilter filter;
        filter.name = QStringLiteral("odd, or big");
        filter.conditions << condition(E::FCategory, CDataFile::FOP_EQUAL, QStringLiteral("odd"));
        // A group is a condition with conditions inside it. The removed field is used inside the
        // group, at the top level and as the sole condition of a second filter, so each depth is
        // covered.
        CDataFile::sFormulaElement group;
        group.join = 1;
        group.subConditions << condition(E::FInteger, CDataFile::FOP_GREATER, QStringLiteral("3"))
                            << condition(removed, CDataFile::FOP_CONTAINS, QStringLiteral("x"), 3);
        filter.conditions << group;
        filter.conditions << condition(removed, CDataFile::FOP_EQUAL, QStringLiteral("x"), 3);
        CDataFile::sFilter onRemovedOnly;
        onRemovedOnly.conditions << condition(removed, CDataFile::FOP_EQUAL, QStringLiteral("x"));
        data->doc.filters << filter << onRemovedOnly;
        // What the filter admits without the conditions on the removed field.
        CDataFile::sFilter reference = filter;
        // This copy gets by hand what apply() should do by itself, minus the moved positions. Its
        // result on the old fields is what the moved filter has to repeat.
        reference.conditions.remove(2);
        reference.conditions[1].subConditions.remove(1);
        QList<bool> admitted;
        for (const CDataFile::slinedata *item : data->doc.items)
            admitted << data->checkFilter(item, &reference);
        // Items 1, 3 and 5 are "odd", items 4 and 5 are greater than 3, and one of the two is
        // enough; only 0 and 2 fall out.
        QCOMPARE(admitted, QList<bool>({false, true, false, true, true, true}));

        data->local.search.conditions << condition(E::FNotes, CDataFile::FOP_CONTAINS, QStringLiteral("note"));
        const int fields = data->doc.fields.size();
        QStringList state;
        // One part for each field, all off except the tags field, so a part that lands at the
        // wrong position is easy to see.
        for (int i = 0; i < fields; ++i)
            state << (i == E::FTags ? QStringLiteral("true[|]a[,]b") : QStringLiteral("false[|]"));
        data->doc.properties[QStringLiteral("filterEnaAndVal")] = state.join('#');
        // The searched field is stored as a position too, only as text.
        data->doc.properties[QStringLiteral("fastSearchParam.fieldid")] = QString::number(E::FNotes);

        QVector<CDataFile::sdtype> edited = copyOf(data);
        edited.remove(removed);
        edited.append(makeField(CDataFile::DT_STRING, QStringLiteral("added")));
        A::apply(data, edited, data->doc.pages);

        CDataFile::sFilter &moved = data->doc.filters[0];
        QCOMPARE(moved.conditions.size(), 2);
        // The category field stands behind the removed date and moves up by one. The integer field
        // stands before it and keeps its position.
        QCOMPARE(moved.conditions.at(0).field, E::FCategory - 1);
        QCOMPARE(moved.conditions.at(1).subConditions.size(), 1);
        QCOMPARE(moved.conditions.at(1).subConditions.at(0).field, E::FInteger);
        QList<bool> after;
        for (const CDataFile::slinedata *item : data->doc.items)
            after << data->checkFilter(item, &moved);
        QCOMPARE(after, admitted);
        // A filter that loses all its conditions stays in the list as an empty one, so the filters
        // after it would keep their places.
        QVERIFY(data->doc.filters.at(1).conditions.isEmpty());
        QCOMPARE(data->doc.filters.at(1).name, QString());
        QCOMPARE(data->local.search.conditions.first().field, E::FNotes - 1);

        const QStringList parts = data->doc.properties.value("filterEnaAndVal").split('#');
        // One field went and one came, so the number of parts is the same as before. The new
        // field's part is last and off.
        QCOMPARE(parts.size(), fields);
        QCOMPARE(parts.at(E::FTags - 1), QStringLiteral("true[|]a[,]b"));
        QCOMPARE(parts.last(), QStringLiteral("false[|]"));
        QCOMPARE(data->doc.properties.value("fastSearchParam.fieldid"), QString::number(E::FNotes - 1));

        // A searched field that went falls back to the first; ID lists stay.
        QCOMPARE(A::remapSearchField(QStringLiteral("2"), {0, -1, -1}), QStringLiteral("0"));
        // In the list, the index is the old position and the entry the new one, with -1 for a
        // removed field. A text that is not a number cannot be a position and comes back as it
        // was.
        QCOMPARE(A::remapSearchField(QStringLiteral("a[,]b"), {-1}), QStringLiteral("a[,]b"));
        // Two parts do not fit a list of three old fields. Nothing can be matched up then, so the
        // text is returned unchanged.
        QCOMPARE(A::remapTagFilterState(QStringLiteral("x#y"), {0, -1, 1}, 2), QStringLiteral("x#y"));
    }

    // "Ok" of the designer: asks first (a declined question changes nothing
    // and keeps the window open), then applies, sets 0 and closes.
    void designerOk()
    {
        CEntryFormFixture f;
        f.buildAllTypes();
        f.data->fileName = QStringLiteral("c.qvd");
        f.data->folder = f.dir.path() + QLatin1Char('/');
        *f.addItem()->values[E::FNotes].text() = QStringLiteral("7.5");
        CTmplEditorWin win(f.data, f.settings, nullptr);
        CTmplEditor *d = win.m_content;
        d->init();
        win.show();
        QVERIFY(d->m_okButton->isEnabled());
        // The designer edits its own list of fields; the collection must not see this before "Ok"
        // has been confirmed.
        d->m_fields[E::FNotes].type = CDataFile::DT_INTEGER;

        // Answer 1 declines the question and answer 0 accepts it.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(1)});
        d->m_okButton->click();
        // The result is still -1, and the window stays open with the edit in it, so the same
        // button can be pressed again below.
        QCOMPARE(d->m_result, -1);
        QVERIFY(win.isVisible());
        QCOMPARE(f.data->doc.fields.at(E::FNotes).type, int(CDataFile::DT_TEXT));
        QCOMPARE(askedTexts(), QStringList({"Question: Are You sure?\r\nDo You want to APPLY template changes?"}));

        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        d->m_okButton->click();
        QCOMPARE(d->m_result, 0);
        QVERIFY(!win.isVisible());
        QCOMPARE(f.data->doc.fields.at(E::FNotes).type, int(CDataFile::DT_INTEGER));
        // "7.5" was text and becomes 8, by the same upward rounding of halves as in namedCases().
        QCOMPARE(*f.data->doc.items.first()->values.at(E::FNotes).integer(), 8);
    }

    // Tools > "Edit Template" with a type change and a removal: the file is
    // saved and read back with the converted values.
    void mainWindowAppliesTheTemplate()
    {
        CItemCommandsFixture m;
        m.setUp();
        m.writeAndOpen(3);
        // Set before the action is triggered, because the designer is opened inside that call.
        // Returning false passes on any dialog that is not the designer.
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            CTmplEditorWin *designer = qobject_cast<CTmplEditorWin *>(dialog);
            if (!designer)
                return false;
            CTmplEditor *content = designer->m_content;
            // The type is changed before the other field is removed, while all positions in the
            // designer's list are still the fixture's.
            content->m_fields[CItemCommandsFixture::FPrice].type = CDataFile::DT_STRING;
            content->m_fields.remove(CItemCommandsFixture::FNotes);
            content->OnOk();
            return true;
        });
        // Two answers are lined up, one more than the designer needed on its own in designerOk().
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0)});
        m.c()->m_actEditTemplate->trigger();
        // The handler refers to local variables of this test, so it is taken out before they go.
        CUiSeam::setDialogHandler(nullptr);
        // The change has already been written to the file, so nothing is left to save.
        QVERIFY(!m.c()->m_localRes->modified);
        // A second, separate collection reads the file, so the checks below look at what was
        // stored and not at what the window holds in memory.
        CDataFile reread(nullptr, nullptr, false);
        QVERIFY(loadCollection(reread, m.file()));
        QCOMPARE(reread.indexByFieldID(QStringLiteral("notes")), -1);
        QCOMPARE(reread.doc.fields.size(), int(CItemCommandsFixture::FFieldCount) - 1);
        QCOMPARE(reread.doc.fields.at(CItemCommandsFixture::FPrice).type, int(CDataFile::DT_STRING));
        // The price of the second item, once a number, is stored as text now.
        QCOMPARE(*reread.doc.items.at(1)->values.at(CItemCommandsFixture::FPrice).text(),
                 QStringLiteral("2.5"));
        QCOMPARE(m.data()->doc.fields.size(), reread.doc.fields.size());
        m.tearDown();
    }

private:
    // Short for the fixture whose field positions the tests use. Member function bodies are
    // compiled after the whole class, so it may stand at the end.
    typedef CEntryFormFixture E;
};

PK_TEST_MAIN(TestTemplateApply)
#include "tst_templateapply.moc"
