#ifndef COLUMNORDER_H
#define COLUMNORDER_H

#include <QVector>

#include "collection/datafile.h"

class QHeaderView;

// The header of an item table whose columns are the collection's list columns.
class CColumnOrder
{
public:
    // Sort indicator shown, sections clickable and movable, and the visible
    // sections in ascending list position (equal positions keep field order).
    static void arrangeHeader(QHeaderView *header, const QVector<CDataFile::snames> &columns);
};

#endif // COLUMNORDER_H
