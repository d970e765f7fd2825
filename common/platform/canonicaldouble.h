#ifndef CANONICALDOUBLE_H
#define CANONICALDOUBLE_H

#include <QtGlobal>

#include <cstring>
#include <limits>

// A double read from outside. A NaN with a payload becomes the one quiet NaN:
// the script engine keeps values in NaN-boxed form and takes such a NaN for a
// pointer. The two plain quiet NaNs, 7FF8... and FFF8... (what failed formulas
// give on x86 and what stored files hold), are safe there and stay as read,
// so a file read and written again keeps its bytes.
inline double canonicalDouble(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    const quint64 magnitude = bits & ~(quint64(1) << 63);
    const quint64 quietNaN = 0x7FF8000000000000ull;
    if (magnitude > 0x7FF0000000000000ull && magnitude != quietNaN)
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

#endif // CANONICALDOUBLE_H
