/*
 * Rebuilds a collection's definitions and values around a template's field list. apply() merges
 * the definitions by ID while they still stand in their old order, notes the type changes, and
 * then works out one table from old to new positions. That table drives the rest: item values are
 * converted and moved, definitions are put in the same order, and filters and stored search
 * settings are renumbered. Conversions and the table both count positions in the old list, so the
 * old order must last until the values are rebuilt.
 */
#include "collection/templateapplier.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTime>

#include <cmath>
#include <limits>

namespace {
const QString kIdSeparator = QStringLiteral("[,]");
// The same pattern writes and parses a date, so text made from a date field can become a date
// again.
const QString kDatePattern = QStringLiteral("dd.MM.yyyy");
const QString kTimePattern = QStringLiteral("HH:mm");
// A Date value that holds no date.
const int kNoDate = -1;

QString numberText(double v)
{
    // Six significant digits: 1234567 becomes "1.23457e+06", so a number turned into text loses
    // what lies beyond them.
    return QString::number(v, 'g', 6);
}

// One type change of one field, in the order the template asks for them.
struct sConversion
{
    // Index in the old field list, before the removed fields close up.
    int position;
    int from;
    int to;
};

// Positions of conditions on fields that are gone, dropped; the rest moved.
// Returns false when nothing of the condition is left.
bool remapCondition(CDataFile::sFormulaElement &cond, const QVector<int> &newPosition)
{
    const bool group = !cond.subConditions.isEmpty();
    if (group) {
        // With newPosition {0, -1, 1}, a group over fields 1 and 2 keeps its second condition, now
        // on field 1; a group over field 1 alone goes whole.
        QVector<CDataFile::sFormulaElement> kept;
        kept.reserve(cond.subConditions.size());
        for (CDataFile::sFormulaElement &sub : cond.subConditions) {
            if (remapCondition(sub, newPosition))
                kept.append(sub);
        }
        if (kept.isEmpty())
            return false;
        // The group's first condition keeps the first place's join.
        kept.first().join = cond.subConditions.first().join;
        cond.subConditions = kept;
    }
    // A position outside the old list counts as removed, so a plain condition on it is dropped.
    const bool known = cond.field >= 0 && cond.field < newPosition.size();
    const int moved = known ? newPosition.at(cond.field) : -1;
    if (moved >= 0) {
        cond.field = moved;
        return true;
    }
    // A group's own position is never evaluated: it stays as it was.
    return group;
}
}

int CTemplateApplier::roundToInt(double x)
{
    if (std::isnan(x))
        return 0;
    // Halves go up: 2.5 gives 3 and -2.5 gives -2.
    const double r = std::floor(x + 0.5);
    // The limits are tested while the value is still a double, since casting one outside the int
    // range is undefined.
    if (r >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(r);
}

CTemplateApplier::sTextNumber CTemplateApplier::toTextNumber(const CFieldValue &value, int type)
{
    // A form that the type does not fill stays an empty text or 0, and the new value is then built
    // from that: a date made into an integer gives 0.
    sTextNumber pair;
    switch (type) {
    case CDataFile::DT_NUMBER:
        if (const double *v = value.number()) {
            pair.text = numberText(*v);
            pair.number = *v;
        }
        break;
    case CDataFile::DT_INTEGER:
        if (const int *v = value.integer()) {
            pair.text = QString::number(*v);
            pair.number = *v;
        }
        break;
    case CDataFile::DT_DATE:
        if (const int *v = value.integer()) {
            // Packed as year, month and day from the high bits down: 15.03.2024 is 2024 * 65536 +
            // 3 * 256 + 15 = 132645647. kNoDate unpacks to month 255, which is no valid date, so
            // its text stays empty.
            const QDate date(*v >> 16, (*v >> 8) & 0xff, *v & 0xff);
            if (date.isValid())
                pair.text = date.toString(kDatePattern);
        }
        break;
    case CDataFile::DT_STRING:
    case CDataFile::DT_TEXT:
    case CDataFile::DT_CATEGORY:
    case CDataFile::DT_FIXEDCATEGORY:
        if (const QString *v = value.text()) {
            pair.text = *v;
            bool ok = false;
            // The whole text must be a number with a decimal point: "3.5" gives 3.5, while "3,5"
            // and "12 kg" give 0.
            const double number = v->toDouble(&ok);
            pair.number = ok ? number : 0.0;
        }
        break;
    case CDataFile::DT_FORMULA:
        if (const SDTFormula *v = value.formula()) {
            pair.text = numberText(v->number);
            pair.number = v->number;
        }
        break;
    case CDataFile::DT_LOCATION:
        // The space is what fromTextNumber() splits at. Six digits are kept, so 50.087654 becomes
        // "50.0877".
        if (const SDTLocation *v = value.location())
            pair.text = numberText(v->latitude) + QLatin1Char(' ') + numberText(v->longitude);
        break;
    case CDataFile::DT_TIME:
        if (const int *v = value.integer()) {
            // Hour, minute and second, packed the way a date is. The text drops the seconds:
            // 14:30:45 becomes "14:30".
            const QTime time(*v >> 16, (*v >> 8) & 0xff, *v & 0xff);
            if (time.isValid())
                pair.text = time.toString(kTimePattern);
        }
        break;
    default: // Image List, Tags, Rating, Icon, Authors: no text or number form
        break;
    }
    return pair;
}

CFieldValue CTemplateApplier::fromTextNumber(const sTextNumber &pair, int type)
{
    // newField() must give a holder that fits the type, because the cases below write straight
    // through its pointer.
    CFieldValue value = CDataFile::newField(type);
    switch (type) {
    case CDataFile::DT_NUMBER:
        *value.number() = pair.number;
        break;
    // The text "2.5" arrives here with the number 2.5 and becomes 3.
    case CDataFile::DT_INTEGER:
        *value.integer() = roundToInt(pair.number);
        break;
    case CDataFile::DT_DATE: {
        const QDate date = QDate::fromString(pair.text, kDatePattern);
        *value.integer() =
            date.isValid() ? date.day() + date.month() * 256 + date.year() * 65536 : kNoDate;
        break;
    }
    case CDataFile::DT_STRING:
    case CDataFile::DT_TEXT:
    case CDataFile::DT_CATEGORY:
    case CDataFile::DT_FIXEDCATEGORY:
        *value.text() = pair.text;
        break;
    case CDataFile::DT_LOCATION: {
        // Two parts are needed, as in "50.08 14.42". With fewer the default location stays; a part
        // that is no number counts as 0.
        const QStringList parts = pair.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() >= 2) {
            value.location()->latitude = parts.at(0).toDouble();
            value.location()->longitude = parts.at(1).toDouble();
        }
        break;
    }
    case CDataFile::DT_TIME: {
        const QTime time = QTime::fromString(pair.text, kTimePattern);
        // A text that is no time keeps the default (midnight).
        if (time.isValid())
            *value.integer() = time.second() + time.minute() * 256 + time.hour() * 65536;
        break;
    }
    // Formula is among these: its number is read when converting from it, but nothing is written
    // when converting to it.
    default: // the other types start from their default
        break;
    }
    return value;
}

CFieldValue CTemplateApplier::convert(const CFieldValue &value, int oldType, int newType)
{
    return fromTextNumber(toTextNumber(value, oldType), newType);
}

void CTemplateApplier::apply(CDataFile *data, const QVector<CDataFile::sdtype> &fields,
                             const QVector<CDataFile::sentryform> &pages)
{
    if (!data)
        return;
    // A reference, so the edits below reach the collection's own definitions.
    QVector<CDataFile::sdtype> &defs = data->doc.fields;
    const int oldCount = defs.size();

    // The first definition with each ID, as a search from the first finds it.
    QHash<QString, int> oldById;
    oldById.reserve(oldCount);
    for (int j = oldCount - 1; j >= 0; --j)
        oldById.insert(defs.at(j).fieldId, j);

    QSet<QString> templateIds;
    templateIds.reserve(fields.size());
    QVector<sConversion> conversions;
    QVector<int> addedTypes;
    QVector<CDataFile::sdtype> added;
    for (const CDataFile::sdtype &d : fields) {
        templateIds.insert(d.fieldId);
        const auto found = oldById.constFind(d.fieldId);
        if (found == oldById.constEnd()) {
            added.append(d);
            addedTypes.append(d.type);
            continue;
        }
        CDataFile::sdtype &target = defs[found.value()];
        target.title = d.title;
        for (int k = 0; k < 4; ++k) {
            target.cellPos[k] = d.cellPos[k];
            target.cellSize[k] = d.cellSize[k];
        }
        target.page = d.page;
        target.flags = d.flags;
        target.reservedText = d.reservedText;
        target.props = d.props;
        // Tags values are indexes into the collection's list: it stays.
        if (!(target.type == CDataFile::DT_TAGS && d.type == CDataFile::DT_TAGS))
            target.values = d.values;
        // Compared after the values were taken over, since the Tags test above needs the old type.
        if (d.type != target.type) {
            // The starting type is the one the definition has now, so if the template names an ID
            // twice, the second conversion begins where the first ended.
            conversions.append({found.value(), target.type, d.type});
            target.type = d.type;
        }
    }

    // Old position -> new position: kept fields close up, new ones follow.
    QVector<int> newPosition(oldCount, -1);
    // The merge leaves removed fields alone, so for them this is still the type their values were
    // made with, as deleteField() needs.
    QVector<int> oldTypes(oldCount);
    int kept = 0;
    // Old fields A, B, C and a template of A, C, D give {0, -1, 1}, with D following at 2. Kept
    // fields hold their old order even where the template lists them otherwise. Old fields that
    // share a kept ID all stay.
    for (int j = 0; j < oldCount; ++j) {
        oldTypes[j] = defs.at(j).type;
        if (templateIds.contains(defs.at(j).fieldId))
            newPosition[j] = kept++;
    }
    const int newCount = kept + added.size();

    // One pass per item: convert, close up, append the new fields.
    auto rebuild = [&](CDataFile::slinedata *item, bool isDefault) {
        QVector<CFieldValue> &values = item->values;
        // A record with a value count off the field list gets defaults.
        while (values.size() < oldCount)
            values.append(CFieldValue());
        // Must run before the values close up, since conversions hold old positions.
        for (const sConversion &c : qAsConst(conversions)) {
            CFieldValue &slot = values[c.position];
            // Made before the slot is deleted, because convert() reads it. The default-values item
            // takes the new type's default instead of a converted value.
            CFieldValue next = isDefault ? CDataFile::newField(c.to) : convert(slot, c.from, c.to);
            CDataFile::deleteField(slot, c.from);
            slot = std::move(next);
        }
        QVector<CFieldValue> out;
        out.reserve(newCount);
        for (int j = 0; j < oldCount; ++j) {
            if (newPosition.at(j) >= 0)
                out.append(std::move(values[j]));
            else
                CDataFile::deleteField(values[j], oldTypes.at(j));
        }
        // Values past the field list have no definition, hence no type to hand to deleteField().
        for (int k = oldCount; k < values.size(); ++k)
            values[k].clear();
        // Same order as added, which ends the new definitions below, so value i keeps belonging to
        // definition i.
        for (const int type : qAsConst(addedTypes))
            out.append(CDataFile::newField(type));
        values = std::move(out);
    };
    for (CDataFile::slinedata *item : qAsConst(data->doc.items)) {
        if (item)
            rebuild(item, false);
    }
    if (data->doc.defaultLine)
        rebuild(data->doc.defaultLine, true);

    QVector<CDataFile::sdtype> newDefs;
    newDefs.reserve(newCount);
    for (int j = 0; j < oldCount; ++j) {
        if (newPosition.at(j) >= 0)
            newDefs.append(defs.at(j));
    }
    newDefs += added;
    defs = newDefs;
    data->doc.pages = pages;

    for (CDataFile::sFilter &filter : data->doc.filters)
        remapFilter(filter, newPosition);
    remapFilter(data->local.search, newPosition);
    QMap<QString, QString> &props = data->doc.properties;
    const QString stateKey = QStringLiteral("filterEnaAndVal");
    // Tested first, because indexing a missing key would insert it.
    if (props.contains(stateKey))
        props[stateKey] = remapTagFilterState(props.value(stateKey), newPosition, newCount);
    const QString searchKey = QStringLiteral("fastSearchParam.fieldid");
    if (props.contains(searchKey))
        props[searchKey] = remapSearchField(props.value(searchKey), newPosition);
}

void CTemplateApplier::remapFilter(CDataFile::sFilter &filter, const QVector<int> &newPosition)
{
    if (filter.conditions.isEmpty())
        return;
    // Saved now, as the condition holding it may be dropped: if the first of three goes, the
    // second moves up and takes this join.
    const int firstJoin = filter.conditions.first().join;
    QVector<CDataFile::sFormulaElement> kept;
    kept.reserve(filter.conditions.size());
    for (CDataFile::sFormulaElement &cond : filter.conditions) {
        if (remapCondition(cond, newPosition))
            kept.append(cond);
    }
    // The first condition's join says whether the whole filter is negated.
    if (!kept.isEmpty())
        kept.first().join = firstJoin;
    filter.conditions = kept;
}

QString CTemplateApplier::remapTagFilterState(const QString &state,
                                              const QVector<int> &newPosition, int newCount)
{
    const QStringList parts = state.split(QLatin1Char('#'));
    if (parts.size() != newPosition.size() || newPosition.isEmpty())
        return state;
    QStringList out;
    for (int i = 0; i < newCount; ++i)
        out << QStringLiteral("false[|]");
    // "a#b#c" with {0, -1, 1} and newCount 3 gives "a#c#false[|]".
    for (int j = 0; j < newPosition.size(); ++j) {
        if (newPosition.at(j) >= 0)
            out[newPosition.at(j)] = parts.at(j);
    }
    return out.join(QLatin1Char('#'));
}

QString CTemplateApplier::remapSearchField(const QString &value, const QVector<int> &newPosition)
{
    // A single ID has no separator and goes on to the number test, where one that is not numeric
    // comes back unchanged.
    if (value.contains(kIdSeparator))
        return value;
    bool ok = false;
    const int position = value.toInt(&ok);
    if (!ok || position < 0 || position >= newPosition.size())
        return value;
    const int moved = newPosition.at(position);
    // With {0, -1, 1}, "2" gives "1", while "1", whose field went, gives "0".
    return QString::number(moved >= 0 ? moved : 0);
}
