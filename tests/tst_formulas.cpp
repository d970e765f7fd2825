// Formula evaluation: Formula fields, formula texts, the field calculator, the
// watchdog and numbers read out of free text. Arithmetic is checked against an
// independent ECMAScript engine (node) when one is installed.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

#include "collection/datafile.h"
#include "hangguard.h"
#include "testenv.h"
#include "testbuilders.h"

namespace {

// Builds a Formula field's value. The number stands for an earlier result, so a test can tell
// whether an evaluation replaced it or left it alone.
CFieldValue formulaValue(const QString &text, double number = 0)
{
    SDTFormula f;
    f.formula = text;
    f.number = number;
    return CFieldValue(f);
}

// These positions index both doc.fields and the values of an item. The enum, the field list in the
// constructor and the value list in add() must stay in the same order, or a test reads a different
// field from the one it names.
enum Field { Price, Quantity, Title, Rating, Date, Time, Tags, Calc, CalcText, Cat, Fixed, FieldCount };

// A collection whose items carry a price, a quantity, a title and so on, plus
// a Formula field and a Formula field shown as text.
class Collection
{
public:
    CDataFile df{nullptr, nullptr};

    Collection()
    {
        // The two formula fields differ in their id and in the third argument, 2, which goes with
        // calctext. Results of calc are read through number(), those of calctext mainly through
        // text().
        df.doc.fields = {makeField(0, "price"),   makeField(1, "quantity"), makeField(3, "title"),
                         makeField(10, "rating"), makeField(2, "date"),     makeField(16, "time"),
                         makeField(9, "tags"),    makeField(14, "calc"),    makeField(14, "calctext", 2),
                         makeField(7, "cat"),     makeField(8, "fixed")};
        // Gives the tags field one defined value, while add() leaves the item's own set of tags
        // empty.
        df.doc.fields[Tags].values = {QStringLiteral("a")};
    }

    // Appends an item and returns it so that a test can alter its values afterwards. The title
    // fills three slots (title, cat and fixed), which lets one text be tried through three kinds
    // of field.
    CDataFile::slinedata *add(double price, int quantity, const QString &title = QStringLiteral("12.5"),
                              const QString &formula = QString(), const QString &textFormula = QString())
    {
        auto *item = new CDataFile::slinedata;
        // The date is packed as year, month and day in the upper 16 bits and the two bytes below,
        // so (2012 << 16) | (3 << 8) | 5 is 5 March 2012. The formula fields start with the
        // numbers -1 and 42, which later tests look for to prove that a result was not touched.
        item->values = {CFieldValue(price),
                        CFieldValue(quantity),
                        CFieldValue(title),
                        CFieldValue(3),
                        CFieldValue((2012 << 16) | (3 << 8) | 5),
                        CFieldValue((9 << 16) | (5 << 8)),
                        CFieldValue(SDTCategorySet()),
                        formulaValue(formula, -1),
                        formulaValue(textFormula, 42),
                        CFieldValue(title),
                        CFieldValue(title)};
        df.doc.items.append(item);
        return item;
    }

    // Reads the stored result and evaluates nothing, so calcFormula must have run first. The field
    // has to be Calc or CalcText, because the pointer from formula() is dereferenced without a
    // check.
    double number(int item, int field = Calc) const
    {
        return df.doc.items.at(item)->values.at(field).formula()->number;
    }
    QString text(int item) const { return df.doc.items.at(item)->values.at(CalcText).formula()->textResult; }
};

// Looks along the search path first and then at one fixed location. An empty result means that
// node was not found, and the caller then skips its test.
QString nodePath()
{
    QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty() && QFile::exists(QStringLiteral("/usr/bin/node")))
        node = QStringLiteral("/usr/bin/node");
    return node;
}

// Compares results where plain equality is too strict. Two NaNs count as equal although NaN == NaN
// is false, and finite numbers may differ by a relative 1e-12, for instance by 1e-11 around 10.
bool sameNumber(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // Infinities need their own branch. In the tolerance test below, infinity against 5 would give
    // a difference and a tolerance that are both infinite, and the two would pass as equal.
    if (std::isinf(a) || std::isinf(b))
        return a == b;
    // The direct comparison settles two zeros, where the tolerance is 0 as well. It also treats 0
    // and -0 as the same, so the sign of a zero is not tested.
    return a == b || std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

} // namespace

// Qt Test runs the private slots. One ending in _data supplies the rows for the slot of the same
// name, which is then called once per row. The test slots build their own Collection, so no items
// or engine state pass from one to another.
class TestFormulas : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, also after a failed one. The
    // default locale is global to the process, so without the reset a German or French default
    // would change how later tests read numbers.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Arithmetic agrees with node on the same expressions and variables.
    void arithmeticAgreesWithNode()
    {
        const QString node = nodePath();
        if (node.isEmpty())
            QSKIP("node is not installed");

        // Results are matched to expressions by position alone, so the node script has to print
        // one line per entry in this order. Some entries fail on purpose, such as "1 +" and "throw
        // 5", and are expected to come out as NaN on both sides.
        const QStringList exprs = {
            "1+2", "7/2", "-7/2", "2*3+4", "(1+2)*3", "10%3", "-10%3", "5.5%2", "2-3-4", "2/3*3",
            "0.1+0.2", "1e308*10", "-1e308*10", "1/0", "-1/0", "0/0", "0*-1", "Math.pow(2,10)",
            "Math.pow(2,0.5)", "Math.sqrt(2)", "Math.floor(-2.5)", "Math.ceil(-2.5)", "Math.round(2.5)",
            "Math.round(-2.5)", "Math.abs(-3.25)", "Math.max(1,5,3)", "Math.min()", "Math.max()",
            "Math.atan2(1,1)*4", "Math.exp(1)", "Math.log(10)", "Math.sin(Math.PI/6)", "Number.MAX_VALUE",
            "Number.MIN_VALUE", "parseInt('42px')", "parseInt('0x1f')", "parseFloat('3.14abc')",
            "'5'*'4'", "'5'+4", "'abc'*2", "true+true", "null+1", "undefined+1", "[1,2,3].length",
            "'abc'.length", "~~7.9", "7>>1", "-7>>>28", "1<<31", "5&3", "5|3", "5^3", "(0.1*3).toFixed(2)",
            "Number('1e3')", "Number(' 12 ')", "Number('')", "1 > 2 ? 10 : 20", "var a = 3; a * a",
            "(function(n){ return n < 2 ? n : arguments.callee(n-1) + arguments.callee(n-2); })(15)",
            "f_price * f_quantity", "f_price / f_quantity", "f_quantity % 3", "f_price - f_quantity * 2",
            "item_id + 1", "item_id * f_price + f_quantity", "Math.round(f_price * 100) / 100",
            "f_price > 2 ? f_price : 0", "no_such_variable + 1", "throw 5", "1 +", "'12.5' - 0.5",
            "123456789 * 987654321", "0.000001234 * 1e-300", "Math.pow(10, 21)", "-0",
        };
        const double price = 2.5;
        const int quantity = 4;
        // item_id is the zero-based position of the item, so it is 2 here and "item_id + 1" gives
        // 3. The same value goes to node among the variables.
        const int itemPos = 2;

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QJsonObject vars{{"f_price", price}, {"f_quantity", quantity}, {"item_id", itemPos}};
        QJsonObject input{{"vars", vars}, {"exprs", QJsonArray::fromStringList(exprs)}};
        QFile in(dir.filePath(QStringLiteral("exprs.json")));
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.write(QJsonDocument(input).toJson());
        // Closing flushes the buffered JSON to disk. Node opens the file by name as a separate
        // process and could otherwise read an incomplete one.
        in.close();

        QProcess proc;
        proc.start(node, {QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/tst_formulas-node.js"), in.fileName()});
        QVERIFY(proc.waitForFinished(pkWorkCeilingMs()));
        QCOMPARE(proc.exitCode(), 0);
        // Skipping empty parts drops the piece after the last newline. An empty line in the middle
        // would be dropped too, but then the count below no longer matches and the test stops
        // before results are paired with the wrong expressions.
        const QStringList lines = QString::fromUtf8(proc.readAllStandardOutput()).split(QLatin1Char('\n'),
                                                                                         Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), exprs.size());

        // Three equal items make position 2 valid while leaving the variables the same as those
        // given to node.
        Collection c;
        for (int i = 0; i < 3; ++i)
            c.add(price, quantity);
        for (int i = 0; i < exprs.size(); ++i) {
            const QString &e = exprs.at(i);
            bool ok = false;
            const QString &line = lines.at(i);
            const double expected = line == QLatin1String("NaN")         ? qQNaN()
                                    : line == QLatin1String("Infinity")  ? qInf()
                                    : line == QLatin1String("-Infinity") ? -qInf()
                                                                         : line.toDouble(&ok);
            // Lets those spelled-out values through by their letters. An unreadable line without
            // them is reported here instead of being compared as 0.
            QVERIFY2(ok || line.contains(QLatin1String("N")) || line.contains(QLatin1String("Inf")), qPrintable(line));

            // As a formula text (statistics)...
            bool error = false;
            // The fourth argument is the value offered as db_total, and error is set by the call.
            const double got = c.df.calcFormula(c.df.doc.items.at(itemPos), e, 3, error, itemPos);
            QVERIFY2(sameNumber(got, expected),
                     qPrintable(QStringLiteral("%1: ours %2, node %3").arg(e).arg(got, 0, 'g', 17).arg(line)));
            // Ties the flag to NaN alone: 1/0 gives infinity and is not an error, while 0/0 is.
            QCOMPARE(error, std::isnan(expected));

            // ... and as the formula of a Formula field.
            c.df.doc.items.at(itemPos)->values[Calc].formula()->formula = e;
            // With a field index between item and position, calcFormula evaluates that one field.
            // The form without it, used in the tests below, evaluates the item's formula fields
            // together.
            c.df.calcFormula(c.df.doc.items.at(itemPos), Calc, itemPos);
            QVERIFY2(sameNumber(c.number(itemPos), expected),
                     qPrintable(QStringLiteral("field %1: ours %2, node %3").arg(e).arg(c.number(itemPos)).arg(line)));
        }
    }

    void formulaFieldUsesOtherFields()
    {
        Collection c;
        c.add(2.5, 4, QStringLiteral("x"), QStringLiteral("f_price * f_quantity"));
        // f_price and f_quantity are named after the field ids, and 2.5 * 4 gives the 10 expected
        // below.
        c.df.calcFormula(c.df.doc.items.at(0), 0);
        QCOMPARE(c.number(0), 10.0);
    }

    void emptyFormulaUsesTheFieldDefault()
    {
        Collection c;
        // The first entry in the field's values acts as its default formula. The items have an
        // empty formula of their own, so the item at position 2 gets 2 + 1 = 3.
        c.df.doc.fields[Calc].values = {QStringLiteral("item_id + 1")};
        for (int i = 0; i < 3; ++i)
            c.add(1, 1);
        for (int i = 0; i < 3; ++i)
            c.df.calcFormula(c.df.doc.items.at(i), i);
        QCOMPARE(c.number(2), 3.0);
        // An own formula wins over the default.
        c.df.doc.items.at(1)->values[Calc].formula()->formula = QStringLiteral("100");
        // Evaluates the one field again after its formula was changed; changing the text does not
        // itself update the stored number.
        c.df.calcFormula(c.df.doc.items.at(1), Calc, 1);
        QCOMPARE(c.number(1), 100.0);
    }

    // Lists names that must have no usable value in a Formula field: fields of kinds that are not
    // offered as variables, db_total, which belongs to formula texts, and a name that matches
    // nothing.
    void unsetVariablesGiveNan_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::newRow("time field") << "f_time + 1";
        QTest::newRow("tags field") << "f_tags + 1";
        QTest::newRow("fixed category") << "f_fixed + 1";
        QTest::newRow("formula field") << "f_calctext + 1";
        QTest::newRow("db_total in a field") << "db_total";
        QTest::newRow("unknown") << "nothing_here";
    }

    void unsetVariablesGiveNan()
    {
        QFETCH(QString, formula);
        Collection c;
        c.add(1, 1, QStringLiteral("x"), formula);
        // An evaluation that sets db_total must not lend it to the field.
        bool error = false;
        // The order matters. This evaluation defines db_total as 12 first, so if the variable
        // outlived it, the field evaluated next would return 12 instead of NaN.
        QCOMPARE(c.df.calcFormula(c.df.doc.items.at(0), QStringLiteral("db_total"), 12, error, 0), 12.0);
        QVERIFY(!error);
        c.df.calcFormula(c.df.doc.items.at(0), 0);
        QVERIFY(std::isnan(c.number(0)));
        // A failed result is also shown to the user as the text "nan", not as a blank or a zero.
        QCOMPARE(c.df.fieldToText(c.df.doc.items.at(0), Calc, true), QStringLiteral("nan"));
    }

    // Each evaluation starts clean: nothing an earlier item's formula left
    // behind is seen by the next one.
    void evaluationsDoNotLeak()
    {
        // The formulas that leave something behind stand before those that look for it, and the
        // loop runs in that order. Item 0 is followed by three readers, item 4 replaces Math
        // before item 5 needs it, and item 6 writes through the global object before item 7 looks.
        Collection c;
        c.add(1, 1, QStringLiteral("x"), QStringLiteral("leaked = 5; var kept = 6; function f(){ return 7; } 1"));
        c.add(1, 1, QStringLiteral("x"), QStringLiteral("leaked"));
        c.add(1, 1, QStringLiteral("x"), QStringLiteral("kept"));
        c.add(1, 1, QStringLiteral("x"), QStringLiteral("f()"));
        c.add(1, 1, QStringLiteral("x"), QStringLiteral("Math = 0; 1"));
        c.add(1, 1, QStringLiteral("x"), QStringLiteral("Math.sqrt(16)"));
        c.add(1, 1, QStringLiteral("x"), QStringLiteral("this.viaThis = 3; 1"));
        c.add(1, 1, QStringLiteral("x"), QStringLiteral("viaThis"));
        for (int i = 0; i < c.df.doc.items.size(); ++i)
            c.df.calcFormula(c.df.doc.items.at(i), i);
        QCOMPARE(c.number(0), 1.0);
        QVERIFY(std::isnan(c.number(1)));
        QVERIFY(std::isnan(c.number(2)));
        QVERIFY(std::isnan(c.number(3)));
        QCOMPARE(c.number(4), 1.0);
        // Math.sqrt(16) gives 4 only if the built-in Math object is intact again after item 4
        // assigned 0 to it.
        QCOMPARE(c.number(5), 4.0);
        QVERIFY(std::isnan(c.number(7)));
        // The variables of one item are not the next item's.
        bool error = false;
        c.df.calcFormula(c.df.doc.items.at(0), QStringLiteral("f_price"), 1, error, 0);
        QVERIFY(!error);
        c.df.calcFormula(c.df.doc.items.at(1), QStringLiteral("f_quantity + 0 * item_id"), 1, error, 1);
        QVERIFY(!error);
        QVERIFY(std::isnan(c.df.calcFormula(c.df.doc.items.at(1), QStringLiteral("f_price"), 1, error, 1)) == false);
        // No field has the id title2, so the variable does not exist and the evaluation must give
        // NaN and raise the flag.
        QVERIFY(std::isnan(c.df.calcFormula(c.df.doc.items.at(1), QStringLiteral("f_title2"), 1, error, 1)));
        QVERIFY(error);
    }

    // A Formula field shown as text stores its outcome in textResult and keeps its number as it
    // was.
    void textResult()
    {
        Collection c;
        c.add(1, 1, QStringLiteral("x"), QString(), QStringLiteral("String(item_id)"));
        c.add(1, 1, QStringLiteral("x"), QString(), QStringLiteral("missing_name"));
        c.add(1, 1, QStringLiteral("x"), QString(), QStringLiteral("'<b>' + f_price"));
        for (int i = 0; i < 3; ++i)
            c.df.calcFormula(c.df.doc.items.at(i), i);
        QCOMPARE(c.text(0), QStringLiteral("0"));
        QCOMPARE(c.number(0, CalcText), 42.0); // the number result is kept
        // A formula that throws leaves the error message as its text, including the name that was
        // not found, so the user can see what went wrong.
        QVERIFY2(c.text(1).contains(QLatin1String("ReferenceError")), qPrintable(c.text(1)));
        QVERIFY(c.text(1).contains(QLatin1String("missing_name")));
        // The text is stored as written, with its markup unescaped, and the price 1.0 joins it as
        // "1" following script rules for numbers.
        QCOMPARE(c.text(2), QStringLiteral("<b>1"));
    }

    void dateAndTextVariables()
    {
        Collection c;
        CDataFile::slinedata *item = c.add(1, 1, QStringLiteral("1234.56"));
        bool error = false;
        // f_date arrives as a script Date, whose months count from 0, hence the + 1. The sum is
        // 2012 * 10000 + 3 * 100 + 5 = 20120305, which checks year, month and day in one
        // comparison.
        QCOMPARE(c.df.calcFormula(item, QStringLiteral("f_date.getFullYear()*10000 + (f_date.getMonth()+1)*100 + f_date.getDate()"),
                                  1, error, 0),
                 20120305.0);
        // The date carries no time of day and must be midnight in local time, which is what
        // getHours() and getMinutes() report.
        QCOMPARE(c.df.calcFormula(item, QStringLiteral("f_date.getHours() + f_date.getMinutes()"), 1, error, 0), 0.0);
        // Texts arrive as single-precision numbers.
        QCOMPARE(c.df.calcFormula(item, QStringLiteral("f_title"), 1, error, 0), 1234.56005859375);
        // A category's text goes through the same conversion as a title, down to the rounding:
        // 1234.56 has no exact single-precision form, and the nearest one is 1234.56005859375.
        QCOMPARE(c.df.calcFormula(item, QStringLiteral("f_cat"), 1, error, 0), 1234.56005859375);
        QCOMPARE(c.df.calcFormula(item, QStringLiteral("f_rating"), 1, error, 0), 3.0);

        // With the day bits at 0, f_date is still a Date object, so calling getTime() works, but
        // the time it holds is invalid.
        item->values[Date] = CFieldValue((2012 << 16) | (3 << 8)); // open day
        QCOMPARE(c.df.calcFormula(item, QStringLiteral("isNaN(f_date.getTime()) ? 1 : 0"), 1, error, 0), 1.0);
    }

    // The same f_title gives different numbers by route. A formula text searches the free text for
    // a number and finds 3.5 in "3,5 kg", while a Formula field converts the text as a whole and
    // gets 0.
    void freeTextDiffersBetweenFieldsAndTexts()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        Collection c;
        CDataFile::slinedata *item = c.add(1, 1, QStringLiteral("3,5 kg"), QStringLiteral("f_title"));
        bool error = false;
        QCOMPARE(c.df.calcFormula(item, QStringLiteral("f_title"), 1, error, 0), 3.5);
        c.df.calcFormula(item, 0);
        QCOMPARE(c.number(0), 0.0); // the plain conversion reads no number here
        // A text that is nothing but a number with a decimal point is read by the Formula field as
        // well, although the default locale is German and uses a comma.
        item->values[Title] = CFieldValue(QStringLiteral("12.5"));
        c.df.calcFormula(item, 0);
        QCOMPARE(c.number(0), 12.5);
    }

    // The flag follows NaN: an infinite result and a text that converts to a number are valid. An
    // empty formula text is an error, whereas an empty Formula field falls back on the field's
    // default.
    void formulaTextErrorFlag_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("error");
        QTest::newRow("db_total") << "db_total" << 12.0 << false;
        QTest::newRow("infinite") << "1 / 0" << qInf() << false;
        QTest::newRow("undefined variable") << "x + 1" << qQNaN() << true;
        QTest::newRow("not numeric") << "'abc'" << qQNaN() << true;
        QTest::newRow("numeric text") << "'7'" << 7.0 << false;
        QTest::newRow("syntax error") << "1 +* 2" << qQNaN() << true;
        QTest::newRow("throw number") << "throw 5" << qQNaN() << true;
        QTest::newRow("throw error") << "throw new Error('no')" << qQNaN() << true;
        QTest::newRow("empty") << "" << qQNaN() << true;
    }

    void formulaTextErrorFlag()
    {
        QFETCH(QString, formula);
        QFETCH(double, expected);
        QFETCH(bool, error);
        Collection c;
        CDataFile::slinedata *item = c.add(1, 1);
        // Starts with the opposite of the expected value, so a call that forgets to write the flag
        // fails the comparison.
        bool flag = !error;
        const double got = c.df.calcFormula(item, formula, 12, flag, 0);
        QVERIFY2(sameNumber(got, expected), qPrintable(QString::number(got)));
        QCOMPARE(flag, error);
        flag = false;
        // Without an item there is nothing to evaluate, so even the rows with a correct formula
        // must return NaN and raise the flag.
        QVERIFY(std::isnan(c.df.calcFormula(nullptr, formula, 12, flag, 0)));
        QVERIFY(flag);
    }

    // The loops end only when evaluation is interrupted from outside. The callback row puts the
    // loop inside a function called by built-in code, and the recursion row exhausts the call
    // stack instead of looping.
    void badFormulasStopAndTheEngineGoesOn_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::newRow("endless loop") << "while(1){}";
        QTest::newRow("endless for") << "for(;;){ f_price++; }";
        QTest::newRow("endless in callback") << "[1,2].map(function(){ while(true){} })";
        QTest::newRow("throw") << "throw 'x'";
        QTest::newRow("deep recursion") << "function f(){ return f(); } f()";
    }

    void badFormulasStopAndTheEngineGoesOn()
    {
        QFETCH(QString, formula);
        Collection c;
        // The bad formula sits in both formula fields, so one call has to survive two failures in
        // a row. The second item holds correct formulas for the check afterwards.
        c.add(2, 3, QStringLiteral("x"), formula, formula);
        c.add(2, 3, QStringLiteral("x"), QStringLiteral("f_price * f_quantity"), QStringLiteral("f_quantity"));

        {
            // The inner block limits the guard's lifetime to the evaluation, so the checks that
            // follow are outside it.
            CHangGuard guard(QStringLiteral("a bad formula"));
            c.df.calcFormula(c.df.doc.items.at(0), 0);
        }
        QVERIFY(std::isnan(c.number(0)));
        QVERIFY(!c.text(0).isEmpty());

        bool error = false;
        // Runs the same formula again as a formula text, because that route reports failure
        // through its return value and flag and not through the stored field.
        QVERIFY(std::isnan(c.df.calcFormula(c.df.doc.items.at(0), formula, 2, error, 0)));
        QVERIFY(error);

        // Later formulas run normally.
        c.df.calcFormula(c.df.doc.items.at(1), 1);
        QCOMPARE(c.number(1), 6.0);
        QCOMPARE(c.text(1), QStringLiteral("3"));
        // After an interrupted run the engine must be idle again, and its event interval back at
        // -1, the value at which QtScript processes no events during evaluation.
        QVERIFY(!c.df.engine.isEvaluating());
        QCOMPARE(c.df.engine.processEventsInterval(), -1);
    }

    // The expected lists run over five items with item_id 0 to 4, price 1 and quantity 1. They
    // show how a result is fitted to the target field: ratings are cut off to 0..5, integers lose
    // their fraction, and number fields take the result as it is.
    void fieldCalculator_data()
    {
        QTest::addColumn<QString>("fieldId");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QList<double>>("expected");
        QTest::newRow("rating clamps") << "rating" << "item_id * 2" << QList<double>{0, 2, 4, 5, 5};
        QTest::newRow("rating negative") << "rating" << "-item_id" << QList<double>{0, 0, 0, 0, 0};
        // The products are 0, 1.9, 3.8, 5.7 and 7.6. Dropping the fraction gives 0, 1, 3, 5 and 7,
        // and the upper limit turns the last into 5.
        QTest::newRow("rating truncates") << "rating" << "item_id * 1.9" << QList<double>{0, 1, 3, 5, 5};
        QTest::newRow("rating nan") << "rating" << "x" << QList<double>{0, 0, 0, 0, 0};
        QTest::newRow("integer 7/2") << "quantity" << "7 / 2" << QList<double>{3, 3, 3, 3, 3};
        // -3.5 becomes -3, so the fraction is cut toward zero and not rounded down to -4.
        QTest::newRow("integer -7/2") << "quantity" << "-7 / 2" << QList<double>{-3, -3, -3, -3, -3};
        QTest::newRow("integer nan") << "quantity" << "f_time" << QList<double>{0, 0, 0, 0, 0};
        // The results run from -2e12 to 2e12, far outside 32 bits. They must stop at the smallest
        // and largest int, because converting such a double directly is undefined in C++.
        QTest::newRow("integer huge") << "quantity" << "1e12 * (item_id - 2)"
                                      << QList<double>{-2147483648.0, -2147483648.0, 0, 2147483647, 2147483647};
        // db_total is available to the field calculator, unlike in a Formula field, and is 5 for
        // these five items.
        QTest::newRow("number db_total") << "price" << "db_total + item_id" << QList<double>{5, 6, 7, 8, 9};
        // A number field can store NaN, while the rating and integer rows above turn it into 0.
        QTest::newRow("number nan kept") << "price" << "'abc'" << QList<double>{qQNaN(), qQNaN(), qQNaN(), qQNaN(), qQNaN()};
        QTest::newRow("number uses the old value") << "price" << "f_price * 10" << QList<double>{10, 10, 10, 10, 10};
    }

    void fieldCalculator()
    {
        QFETCH(QString, fieldId);
        QFETCH(QString, formula);
        QFETCH(QList<double>, expected);
        Collection c;
        for (int i = 0; i < 5; ++i)
            c.add(1, 1);
        const int field = c.df.indexByFieldID(fieldId);
        c.df.calcFormulaField(formula, fieldId);
        // The calculator changes the values but leaves the modified flag alone, so marking the
        // collection as changed is up to its caller.
        QVERIFY(!c.df.local.modified);
        for (int i = 0; i < 5; ++i) {
            const CFieldValue &v = c.df.doc.items.at(i)->values.at(field);
            // Price holds a double, rating and quantity an integer. number() returns null for the
            // latter, which selects the integer.
            const double got = v.number() ? *v.number() : double(*v.integer());
            QVERIFY2(sameNumber(got, expected.at(i)), qPrintable(QStringLiteral("item %1: %2").arg(i).arg(got)));
        }
    }

    // Targets the calculator must leave alone: ids that match no field, including one that differs
    // only in case, and fields that are neither numbers nor ratings.
    void fieldCalculatorIgnoresOtherTargets_data()
    {
        QTest::addColumn<QString>("fieldId");
        QTest::newRow("unknown id") << "nosuchfield";
        QTest::newRow("wrong case") << "PRICE";
        QTest::newRow("text field") << "title";
        QTest::newRow("formula field") << "calc";
        QTest::newRow("date field") << "date";
    }

    void fieldCalculatorIgnoresOtherTargets()
    {
        QFETCH(QString, fieldId);
        Collection c;
        c.add(1.5, 2, QStringLiteral("t"));
        // 99 differs from the stored values compared below, so a write to one of those fields
        // would show.
        c.df.calcFormulaField(QStringLiteral("99"), fieldId);
        const CDataFile::slinedata *item = c.df.doc.items.at(0);
        QCOMPARE(*item->values.at(Price).number(), 1.5);
        QCOMPARE(*item->values.at(Quantity).integer(), 2);
        QCOMPARE(*item->values.at(Title).text(), QStringLiteral("t"));
        QCOMPARE(item->values.at(Calc).formula()->number, -1.0);
        QCOMPARE(*item->values.at(Date).integer(), (2012 << 16) | (3 << 8) | 5);
    }

    void staleStructuresAreSkipped()
    {
        Collection c;
        CDataFile::slinedata *item = c.add(1, 1, QStringLiteral("x"), QStringLiteral("f_price + 1"));
        // Replaces the number in the price slot with a text, so that the value no longer fits the
        // type its field declares.
        item->values[Price] = CFieldValue(QStringLiteral("not a number holder"));
        c.df.calcFormula(item, 0);
        QVERIFY(std::isnan(c.number(0))); // the mismatched value is not offered
        // These four calls pass an index past the end, a negative index, a field that is not a
        // formula, and no item. Nothing is compared afterwards; the point is that they return
        // without crashing.
        c.df.calcFormula(item, 999, 0);
        c.df.calcFormula(item, -1, 0);
        c.df.calcFormula(item, Price, 0);
        c.df.calcFormula(nullptr, 0);
        // Leaves positions 0 to 2, so rating, at 3, is the first one missing and both formula
        // fields are gone too. The calls below must neither read past the end nor lengthen the
        // list.
        item->values.resize(3); // fewer values than fields
        c.df.calcFormula(item, 0);
        c.df.calcFormulaField(QStringLiteral("1"), QStringLiteral("rating"));
        QCOMPARE(item->values.size(), 3);
    }

    void toNumber_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("expected");
        // Group "," and decimal ".".
        QTest::newRow("en plain") << "en_US" << "12.5" << 12.5f;
        // The first run of digits ends at the hyphen, so the rest of the ISBN is ignored.
        QTest::newRow("en isbn") << "en_US" << "ISBN 978-3-16" << 978.0f;
        // A minus inside a text is not taken as a sign. It counts when the whole text is a number,
        // as the "-12.5" row shows.
        QTest::newRow("en minus not taken") << "en_US" << "Total: -5" << 5.0f;
        QTest::newRow("en apostrophe group") << "en_US" << "1'234.50 EUR" << 1234.5f;
        // A separator that repeats with three digits after each occurrence is a group mark, even
        // the locale's decimal point. In the next row the groups have two digits and one, so the
        // text is rejected and gives 0.
        QTest::newRow("en points as groups") << "en_US" << "1.234.567" << 1234567.0f;
        QTest::newRow("en bad groups") << "en_US" << "1.23.4" << 0.0f;
        QTest::newRow("en mixed") << "en_US" << "1,2.3,4" << 0.0f;
        QTest::newRow("en grouped") << "en_US" << "Price 1,234,567.25 USD" << 1234567.25f;
        QTest::newRow("en blank group") << "en_US" << "3 500 pages" << 3500.0f;
        // One comma under an English locale depends on the digits after it: one digit makes it a
        // decimal mark, while the three in the next row make it a group mark.
        QTest::newRow("en one comma decimal") << "en_US" << "about 2,5 cm" << 2.5f;
        QTest::newRow("en one comma group") << "en_US" << "about 2,500 cm" << 2500.0f;
        QTest::newRow("en bar group") << "en_US" << "1|000" << 1000.0f;
        QTest::newRow("en backquote decimal") << "en_US" << "7`25" << 7.25f;
        QTest::newRow("en no digits") << "en_US" << "no number" << 0.0f;
        QTest::newRow("en empty") << "en_US" << "" << 0.0f;
        QTest::newRow("en whole negative") << "en_US" << "-12.5" << -12.5f;
        QTest::newRow("en first run only") << "en_US" << "vol 3 of 12" << 3.0f;
        // Group "." and decimal ",".
        QTest::newRow("de comma decimal") << "de_DE" << "3,5 kg" << 3.5f;
        QTest::newRow("de grouped") << "de_DE" << "1.234,56 EUR" << 1234.56f;
        // When both marks occur, the last one is the decimal mark, so English notation is read
        // correctly under a German locale too.
        QTest::newRow("de english text") << "de_DE" << "1,234.56" << 1234.56f;
        QTest::newRow("de point decimal") << "de_DE" << "ca. 12.5 m" << 12.5f;
        QTest::newRow("de points as groups") << "de_DE" << "1.234.567" << 1234567.0f;
        // Non-breaking group separator.
        QTest::newRow("fr blank group") << "fr_FR" << "1 234,5 EUR" << 1234.5f;
        QTest::newRow("fr comma decimal") << "fr_FR" << "prix 12,75" << 12.75f;
        QTest::newRow("fr point group") << "fr_FR" << "1.234.567" << 1234567.0f;
        // The C locale.
        QTest::newRow("C whole") << "C" << "42" << 42.0f;
        QTest::newRow("C decimal") << "C" << "x 0.25 y" << 0.25f;
    }

    void toNumber()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(float, expected);
        // toNumber() takes no locale and depends on the default one, so that has to be set before
        // the call; cleanup() puts it back after the row.
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(CDataFile::toNumber(text), expected);
    }
};

// The test class uses Q_OBJECT inside a .cpp file, so its generated moc code has to be included at
// the end, after the class is defined.
PK_TEST_MAIN(TestFormulas)
#include "tst_formulas.moc"
