// Editing several items at once: the values they have in common, and
// writing the values of the form back into each of them.

#include "mainwindow/masseditvalues.h"

#include "collection/datafile.h"

namespace {
// Neutral values a mass edit shows where the items differ.
const int kFirstOfJanuary2000 = (2000 << 16) | (1 << 8) | 1;

// Whether two values of a field type agree for a mass edit. Values of
// another kind than the type holds (damaged files) never agree.
bool sameValue(const CFieldValue &a, const CFieldValue &b, int type)
{
    switch (type) {
    case CDataFile::DT_NUMBER: {
        const double *x = a.number();
        const double *y = b.number();
        return x && y && *x == *y;
    }
    case CDataFile::DT_INTEGER:
    case CDataFile::DT_TIME:
    case CDataFile::DT_DATE:
    case CDataFile::DT_RATING: {
        const int *x = a.integer();
        const int *y = b.integer();
        return x && y && *x == *y;
    }
    case CDataFile::DT_STRING:
    case CDataFile::DT_TEXT:
    case CDataFile::DT_CATEGORY:
    case CDataFile::DT_FIXEDCATEGORY: {
        const QString *x = a.text();
        const QString *y = b.text();
        return x && y && *x == *y;
    }
    case CDataFile::DT_TAGS: {
        const SDTCategorySet *x = a.categorySet();
        const SDTCategorySet *y = b.categorySet();
        return x && y && x->indexes == y->indexes;
    }
    case CDataFile::DT_AUTHORS: {
        const SDTStringList *x = a.stringList();
        const SDTStringList *y = b.stringList();
        return x && y && x->names == y->names;
    }
    case CDataFile::DT_FORMULA: {
        const SDTFormula *x = a.formula();
        const SDTFormula *y = b.formula();
        return x && y && x->formula == y->formula;
    }
    default:
        return true;
    }
}

// The value a differing field shows in a mass edit.
CFieldValue neutralValue(int type)
{
    switch (type) {
    case CDataFile::DT_NUMBER:
        return CFieldValue(0.0);
    case CDataFile::DT_INTEGER:
    case CDataFile::DT_TIME:
        return CFieldValue(0);
    case CDataFile::DT_DATE:
        return CFieldValue(kFirstOfJanuary2000);
    case CDataFile::DT_RATING:
        return CFieldValue(1);
    case CDataFile::DT_FORMULA:
        return CFieldValue(SDTFormula());
    default:
        // Texts, tags and authors: an empty value of the type.
        return CDataFile::newField(type);
    }
}

// Copies the part of a value that a mass edit carries (a formula's text
// only, never its results). False when the source holds nothing of the type.
bool copyMassValue(const CFieldValue &source, CFieldValue &target, int type)
{
    switch (type) {
    case CDataFile::DT_NUMBER:
        if (!source.number())
            return false;
        target = CFieldValue(*source.number());
        return true;
    case CDataFile::DT_INTEGER:
    case CDataFile::DT_DATE:
    case CDataFile::DT_RATING:
    case CDataFile::DT_TIME:
        if (!source.integer())
            return false;
        target = CFieldValue(*source.integer());
        return true;
    case CDataFile::DT_STRING:
    case CDataFile::DT_TEXT:
    case CDataFile::DT_CATEGORY:
    case CDataFile::DT_FIXEDCATEGORY:
        if (!source.text())
            return false;
        target = CFieldValue(*source.text());
        return true;
    case CDataFile::DT_TAGS:
        if (!source.categorySet())
            return false;
        target = CFieldValue(*source.categorySet());
        return true;
    case CDataFile::DT_AUTHORS:
        if (!source.stringList())
            return false;
        target = CFieldValue(*source.stringList());
        return true;
    case CDataFile::DT_FORMULA: {
        const SDTFormula *from = source.formula();
        if (!from)
            return false;
        SDTFormula *to = target.formula();
        if (!to) {
            target = CFieldValue(SDTFormula());
            to = target.formula();
        }
        to->formula = from->formula;
        return true;
    }
    case CDataFile::DT_LOCATION: {
        const SDTLocation *from = source.location();
        if (!from)
            return false;
        target = CFieldValue(*from);
        return true;
    }
    default:
        // Pictures, icons and the value-less types are never carried over.
        return false;
    }
}
} // namespace

void CMassEditValues::massEditCommonValues(CDataFile *data, CDataFile::slinedata *temp,
                                           const QList<int> &positions)
{
    if (!data || !temp)
        return;
    const QVector<CDataFile::sdtype> &fields = data->doc.fields;
    bool first = true;
    for (int position : positions) {
        if (position < 0 || position >= data->doc.items.size())
            continue;
        const CDataFile::slinedata *item = data->doc.items.at(position);
        if (!item)
            continue;
        const int count = qMin(fields.size(), qMin(temp->values.size(), item->values.size()));
        for (int j = 0; j < count; ++j) {
            const int type = fields.at(j).type;
            const CFieldValue &value = item->values.at(j);
            CFieldValue &common = temp->values[j];
            if (type == CDataFile::DT_LOCATION) {
                const SDTLocation *here = value.location();
                SDTLocation *shown = common.location();
                if (first) {
                    if (here)
                        common = CFieldValue(*here);
                } else if (here && shown && here->latitude != shown->latitude
                           && here->longitude != shown->longitude) {
                    // Only a place that differs in both co-ordinates is cleared.
                    *shown = SDTLocation();
                }
                continue;
            }
            if (first) {
                copyMassValue(value, common, type);
                continue;
            }
            if (!sameValue(value, common, type))
                common = neutralValue(type);
        }
        first = false;
    }
}

bool CMassEditValues::applyMassEdit(CDataFile *data, const CDataFile::slinedata *temp,
                                    const QList<int> &positions)
{
    if (!data || !temp)
        return false;
    const QVector<CDataFile::sdtype> &fields = data->doc.fields;
    bool applied = false;
    for (int position : positions) {
        if (position < 0 || position >= data->doc.items.size())
            continue;
        CDataFile::slinedata *item = data->doc.items.at(position);
        if (!item)
            continue;
        const int count = qMin(fields.size(), qMin(temp->values.size(), item->values.size()));
        bool changed = false;
        for (int j = 0; j < count; ++j) {
            if (temp->values.at(j).isNull())
                continue;
            if (copyMassValue(temp->values.at(j), item->values[j], fields.at(j).type))
                changed = true;
        }
        // The formulas read the values just written.
        if (changed) {
            data->calcFormula(item, position);
            applied = true;
        }
    }
    return applied;
}
