#ifndef CSVCELLS_H
#define CSVCELLS_H

#include <QString>
#include <QStringList>

#include "collection/datafile.h"

// The text of one CSV cell for an item value, and back. Numbers and
// locations are written so that reading them back gives the same double;
// times keep their seconds. Image List cells are made by the caller (the
// pictures are copied as files).
class CCsvCells
{
public:
    // How the Rating and Authors cells look: the "all items" export writes
    // asterisks, the table exports black stars; both write stored names.
    enum RatingMarks { Asterisks, Stars };

    // The cell text of a field's value (empty for Image List, Icon and the
    // separators).
    static QString cellText(const CDataFile *data, const CDataFile::slinedata *item, int field,
                            RatingMarks marks);
    // The cell quoted: each double quote doubled, one double quote each side.
    static QString quoted(const QString &text);
    // The shortest text that reads back as the same double.
    static QString numberText(double value);

    // Converts a cell text into the item's value of field (not Image List);
    // Authors go through CDataFile::addPerson, with the index when given.
    // A Tags value that is not in the field's value list is not taken: left,
    // when given, gets each such value (as trimmed).
    static void setFromText(CDataFile *data, CDataFile::slinedata *item, int field,
                            const QString &text, CPersonIndex *persons = nullptr,
                            QStringList *left = nullptr);
    // A number read with its sign and exponent ("," as decimal point);
    // 0 when the text is no number.
    static double readNumber(const QString &text);
};

#endif // CSVCELLS_H
