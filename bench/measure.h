#ifndef MEASURE_H
#define MEASURE_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

// Resident memory in kB from /proc/self/status ("VmRSS" or "VmHWM").
inline long procStatus(const char *key)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(key)) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            return parts.size() >= 2 ? parts.at(1).toLong() : -1;
        }
    }
    return -1;
}

// Measures one operation: wall time and how far the peak resident memory
// rose above the memory in use when it started.
class CMeasure
{
public:
    CMeasure()
    {
        QFile f("/proc/self/clear_refs");
        if (f.open(QIODevice::WriteOnly))
            f.write("5"); // resets the peak to the current value
        m_startRss = procStatus("VmRSS:");
        m_timer.start();
    }
    double seconds() const { return m_timer.nsecsElapsed() / 1e9; }
    double peakMB() const { return (procStatus("VmHWM:") - m_startRss) / 1024.0; }

private:
    QElapsedTimer m_timer;
    long m_startRss;
};

// Runs work 5 times and prints the median time with the peak memory rise of
// the last run.
inline void reportMedian(const char *name, const std::function<void()> &work)
{
    std::vector<double> times;
    double peak = 0;
    for (int run = 0; run < 5; ++run) {
        CMeasure measure;
        work();
        times.push_back(measure.seconds());
        peak = measure.peakMB();
    }
    std::sort(times.begin(), times.end());
    std::printf("%-38s median %8.2f ms  peak +%6.1f MB\n", name, times[2] * 1000, peak);
}

#endif // MEASURE_H
