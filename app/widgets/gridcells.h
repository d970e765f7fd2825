#ifndef GRIDCELLS_H
#define GRIDCELLS_H

#include <QPoint>
#include <QSize>

// The entry form's 8-pixel grid as field definitions store it: one word per
// position or size, bits 0-7 x or width and bits 8-15 y or height, in cells.
class CGridCells
{
public:
    static constexpr int kCell = 8;

    static QPoint point(int word)
    {
        return QPoint((word & 0xFF) * kCell, ((word >> 8) & 0xFF) * kCell);
    }
    static QSize size(int word) { return QSize((word & 0xFF) * kCell, ((word >> 8) & 0xFF) * kCell); }
    // Pixels to a word; each part is truncated to whole cells and kept to 8 bits.
    static int pack(int x, int y) { return ((y / kCell) & 255) * 256 + ((x / kCell) & 255); }
};

#endif // GRIDCELLS_H
