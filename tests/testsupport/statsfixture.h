#ifndef STATSFIXTURE_H
#define STATSFIXTURE_H

#include <QJsonObject>
#include <QString>

#include "collection/datafile.h"
#include "stats/statstypes.h"

// Collections and statistic items for the tests of the statistics panel.

// Fills data from a JSON description (tests/fixtures/stats-collection.json):
// fields with id, type, values and flags, the currency settings and items
// whose values are given by field ID (Tags as index lists, Time as [h, m, s],
// Image List as a picture count).
void pkFillStatsCollection(CDataFile &data, const QJsonObject &description);
QJsonObject pkReadJson(const QString &path);
// Appends an item with value holders for every field.
CDataFile::slinedata *pkAddStatsItem(CDataFile &data);
// An item of the given kind and type with its field IDs.
itemStats pkStatItem(int kind, const QString &dataField = QString(), const QString &source = QString(),
                     const QString &quantity = QString(), int format = 0, const QString &script = QString());

// A stored statistic setting named name of these items, as the collection
// keeps it in its statistics settings.
QString pkStatsEntry(const QString &name, const QList<itemStats> &items);

#endif // STATSFIXTURE_H
