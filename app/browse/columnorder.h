#ifndef COLUMNORDER_H
#define COLUMNORDER_H

#include <QVector>

class QHeaderView;

// The order of an item table's visible columns.
class CColumnOrder
{
public:
    // Moves the visible sections into ascending list position (listPositions
    // by logical column; equal positions keep the order they had): passes of
    // neighbour swaps over the places the visible sections hold.
    static void orderVisibleSections(QHeaderView *header, const QVector<int> &listPositions);
};

#endif // COLUMNORDER_H
