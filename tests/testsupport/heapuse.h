#ifndef HEAPUSE_H
#define HEAPUSE_H

#include <QVector>

// What the process holds, for the tests of memory over long use.

// The resident memory in MB (/proc/self/status).
double pkResidentMB();
// The bytes the C library's allocator has handed out and not taken back
// (mallinfo2: blocks in use and mapped blocks), in MB; -1 where it cannot say.
double pkHeapInUseMB();
// The growth per step of values over their positions from `from` on: the
// median of the slopes between every two of them (Theil-Sen), which a
// single outlier does not move.
double pkSlope(const QVector<double> &values, int from = 0);

#endif // HEAPUSE_H
