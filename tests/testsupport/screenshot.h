#ifndef SCREENSHOT_H
#define SCREENSHOT_H

#include <QImage>

class QRect;
class QString;
class QWidget;

// Grabs widget (the grab must work) and, when PK_SCREENSHOT_DIR is set, saves
// the picture there under name, for a person to look at. Returns the grab,
// for the test to check what it shows.
QImage pkSaveShot(QWidget *widget, const QString &name);

// Whether the area of image holds drawn text or lines: enough pixels stand
// out (by more than 40 grey levels) from the area's most common shade.
bool pkHasInk(const QImage &image, const QRect &area);

// The height of the rows of the area where something stands out (by more
// than 60 grey levels) from the area's commonest shade: the height of the
// text drawn there, first ink row to last.
int pkInkRows(const QImage &image, const QRect &area);

// The width of the columns of the area where something stands out (by more
// than 60 grey levels) from the area's commonest shade: first ink column to
// last.
int pkInkColumns(const QImage &image, const QRect &area);

// The contrast ratio (1 to 21, as for readable text) between the area's most
// common shade and the shade that differs most from it: what text drawn there
// reads against its background.
double pkContrast(const QImage &image, const QRect &area);

#endif // SCREENSHOT_H
