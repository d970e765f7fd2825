#ifndef SCALEDTEXT_H
#define SCALEDTEXT_H

#include <QList>
#include <QStringList>

class QAbstractButton;
class QFont;
class QString;
class QWidget;

// Checks of text shown at a text scale, measured with the font a widget
// really draws with (never a font's stated figures).

// A data column "scale" with one row per text scale given, named as the
// Preferences name it ("Normal", "Large", "Big").
void pkAddScaleRows(const QList<double> &scales = {1.0, 1.5, 2.0});

// The pixel size of the font a widget really draws with.
int pkDrawnPixels(const QWidget *widget);

// A text scale's name in screenshot names: "normal", "large" or "big".
QString pkScaleName(double scale);

// The lines of a button's label that do not fit its contents, measured in
// the font it draws with.
QStringList pkCutLabelLines(const QAbstractButton *button);

// Between 1.6 and 2.6 times as large: text drawn at twice the size, as
// measured in grabs (whole pixels, the font's own hinting).
bool pkAboutTwice(int normal, int big);

// The height of the ink of text drawn in font on a blank canvas: what a
// line of it shows when nothing cuts it.
int pkTextInkRows(const QString &text, const QFont &font);

#endif // SCALEDTEXT_H
