#ifndef PEAKMEMORY_H
#define PEAKMEMORY_H

#include <sys/resource.h>

// The process's peak resident memory so far, in KiB.
inline long peakKiB()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

#endif // PEAKMEMORY_H
