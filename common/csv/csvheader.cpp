/*
 * Maps the first record of a CSV file to field positions and tells whether the next record merely
 * repeats the field titles. The list that columns() returns is meant to be handed to
 * isTitlesRow(), which compares cells by position. Two further helpers build the shortened name
 * lists for messages. A null collection gives an empty or false result throughout.
 */
#include "csv/csvheader.h"

#include "collection/datafile.h"

namespace {

bool sameTitle(const QString &cell, const QString &title)
{
    return QString::compare(cell.trimmed(), title.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

QList<int> CCsvHeader::columns(const CDataFile *data, const QStringList &cells)
{
    QList<int> columns;
    if (!data)
        return columns;
    const QVector<CDataFile::sdtype> &fields = data->doc.fields;
    // IDs are resolved for the whole row first, which also gives the list one entry per cell, so
    // the title pass can assign by index.
    for (const QString &cell : cells)
        columns.append(data->indexByFieldID(cell));
    // Titles second, so that a field named by its ID keeps that column.
    for (int column = 0; column < cells.size(); ++column) {
        if (columns.at(column) >= 0 || cells.at(column).trimmed().isEmpty())
            continue;
        for (int field = 0; field < fields.size(); ++field) {
            // A field already taken is passed over. With a field titled "R.Year" whose ID is
            // "date", the cells "R.Year", "date" give column 1 the field and leave column 0 at -1.
            // Two columns with one title go to two fields of that title, in field order.
            if (!columns.contains(field) && sameTitle(cells.at(column), fields.at(field).title)) {
                columns[column] = field;
                break;
            }
        }
    }
    return columns;
}

bool CCsvHeader::isTitlesRow(const CDataFile *data, const QStringList &cells,
                             const QList<int> &columns)
{
    // The positions were made for the first record; a row of another length cannot be compared
    // cell by cell.
    if (!data || cells.size() != columns.size())
        return false;
    const QVector<CDataFile::sdtype> &fields = data->doc.fields;
    bool any = false;
    for (int column = 0; column < cells.size(); ++column) {
        const int field = columns.at(column);
        if (field < 0 || field >= fields.size())
            continue;
        // One differing cell is enough to make the row an item; columns without a field are not
        // compared.
        if (!sameTitle(cells.at(column), fields.at(field).title))
            return false;
        any = true;
    }
    // Stays false when no column fills a field, so such a row is not taken for titles.
    return any;
}

QString CCsvHeader::fieldIds(const CDataFile *data, int count)
{
    QStringList ids;
    if (!data)
        return QString();
    for (const CDataFile::sdtype &field : data->doc.fields) {
        // Tested before appending, so the ellipsis appears only if a further field exists: count 2
        // gives "a, b" for two fields and "a, b, …" for three.
        if (ids.size() == count) {
            ids.append(QString(QChar(0x2026)));
            break;
        }
        ids.append(field.fieldId);
    }
    return ids.join(QStringLiteral(", "));
}

QString CCsvHeader::importedFieldNames(const CDataFile *data, int count)
{
    return importedFieldNameList(data, count).join(QStringLiteral(", "));
}

QStringList CCsvHeader::importedFieldNameList(const CDataFile *data, int count)
{
    QStringList names;
    if (!data)
        return names;
    for (const CDataFile::sdtype &field : data->doc.fields) {
        if (field.type == CDataFile::DT_NONE || field.type == CDataFile::DT_RESERVED
            || field.type == CDataFile::DT_FORMULA || field.type == CDataFile::DT_ICON)
            continue;
        // Comes after the type filter, so a skipped field at the end does not cause an ellipsis.
        if (names.size() == count) {
            names.append(QString(QChar(0x2026)));
            break;
        }
        const QString title = field.title.simplified();
        // A title is matched in any letter case: the one shown is enough.
        names.append(title.isEmpty() ? field.fieldId
                     : sameTitle(title, field.fieldId)
                         ? title
                         : title + QStringLiteral(" (") + field.fieldId + QLatin1Char(')'));
    }
    return names;
}
