#ifndef CANONICALDOUBLE_H
#define CANONICALDOUBLE_H

#include <cmath>
#include <limits>

// A double read from outside: every NaN, whatever its sign and payload, becomes
// the one quiet NaN. The script engine keeps values in NaN-boxed form and takes
// a NaN with a payload for a pointer.
inline double canonicalDouble(double value)
{
    return std::isnan(value) ? std::numeric_limits<double>::quiet_NaN() : value;
}

#endif // CANONICALDOUBLE_H
