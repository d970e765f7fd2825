#ifndef BACKGROUND_H
#define BACKGROUND_H

#include <QColor>
#include <QImage>
#include <QtGlobal>

// The background of a report page, and the outcome of the colour dialog.
// mode: 1 the picture at its natural size, 2 the picture stretched over the
// page, 3 and 4 the colour only, 255 no background (a new page) or a
// cancelled colour dialog.
struct background
{
    QColor color;
    QImage image;   // may be null
    quint8 mode = 255;
};

#endif // BACKGROUND_H
