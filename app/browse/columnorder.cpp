/*
 * Prepares a table header for sorting and moving, then bubble-sorts its visible sections by list
 * position, leaving hidden ones out of the swaps.
 */
#include "browse/columnorder.h"

#include <QHeaderView>

void CColumnOrder::arrangeHeader(QHeaderView *header, const QVector<CDataFile::snames> &columns)
{
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);

    // Passes of neighbour swaps over the places the visible sections hold.
    QVector<int> places;
    QVector<int> positions;
    for (int s = 0; s < header->count() && s < columns.size(); ++s) {
        if (header->isSectionHidden(s))
            continue;
        // swapSections() takes visual indexes, so places stays fixed while positions follows each
        // swap: 3, 1, 2 becomes 1, 2, 3 in the first pass.
        places << header->visualIndex(s);
        positions << columns.at(s).listPos;
    }
    const int shown = places.size();
    for (int pass = 0; pass < shown; ++pass) {
        for (int j = 0; j + 1 < shown; ++j) {
            if (positions.at(j) > positions.at(j + 1)) {
                header->swapSections(places.at(j), places.at(j + 1));
                qSwap(positions[j], positions[j + 1]);
            }
        }
    }
}
