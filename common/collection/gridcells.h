#ifndef GRIDCELLS_H
#define GRIDCELLS_H

#include <QPoint>
#include <QRect>
#include <QSize>

// The entry form's 8-pixel grid as field definitions store it: one word per
// position or size, bits 0-7 x or width and bits 8-15 y or height, in cells.
class CGridCells
{
public:
    static constexpr int kCell = 8;

    // Cells to a word; each part kept to 8 bits.
    static int packCells(int x, int y) { return (x & 0xFF) | ((y & 0xFF) << 8); }
    // Pixels to a word; each part is truncated to whole cells and kept to 8 bits.
    static int pack(int x, int y) { return packCells(x / kCell, y / kCell); }

    // A position and a size word as one rectangle, in cells.
    static QRect cells(int posWord, int sizeWord)
    {
        return QRect(posWord & 0xFF, (posWord >> 8) & 0xFF, sizeWord & 0xFF, (sizeWord >> 8) & 0xFF);
    }
    // A word in pixels.
    static QPoint point(int word) { return QPoint((word & 0xFF) * kCell, ((word >> 8) & 0xFF) * kCell); }
    static QSize size(int word) { return QSize((word & 0xFF) * kCell, ((word >> 8) & 0xFF) * kCell); }
};

#endif // GRIDCELLS_H
