// Turning the values a parser reported into a new item of the open collection.

#include "lookup/parsertools.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <climits>
#include <cmath>

#include "collection/storage.h"
#include "lookup/parsermapping.h"

namespace {

const int kMaxRating = 5;

// The text as a number: digits, commas and points only; free text in the
// user's number format when that alone does not read.
double numberOf(const QString &digits, const QString &text)
{
    bool ok = false;
    const double value = digits.toDouble(&ok);
    if (ok)
        return value;
    return digits.isEmpty() ? 0.0 : double(CDataFile::toNumber(text));
}

// Truncated toward zero and kept within low..high; 0 for what is no number.
int wholeNumber(double value, int low, int high)
{
    if (!std::isfinite(value))
        return qBound(low, 0, high);
    return int(qBound(double(low), std::trunc(value), double(high)));
}

// The entries of a tags field's list that text names, in the text's order:
// names separated by "," or ";", compared without regard to case or the
// blanks around them.
// Names the list does not hold go to missing.
QList<int> tagIndexes(const QVector<QString> &list, const QString &text, QStringList *missing)
{
    QList<int> indexes;
    // A page may list any number of names; a tag list is short.
    const int kMaxNames = 200;
    const QStringList names = text.split(QRegularExpression(QStringLiteral("[,;]")));
    for (const QString &name : names.mid(0, kMaxNames)) {
        const QString wanted = name.simplified();
        if (wanted.isEmpty())
            continue;
        bool found = false;
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).simplified().compare(wanted, Qt::CaseInsensitive) == 0) {
                if (!indexes.contains(i))
                    indexes.append(i);
                found = true;
                break;
            }
        }
        if (!found && !missing->contains(wanted, Qt::CaseInsensitive))
            missing->append(wanted);
    }
    return indexes;
}

} // namespace

void CParserTools::getFields(const QString &parserText)
{
    if (!dataFile || !dataFile->doc.defaultLine) {
        values.clear();
        pictures.clear();
        return;
    }
    const QList<dataType> rows = CParserMapping::load(dataFile, parserText, false);

    auto *item = new CDataFile::slinedata;
    dataFile->construcDataLine(item);
    dataFile->copyDataLine(dataFile->doc.defaultLine, item);
    newItem = item;

    writeMappedValues(item, rows, false);

    pictures.clear();
    values.clear();
    CParserMapping::store(dataFile, rows, false);
}

void CParserTools::writeMappedValues(CDataFile::slinedata *item, const QList<dataType> &rows,
                                     bool updating)
{
    leftOut.clear();
    if (!dataFile || !item)
        return;
    for (int field = 0; field < dataFile->doc.fields.size(); ++field) {
        const QString &fieldId = dataFile->doc.fields.at(field).fieldId;
        for (const dataType &row : rows) {
            if (!row.idName.isEmpty() && row.idName == fieldId)
                fillField(item, field, row.name, updating);
        }
    }
}

void CParserTools::fillField(CDataFile::slinedata *item, int field, const QString &label,
                             bool updating)
{
    if (field >= item->values.size())
        return;
    CFieldValue &value = item->values[field];
    const int type = dataFile->doc.fields.at(field).type;

    if (type == CDataFile::DT_IMAGELIST) {
        SDTImageList *list = value.imageList();
        // An update found no picture: the item keeps its own.
        if (!list || (updating && pictures.isEmpty()))
            return;
        list->images.clear();
        for (const QImage &picture : qAsConst(pictures)) {
            if (!dataFile->storage)
                break;
            const idNameImg stored = dataFile->storage->addImage(&picture, QString(""));
            if (stored.id >= 0)
                list->images.append(idNameImg(stored.id, QString::number(stored.id)));
        }
        return;
    }

    const QString text = values.value(label);
    if (text.isEmpty())
        return;
    switch (type) {
    case CDataFile::DT_NUMBER:
        if (double *number = value.number())
            *number = numberOf(strNumOnly(text), text);
        break;
    case CDataFile::DT_INTEGER:
        if (int *whole = value.integer()) {
            bool ok = false;
            const QString digits = strNumOnly(text);
            *whole = digits.toInt(&ok, 10);
            if (!ok)
                *whole = wholeNumber(numberOf(digits, text), INT_MIN, INT_MAX);
        }
        break;
    case CDataFile::DT_DATE:
        if (int *packed = value.integer()) {
            const bool bareYear = text.size() == 4 && !updating;
            const QDate date = QDate::fromString(bareYear ? text + QStringLiteral("-01-01") : text,
                                                 QStringLiteral("yyyy-MM-dd"));
            // A text that is no date leaves the default date alone.
            if (date.isValid())
                *packed = date.year() * 65536 + date.month() * 256 + date.day();
        }
        break;
    case CDataFile::DT_STRING:
    case CDataFile::DT_TEXT:
    case CDataFile::DT_CATEGORY:
        if (QString *stored = value.text())
            *stored = text;
        break;
    case CDataFile::DT_RATING:
        if (int *rating = value.integer())
            *rating = wholeNumber(text.toDouble(), 0, kMaxRating);
        break;
    case CDataFile::DT_AUTHORS:
        if (SDTStringList *names = value.stringList()) {
            names->names.clear();
            const QStringList parts = text.split(QStringLiteral(", "), Qt::KeepEmptyParts);
            for (const QString &name : parts)
                names->names.append(name.isEmpty() ? name : dataFile->addPerson(name));
        }
        break;
    case CDataFile::DT_TAGS:
        if (SDTCategorySet *set = value.categorySet()) {
            QStringList missing;
            const QList<int> named = tagIndexes(dataFile->doc.fields.at(field).values, text, &missing);
            if (!missing.isEmpty())
                leftOut.insert(dataFile->doc.fields.at(field).title, missing);
            // Names that are not in the field's list are not added to it:
            // the list is the user's; with none known the value stays.
            if (!named.isEmpty())
                set->indexes = named;
        }
        break;
    default:
        // Fixed categories, icons, formulas, places and times keep the
        // default value.
        break;
    }
}
