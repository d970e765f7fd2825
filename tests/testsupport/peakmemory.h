#ifndef PEAKMEMORY_H
#define PEAKMEMORY_H

#include <QTimer>

// How far the memory the process holds rose above its level at construction,
// in MB, at its highest. Ordinarily that is the resident memory: the kernel's
// peak where it can be reset, and samples taken every 20 ms by the event loop
// besides, whichever is higher. Under the address sanitizer the resident
// memory says little of what the code holds (freed blocks wait in its
// quarantine, a quarter of a gigabyte by default, and its shadow grows with
// every page touched), so there it is the heap's live bytes, counted at every
// allocation and free, short peaks included.
class CPeakMemory
{
public:
    CPeakMemory();
    double growthMB() const;

private:
    qint64 m_startBytes;
    qint64 m_sampledBytes;
    bool m_peakReset;
    QTimer m_sampler;
};

#endif // PEAKMEMORY_H
