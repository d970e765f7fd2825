// Formula evaluation: Formula fields, formula texts of the statistics, the field
// calculator, and numbers read out of free text.
#include "collection/datafile.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QScriptEngine>

#include <cmath>
#include <limits>

#include "collection/formulawatchdog.h"

namespace {

// Stands for "no result" throughout this code: failed runs yield it, and callers recognise it with
// std::isnan.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// Where "f_" occurs in a formula: a field is set for the formula when its
// "f_" + ID occurs there.
QVector<int> fieldMarks(const QString &formula)
{
    // Stores the position just behind each "f_", where a field ID would begin: "f_price*f_qty"
    // gives 2 and 10.
    QVector<int> marks;
    for (int at = formula.indexOf(QLatin1String("f_")); at >= 0; at = formula.indexOf(QLatin1String("f_"), at + 1))
        marks.append(at + 2);
    return marks;
}

bool mentions(const QString &formula, const QVector<int> &marks, const QString &id)
{
    for (int at : marks) {
        // A prefix is enough, so "f_price2" also counts as a mention of the field "price". That
        // merely sets a variable the formula does not use.
        if (formula.midRef(at).startsWith(id))
            return true;
    }
    return false;
}

// How String and Category texts become numbers.
enum class TextNumbers { Plain, FreeText };

// Sets "f_" + ID of one field on scope, as the formula sees the field.
void setFieldVariable(QScriptEngine &engine, QScriptValue &scope, const CDataFile::sdtype &def,
                      const CFieldValue &value, TextNumbers textNumbers)
{
    const QString name = QStringLiteral("f_") + def.fieldId;
    // A value without the expected holder sets nothing, and neither do types outside this list, so
    // Formula fields cannot see each other's results.
    switch (def.type) {
    case CDataFile::DT_NUMBER:
        if (const double *d = value.number())
            scope.setProperty(name, *d);
        break;
    case CDataFile::DT_INTEGER:
    case CDataFile::DT_RATING:
        if (const int *i = value.integer())
            scope.setProperty(name, *i);
        break;
    case CDataFile::DT_DATE:
        if (const int *i = value.integer()) {
            // Takes the packed date apart: 132645637 gives year 2024, month 3, day 5. A date that
            // does not exist becomes an invalid script date, so arithmetic on it yields not a
            // number.
            const QDate date(*i >> 16, (*i >> 8) & 0xff, *i & 0xff);
            if (date.isValid())
                scope.setProperty(name, engine.newDate(QDateTime(date, QTime(0, 0))));
            else
                scope.setProperty(name, engine.newDate(notANumber));
        }
        break;
    case CDataFile::DT_STRING:
    case CDataFile::DT_CATEGORY:
        if (const QString *s = value.text()) {
            // Plain accepts just a complete number, so "12 EUR" becomes 0; FreeText reads the 12
            // out of it.
            const float f = textNumbers == TextNumbers::Plain ? s->toFloat() : CDataFile::toNumber(*s);
            scope.setProperty(name, double(f));
        }
        break;
    default:
        break;
    }
}

// The text result of a run that did not finish.
QString timedOutText()
{
    return QStringLiteral("Error: the formula ran too long and was stopped");
}

// Reads text as a number of locale; ok tells whether it did.
float localeNumber(const QLocale &locale, const QString &text, bool &ok)
{
    ok = false;
    const float f = locale.toFloat(text, &ok);
    return ok ? f : 0.0f;
}

} // namespace

void CDataFile::calcFormula(slinedata *item, int itemPos)
{
    if (!item)
        return;
    // The order of the fields does not matter, because no formula can read another Formula field.
    for (int f = 0; f < doc.fields.size(); ++f) {
        if (doc.fields.at(f).type == DT_FORMULA)
            calcFormula(item, f, itemPos);
    }
}

void CDataFile::calcFormula(slinedata *item, int field, int itemPos)
{
    if (!item || field < 0 || field >= doc.fields.size() || field >= item->values.size())
        return;
    const sdtype &def = doc.fields.at(field);
    if (def.type != DT_FORMULA)
        return;
    SDTFormula *target = item->values[field].formula();
    if (!target)
        return;

    // The item's own formula goes first; the field's first value serves as the default when the
    // item has none.
    QString formula = target->formula;
    if (formula.isEmpty() && !def.values.isEmpty())
        formula = def.values.first();

    // A fresh scope per evaluation: a variable this item does not set stays
    // unset instead of showing an earlier item's value.
    CFormulaWatchdog run(&engine);
    QScriptValue scope = run.scope();
    if (run.isReady()) {
        const int count = qMin(doc.fields.size(), item->values.size());
        // All fields are offered here, whereas the program-based calcFormula first checks which
        // ones the formula mentions.
        for (int f = 0; f < count; ++f)
            setFieldVariable(engine, scope, doc.fields.at(f), item->values.at(f), TextNumbers::Plain);
        scope.setProperty(QStringLiteral("item_id"), itemPos);
    }
    const QScriptValue result = run.evaluate(formula);

    // Flag 2 selects a text result. Only the member that fits is updated; the other keeps its
    // earlier content.
    if (def.flags & 2) {
        target->textResult = run.timedOut() ? timedOutText() : result.toString();
    } else {
        const double number = run.failed() ? notANumber : result.toNumber();
        // Not a number again: the stored NaN keeps its bytes (files hold
        // both quiet NaNs), so opening and saving changes nothing.
        if (!(std::isnan(number) && std::isnan(target->number)))
            target->number = number;
    }
}

double CDataFile::calcFormula(const slinedata *item, const QString &formula, int itemCount, bool &error,
                              int itemPos)
{
    // Meant for a single evaluation. For many items, the overload below accepts a prepared program
    // and a shared run, so neither has to be made again for each one.
    CFormulaWatchdog run(&engine);
    return calcFormula(item, QScriptProgram(formula, QString(), 1), itemCount, error, itemPos, run);
}

double CDataFile::calcFormula(const slinedata *item, const QScriptProgram &program, int itemCount,
                              bool &error, int itemPos, CFormulaWatchdog &run)
{
    const QString formula = program.sourceCode();
    // Set first, so that the early return for a missing item already reports an error.
    error = true;
    if (!item)
        return notANumber;

    // Each evaluation gets a new scope although run may be shared, so no variable of an earlier
    // item remains visible.
    QScriptValue scope = run.freshScope();
    if (run.isReady()) {
        const int count = qMin(doc.fields.size(), item->values.size());
        const QVector<int> marks = fieldMarks(formula);
        // Sets just the fields that occur in the formula, which spares reading numbers out of text
        // for the others. Without any "f_" the loop does not start.
        for (int f = 0; f < count && !marks.isEmpty(); ++f) {
            const sdtype &def = doc.fields.at(f);
            if (mentions(formula, marks, def.fieldId))
                setFieldVariable(engine, scope, def, item->values.at(f), TextNumbers::FreeText);
        }
        scope.setProperty(QStringLiteral("item_id"), itemPos);
        if (formula.contains(QStringLiteral("db_total")))
            scope.setProperty(QStringLiteral("db_total"), itemCount);
    }
    const QScriptValue result = run.evaluate(program);
    const double number = run.failed() ? notANumber : result.toNumber();
    // A result that is text without a number is an error as well. An infinite one, as from 1/0, is
    // not.
    error = std::isnan(number);
    return number;
}

void CDataFile::calcFormulaField(const QString &formula, const QString &fieldId)
{
    const int target = indexByFieldID(fieldId);
    if (target < 0)
        return;
    const int type = doc.fields.at(target).type;
    // Only these three types can take the result; for any other target nothing is calculated.
    if (type != DT_NUMBER && type != DT_INTEGER && type != DT_RATING)
        return;

    const int total = doc.items.size();
    for (int i = 0; i < total; ++i) {
        slinedata *item = doc.items.at(i);
        if (!item || target >= item->values.size())
            continue;
        bool error = false;
        // Calculated before the item's value is overwritten, so the formula may use its own
        // target: "f_qty + 1" raises each quantity by one. The position passed as item_id counts
        // from 0.
        const double v = calcFormula(item, formula, total, error, i);
        CFieldValue &value = item->values[target];
        // A Number field stores the result as it is, not a number included.
        if (type == DT_NUMBER) {
            if (double *d = value.number())
                *d = v;
            continue;
        }
        int *n = value.integer();
        if (!n)
            continue;
        // Ratings are held within 0 to 5 and cut to whole numbers: 7.2 becomes 5 and 3.9 becomes
        // 3.
        if (type == DT_RATING) {
            // NaN fails every comparison: it becomes 0 like a negative result.
            *n = v > 5 ? 5 : (v >= 0 ? int(v) : 0);
        } else {
            // Not a number stores 0; results beyond the int range stop at its ends.
            if (std::isnan(v))
                *n = 0;
            else if (v >= 2147483647.0)
                *n = 2147483647;
            else if (v <= -2147483648.0)
                *n = int(-2147483647 - 1);
            else
                *n = int(std::trunc(v));
        }
    }
}

float CDataFile::toNumber(const QString &text)
{
    const QLocale locale;
    bool ok = false;
    // Text that is a number in the user's locale is taken directly; the guessing below applies
    // only to what the locale rejects.
    const float whole = localeNumber(locale, text, ok);
    if (ok)
        return whole;

    // Takes the first run of digits, with at most one separator between two digits. A run ends on
    // a digit, so "12, then" gives "12".
    static const QRegularExpression runPattern(QStringLiteral("[\\d]+(?:[,|.|`|'| ]?[\\d]+)*"));
    const QRegularExpressionMatch runMatch = runPattern.match(text);
    if (!runMatch.hasMatch())
        return 0.0f;
    QString run = runMatch.captured(0);

    const QString group = QRegularExpression::escape(QString(locale.groupSeparator()));
    const QString decimal = QRegularExpression::escape(QString(locale.decimalPoint()));
    const QRegularExpression localPattern(QStringLiteral("[\\d]+(?:[") + group + QStringLiteral("]?[\\d]+)*(?:[")
                                          + decimal + QStringLiteral("]?[\\d]+)?"));
    const QRegularExpressionMatch localMatch = localPattern.match(run);
    // The locale's own reading has priority, but only if its pattern covers the whole run; a
    // partial match would silently drop digits.
    if (localMatch.hasMatch() && localMatch.capturedStart(0) == 0 && localMatch.capturedLength(0) == run.size()) {
        const float f = localeNumber(locale, run, ok);
        if (ok)
            return f;
    }

    // Decide from the separators which of them group digits and which one is
    // the decimal point.
    QVector<int> seps;
    for (int i = 0; i < run.size(); ++i) {
        if (!run.at(i).isDigit())
            seps.append(i);
    }
    const QChar groupChar = locale.groupSeparator();
    const QChar decimalChar = locale.decimalPoint();
    if (!seps.isEmpty()) {
        const QChar first = run.at(seps.first());
        // All separators before the last must be alike. A mix such as "1,2.3,4" has no clear
        // reading and gives 0.
        for (int k = 1; k + 1 < seps.size(); ++k) {
            if (run.at(seps.at(k)) != first)
                return 0.0f;
        }
        const QChar last = run.at(seps.last());
        const int digitsAfterLast = run.size() - seps.last() - 1;
        // A lone separator groups digits when exactly three follow, otherwise it is the decimal
        // sign. With a decimal point and comma grouping, "12,5" becomes 12.5 and "1'234" becomes
        // 1234.
        if (seps.size() == 1) {
            run[seps.first()] = digitsAfterLast == 3 ? groupChar : decimalChar;
        } else if (last == first) {
            // Repeated equal separators can only be grouping: "1.234.567" is read as 1234567,
            // while "1.2.3" gives 0.
            if (digitsAfterLast != 3)
                return 0.0f;
            for (const int p : qAsConst(seps))
                run[p] = groupChar;
        } else {
            const int lastOfFirstKind = seps.at(seps.size() - 2);
            // A different last separator is the decimal sign if three digits stand before it:
            // "1.234,56" has separators at 1 and 5, and 5 - 1 - 1 = 3, so it is read as 1234.56.
            // Otherwise the run stays as it is and the locale decides.
            if (seps.last() - lastOfFirstKind - 1 == 3) {
                for (int k = 0; k + 1 < seps.size(); ++k)
                    run[seps.at(k)] = groupChar;
                run[seps.last()] = decimalChar;
            }
        }
    }
    const float f = localeNumber(locale, run, ok);
    return ok ? f : 0.0f;
}
