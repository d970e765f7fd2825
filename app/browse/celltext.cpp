// The text and sort value an item shows in one list column, shared by the
// item list and every table that lists items the same way.

#include "browse/celltext.h"

namespace {
// A damaged file may hold any rating: the star row stays bounded (as the
// value-to-text conversion bounds it).
const int kMaxStars = 1000;
const QChar kStar(0x2605);
}

// Reversing moves the third word to the front: "A B C" becomes "C A B", "A B" becomes "B A", and a
// one-word name is kept as it is.
QString CCellText::authorsText(const QStringList &names, bool reverse)
{
    QStringList shown;
    shown.reserve(names.size());
    for (const QString &name : names) {
        if (!reverse) {
            shown << name;
            continue;
        }
        const QStringList words = name.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() >= 3)
            shown << words.at(2) + QLatin1Char(' ') + words.at(0) + QLatin1Char(' ') + words.at(1);
        else if (words.size() == 2)
            shown << words.at(1) + QLatin1Char(' ') + words.at(0);
        else
            shown << name;
    }
    // The final simplified() also trims names that were not reversed and turns runs of whitespace
    // inside them into single spaces.
    return shown.join(QStringLiteral("; ")).simplified();
}

QString CCellText::authorsSortKey(const QStringList &names)
{
    // Must come before names.first(), which needs a non-empty list.
    if (names.isEmpty())
        return QStringLiteral(" ");
    const QString first = names.first().simplified();
    const QStringList words = first.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The middle word stays out of the key: "A B C" sorts as "C A" and "A B" as "B A".
    if (words.size() >= 3)
        return words.at(2) + QLatin1Char(' ') + words.at(0);
    if (words.size() == 2)
        return words.at(1) + QLatin1Char(' ') + words.at(0);
    return first;
}

void CCellText::cellContent(const CDataFile &data, const CDataFile::slinedata *item,
                            const CDataFile::snames &column, bool reverseAuthorNames,
                            QString &text, QVariant &sortValue)
{
    content(data, item, column, reverseAuthorNames, &text, sortValue);
}

QVariant CCellText::sortValue(const CDataFile &data, const CDataFile::slinedata *item,
                              const CDataFile::snames &column)
{
    QVariant sortValue;
    // Passing false for the name order cannot change the result, since an Authors sort value is
    // built from the stored names and not from the shown text.
    content(data, item, column, false, nullptr, sortValue);
    return sortValue;
}

const QString *CCellText::sortText(const CDataFile &data, const CDataFile::slinedata *item,
                                   const CDataFile::snames &column)
{
    // Static because its address is returned and has to outlive the call.
    static const QString kEmpty = QString("");
    const int f = column.fieldIndex;
    // The same test as in content(), so the two agree on which cells are empty; item is checked
    // before it is dereferenced.
    if (!item || f < 0 || f >= item->values.size() || f >= data.doc.fields.size())
        return nullptr;
    // Keep these types in step with the case in content() that sorts by stored text. Tags and
    // locations also sort by a string, but one built on the fly, so there is nothing stored to
    // point to.
    switch (column.type) {
    case CDataFile::DT_STRING:
    case CDataFile::DT_TEXT:
    case CDataFile::DT_CATEGORY:
    case CDataFile::DT_FIXEDCATEGORY: {
        const QString *s = item->values.at(f).text();
        return s ? s : &kEmpty;
    }
    default:
        return nullptr;
    }
}

bool CCellText::sortsWithoutText(const QVariant &sortValue)
{
    switch (sortValue.userType()) {
    case QMetaType::QString:
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::QDate:
    case QMetaType::QStringList:
        return true;
    // Catches the invalid QVariant that content() leaves for an item without a value, such as a
    // number cell holding no number.
    default:
        return false;
    }
}

// shownText null: only the sort value is wanted, and texts that are not part
// of it (formatted numbers and dates, star rows, author lists) are not made.
void CCellText::content(const CDataFile &data, const CDataFile::slinedata *item,
                        const CDataFile::snames &column, bool reverseAuthorNames,
                        QString *shownText, QVariant &sortValue)
{
    QString ownText;
    QString &text = shownText ? *shownText : ownText;
    const bool wantText = shownText != nullptr;
    // Both results are cleared first, so an early return or a type without a case leaves a null
    // text and an invalid sort value, not what the caller passed in.
    text = QString();
    sortValue = QVariant();
    const int f = column.fieldIndex;
    // Records and items out of step with the fields (a damaged file, a
    // structure change not yet shown) show an empty cell.
    if (!item || f < 0 || f >= item->values.size() || f >= data.doc.fields.size())
        return;
    const CFieldValue &value = item->values.at(f);

    switch (column.type) {
    case CDataFile::DT_NUMBER:
        if (wantText)
            text = data.fieldToText(item, f, true);
        if (const double *d = value.number())
            sortValue = *d;
        break;
    case CDataFile::DT_INTEGER:
    case CDataFile::DT_TIME:
        if (wantText)
            text = data.fieldToText(item, f, true);
        if (const int *i = value.integer())
            sortValue = *i;
        break;
    // The date is packed into one integer, the day part lowest: 0x07E80305 unpacks to 2024, 3 and
    // 5.
    case CDataFile::DT_DATE:
        if (const int *i = value.integer()) {
            // -1 is an item without a date: nothing to show.
            if (*i != -1 && wantText)
                text = CDataFile::dateToString(*i >> 16, (*i >> 8) & 0xff, *i & 0xff,
                                               data.doc.docSettings.dateFormat);
            // Set for -1 too, which as an integer is below every non-negative date. The highest
            // part weighs most, so comparing the integers compares the dates.
            sortValue = *i;
        }
        break;
    case CDataFile::DT_STRING:
    case CDataFile::DT_TEXT:
    case CDataFile::DT_CATEGORY:
    case CDataFile::DT_FIXEDCATEGORY:
        if (const QString *s = value.text())
            text = *s;
        sortValue = text.isNull() ? QString("") : text;
        break;
    case CDataFile::DT_TAGS:
        if (const SDTCategorySet *set = value.categorySet()) {
            // Indexes outside the column's values are skipped. Each tag brings its own separator,
            // the last included: indexes 0 and 2 of A, B, C give "A; C; ".
            for (const int index : set->indexes) {
                if (index >= 0 && index < column.values.size())
                    text += column.values.at(index) + QStringLiteral("; ");
            }
        }
        sortValue = text.isNull() ? QString("") : text;
        break;
    case CDataFile::DT_RATING:
        if (const int *i = value.integer()) {
            // Only the stars are bounded: a rating of 5000 shows 1000 stars but still sorts as
            // 5000, and zero or less shows none.
            if (*i > 0 && wantText)
                text = QString(qMin(*i, kMaxStars), kStar);
            sortValue = *i;
        }
        break;
    case CDataFile::DT_ICON:
        // The same string for every icon cell, so they all tie and need no comparison by text.
        sortValue = QString("");
        break;
    case CDataFile::DT_AUTHORS: {
        const SDTStringList *list = value.stringList();
        const QStringList names = list ? list->names : QStringList();
        if (wantText)
            text = authorsText(names, reverseAuthorNames);
        // Wrapped in a one-element list, so the variant's type is QStringList and tells an author
        // key from plain text.
        sortValue = QStringList(authorsSortKey(names));
        break;
    }
    case CDataFile::DT_FORMULA:
        if (wantText)
            text = data.fieldToText(item, f, true);
        // Sorts by the formula's number, whatever form the shown text takes.
        if (const SDTFormula *formula = value.formula())
            sortValue = formula->number;
        break;
    case CDataFile::DT_LOCATION:
        // Made even when no text is asked for, because it is the sort value too; it then goes into
        // ownText.
        text = data.fieldToText(item, f, true);
        sortValue = text;
        break;
    default:
        break;
    }
}

