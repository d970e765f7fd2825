#ifndef DRAWMODE_H
#define DRAWMODE_H

class CDataFile;

// The switches handed to every page and item drawing call. In use:
// page editor {off, off, switchable, editor grid}; thumbnails {on, off, on,
// no grid}; printed pages {off, on, on, no grid}; card pictures {on, on, on,
// no grid}.
class CDrawMode
{
public:
    CDrawMode() = default;
    CDrawMode(bool preview, bool withData, bool boundaries, CDataFile *file = nullptr)
        : preview(preview), withData(withData), boundaries(boundaries), file(file) {}

    bool preview = false;     // thumbnail or card picture: no placeholder icons
    bool withData = false;    // a record is bound: values and pictures are shown
    bool boundaries = true;   // outline frames without a border of their own
    double gridStepX = 0;     // grid lines, drawn when both steps exceed 1
    double gridStepY = 0;
    CDataFile *file = nullptr; // whose picture store serves bound pictures
};

#endif // DRAWMODE_H
