#ifndef CONSTRUCTBASEFILE_H
#define CONSTRUCTBASEFILE_H

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

class CDataFile;

// The standard book collection, built in code.
//
// Empties data (CDataFile::clearDoc) and fills it with the 34 book fields on
// the pages "Main" and "Item details", their value lists, table columns,
// entry-form geometry, item-preview placement and default values. The title
// is stored as given (blanks included), the icon as given (a null image is an
// empty icon); page icons are read from imagesFolder (ending with "/") as
// "grp1.png" and "grp2.png". The identity is fresh (newCollectionIdentity).
// File name, folder, date format and picture options are left to the caller.
void constructBaseFile(CDataFile *data, const QString &title, const QImage &icon,
                       const QString &imagesFolder);

// The value list of a field of the standard collection, by its ID ("date",
// "stat", "format", "subj", "genre", "series", "lang", "country", "psize",
// "rar", "condition"); empty for any other ID.
QVector<QString> standardValueList(const QString &fieldId);

// The built-in country list offered for persons: the distinct names of the
// standard "country" value list, sorted by code unit.
QStringList standardCountryNames();

// The item-preview zone and layout number of the standard placement for a
// field ID; false (and nothing written) for an ID without one.
bool standardPreviewPlace(const QString &fieldId, int *zone, int *layoutNo);

// A fresh identity for a new collection: 62 random bits from the program's
// random source, as lower-case hexadecimal without leading zeros. Collections
// made within the same second get different identities.
QString newCollectionIdentity();

#endif // CONSTRUCTBASEFILE_H
