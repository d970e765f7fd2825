#ifndef CSVHEADER_H
#define CSVHEADER_H

#include <QList>
#include <QString>
#include <QStringList>

class CDataFile;

// The head of a CSV file to import: which field each column fills, and
// whether the second record is the row of field titles that the program's
// own export writes under the field IDs (any other file begins its items
// there).
class CCsvHeader
{
public:
    // One field position per cell of the first record, -1 for a column that
    // fills no field. A cell names a field by its ID; a cell that is no ID
    // names the first field with that title (blanks around it and letter
    // case aside) that no other column names.
    static QList<int> columns(const CDataFile *data, const QStringList &cells);
    // Whether the record holds, in every column that fills a field, that
    // field's title (blanks around it and letter case aside).
    static bool isTitlesRow(const CDataFile *data, const QStringList &cells,
                            const QList<int> &columns);
    // The field IDs of the collection joined by ", ", at most count of them
    // and "…" when there are more: what a first record may name.
    static QString fieldIds(const CDataFile *data, int count);
    // The fields an import fills, each as its title with its ID in
    // brackets ("R.Year (date)"; the title alone when it is the ID), joined
    // by ", ", at most count of them and "…" when there are more: what a
    // first record may name to fill them. Separators, formulas and the
    // thumbnail are left out: no column fills them.
    static QString importedFieldNames(const CDataFile *data, int count);
    // The same names, one an entry.
    static QStringList importedFieldNameList(const CDataFile *data, int count);
};

#endif // CSVHEADER_H
