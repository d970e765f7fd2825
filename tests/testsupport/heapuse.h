#ifndef HEAPUSE_H
#define HEAPUSE_H

#include <QVector>

#include <cstddef>

// What the process holds, for the tests of memory over long use.

#if defined(__SANITIZE_ADDRESS__)
#define PK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PK_ADDRESS_SANITIZER 1
#endif
#endif

// The resident memory in MB (/proc/self/status).
double pkResidentMB();
// The bytes the allocator has handed out and not taken back, in MB; -1
// where it cannot say. The C library's (mallinfo2: blocks in use and mapped
// blocks); under the address sanitizer, which serves every allocation, its
// own, without the freed blocks waiting in its quarantine.
double pkHeapInUseMB();
// What the process holds, as this build measures it truly: the resident
// memory, but under the address sanitizer the allocator's bytes in use
// (there the resident memory keeps freed blocks a while, a quarter of a
// gigabyte of them, and the shadow of every page ever touched).
double pkHeldMB();
// Has every thread allocate from one heap (glibc's arenas; nothing under
// the address sanitizer). Called before any thread starts, from a static
// initializer: with a heap per thread, which of them keep free pages, and
// how many, follows how the machine happened to schedule the pool's threads.
bool pkOneHeapForAllThreads();
// Hands the pages the allocator holds free back to the system, as the
// program does after long work (nothing under the address sanitizer): how
// much free memory the allocator keeps is its own choice, not the program's.
void pkGiveBackFreePages();
// Whether the C library's allocator maps a block of that size on its own
// (and unmaps it again when it is freed) instead of keeping it in a heap: a
// block of it is taken and given back. False where that cannot be seen.
bool pkMapsAlone(size_t bytes);
// What pkHeldMB() measures, for the tests' lines: "resident" or "allocated".
const char *pkHeldName();
// The growth per step of values over their positions from `from` on: the
// median of the slopes between every two of them (Theil-Sen), which a
// single outlier does not move.
double pkSlope(const QVector<double> &values, int from = 0);

#endif // HEAPUSE_H
