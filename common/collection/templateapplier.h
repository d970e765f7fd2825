#ifndef TEMPLATEAPPLIER_H
#define TEMPLATEAPPLIER_H

#include <QString>
#include <QVector>

#include "collection/datafile.h"

// Makes a collection follow an edited template: field definitions matched by
// field ID take over the edited properties, values of fields whose type
// changed are converted (through a text and a number), new fields get a
// default in every item and the default-values item, fields missing from the
// template go with their values, and the entry-form pages are replaced.
//
// Everything that refers to fields by position (saved filters, the quick
// search, the stored quick-search field and tag-filter state) follows the
// fields to their new positions; conditions on removed fields are dropped.
// The collection changes in memory only; saving is the caller's work.
class CTemplateApplier
{
public:
    // The two forms a value passes through when its type changes.
    struct sTextNumber
    {
        QString text;
        double number = 0.0;
    };

    static sTextNumber toTextNumber(const CFieldValue &value, int type);
    // A new value of type from the pair; types without a text or number form
    // keep their default.
    static CFieldValue fromTextNumber(const sTextNumber &pair, int type);
    // The value of oldType as a new value of newType (a fresh holder; value is
    // left as it is).
    static CFieldValue convert(const CFieldValue &value, int oldType, int newType);
    // floor(x + 0.5) that stays defined: NaN gives 0, the rest is clamped to
    // the int range.
    static int roundToInt(double x);

    static void apply(CDataFile *data, const QVector<CDataFile::sdtype> &fields,
                      const QVector<CDataFile::sentryform> &pages);

    // Field references by position, moved to newPosition[old] (-1: removed).
    // A condition on a removed field is dropped, and so is a group whose
    // conditions all went.
    static void remapFilter(CDataFile::sFilter &filter, const QVector<int> &newPosition);
    // The "filterEnaAndVal" state (one part per field, joined by "#") in the
    // new field order; new fields get an empty part. A state whose part count
    // is not the old field count is returned as it is.
    static QString remapTagFilterState(const QString &state, const QVector<int> &newPosition,
                                       int newCount);
    // The "fastSearchParam.fieldid" value: a position moves with its field
    // ("0" when the field went); a list of field IDs stays as it is.
    static QString remapSearchField(const QString &value, const QVector<int> &newPosition);
};

#endif // TEMPLATEAPPLIER_H
