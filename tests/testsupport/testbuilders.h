#ifndef TESTBUILDERS_H
#define TESTBUILDERS_H

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include "collection/datafile.h"

// Builders of field definitions, typed values and layouts for test collections.

// A field of type with the identity id and flags; the rest as a new field has it.
CDataFile::sdtype makeField(int type, const QString &id, int flags = 0);
// A field of type with a title, the identity id and its value list (the
// values of a Tags field, the default formula of a Formula field).
CDataFile::sdtype makeTitledField(int type, const QString &title, const QString &id,
                                  const QVector<QString> &values = {});

// A Tags value: positions in the field's value list.
CFieldValue tags(const QList<int> &indexes);
// A list of names (Authors, Persons).
CFieldValue names(const QStringList &list);
CFieldValue location(double lat, double lon);

// A stored date: year, month and day packed as (y << 16) | (m << 8) | d; 0
// for an open month or day.
int packDate(int y, int m, int d);

// A layout block of fieldId in zone: no separator, left aligned, no picture;
// colours and fonts as a new block has them.
CDataFile::layoutBlock makeBlock(int zone, const QString &fieldId);
CDataFile::layoutType makeLayout(const QString &name, const QList<CDataFile::layoutBlock> &blocks,
                                 const QString &templateName = QStringLiteral("default"));

#endif // TESTBUILDERS_H
