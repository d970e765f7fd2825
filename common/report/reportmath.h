#ifndef REPORTMATH_H
#define REPORTMATH_H

#include <QPointF>

// Small pure functions of the report engine, also used by the card list and
// the picture adjustment dialog.

// The scale that fits a w x h picture into a boxW x boxH box keeping its
// aspect ratio (it may enlarge), and the offsets (truncated) that centre the
// scaled picture in the box. A 0 x 0 (or negative) source has no scale: the
// result is 0 with offsets 0. Offsets that do not fit an int become 0.
double calcFitScale(int w, int h, int boxW, int boxH, int &offX, int &offY);

// value rounded at digits decimal digits (negative digits: tens, hundreds,
// ...); halves go toward positive infinity.
double cround(double value, int digits);

// Whole degrees, 0 to 360, from the direction origin -> a to origin -> b,
// measured from +y toward +x. 0 when a or b is the origin.
double findAngleBetweenVectors(QPointF *origin, QPointF *a, QPointF *b);

// A double as an int: truncated toward zero; NaN and values beyond int range
// give fallback instead of an undefined conversion.
int truncToInt(double value, int fallback = 0);

#endif // REPORTMATH_H
