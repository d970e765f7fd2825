/*
 * Turns doubles into ints within range, fits one box into another, rounds to decimal digits and
 * measures the angle between two directions. The functions keep no state.
 */
#include "report/reportmath.h"

#include <cmath>
#include <climits>

int truncToInt(double value, int fallback)
{
    if (!std::isfinite(value))
        return fallback;
    const double t = std::trunc(value);
    if (t < double(INT_MIN) || t > double(INT_MAX))
        return fallback;
    return int(t);
}

double calcFitScale(int w, int h, int boxW, int boxH, int &offX, int &offY)
{
    const double sw = w;
    const double sh = h;
    const double bw = boxW;
    const double bh = boxH;
    if (sw <= 0 && sh <= 0) {
        // Nothing to fit: no scale, no offsets (an infinite scale would
        // spread inf and NaN through every caller).
        offX = 0;
        offY = 0;
        return 0;
    }
    // A zero side gives an infinite ratio on that axis; the other decides.
    const double rw = sw > 0 ? bw / sw : INFINITY;
    const double rh = sh > 0 ? bh / sh : INFINITY;
    // The smaller ratio fits both axes: 200 x 100 into 100 x 100 gives 0.5 and 1, so 0.5, with
    // offsets 0 and 25.
    const double s = rw < rh ? rw : rh;
    offX = truncToInt((bw - sw * s) * 0.5);
    offY = truncToInt((bh - sh * s) * 0.5);
    return s;
}

double cround(double value, int digits)
{
    double p = 1.0;
    if (digits > 0) {
        for (int i = 0; i < digits; ++i)
            p *= 10;
    } else {
        for (int i = 0; i < -digits; ++i)
            p /= 10;
    }
    // cround(1234, -2) has p = 0.01: 12.34 + 0.5 floors to 12, giving 1200. -2.5 at 0 digits gives
    // -2.
    return std::floor(value * p + 0.5) / p;
}

double findAngleBetweenVectors(QPointF *origin, QPointF *a, QPointF *b)
{
    if (a->x() == origin->x() && a->y() == origin->y())
        return 0;
    if (b->x() == origin->x() && b->y() == origin->y())
        return 0;
    const double alpha = std::atan2(a->x() - origin->x(), a->y() - origin->y());
    const double beta = std::atan2(b->x() - origin->x(), b->y() - origin->y());
    const double d = (beta - alpha) * 180.0 / 3.141592653589793;
    int n = int(std::floor(d + 0.5));
    // From +x (90) to +y (0) the difference is -90, returned as 270.
    if (n < 0)
        n += 360;
    return n;
}
