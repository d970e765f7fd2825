#ifndef PEAKMEMORY_H
#define PEAKMEMORY_H

#include <QTimer>

// How far the process's resident memory rose above its level at
// construction, in MB: the kernel's peak where it can be reset, and samples
// taken every 20 ms by the event loop besides, whichever is higher.
class CPeakMemory
{
public:
    CPeakMemory();
    double growthMB() const;

private:
    long m_startKb;
    long m_sampledKb;
    bool m_peakReset;
    QTimer m_sampler;
};

#endif // PEAKMEMORY_H
