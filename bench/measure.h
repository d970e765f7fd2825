#ifndef MEASURE_H
#define MEASURE_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>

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

// Processor time of the whole process, every thread, in seconds: in user
// space and in the system's calls on its behalf.
struct SProcessorTime
{
    double user = 0;
    double system = 0;

    static SProcessorTime now()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
        return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
    }
};

// Measures one operation: wall time, the processor time all threads spent
// meanwhile (whether it waited or worked, and where) and how far the peak
// resident memory rose above the memory in use when it started.
class CMeasure
{
public:
    CMeasure()
    {
        QFile f("/proc/self/clear_refs");
        if (f.open(QIODevice::WriteOnly))
            f.write("5"); // resets the peak to the current value
        m_startRss = procStatus("VmRSS:");
        m_startTime = SProcessorTime::now();
        m_timer.start();
    }
    double seconds() const { return m_timer.nsecsElapsed() / 1e9; }
    SProcessorTime processorTime() const
    {
        const SProcessorTime now = SProcessorTime::now();
        return {now.user - m_startTime.user, now.system - m_startTime.system};
    }
    double peakMB() const { return (procStatus("VmHWM:") - m_startRss) / 1024.0; }

private:
    QElapsedTimer m_timer;
    long m_startRss;
    SProcessorTime m_startTime;
};

// The median time and the highest peak of several runs of one round.
struct SRunStats
{
    double medianSeconds = 0;
    double peakMB = 0;
};

inline SRunStats measureRuns(int runs, const std::function<void()> &round)
{
    std::vector<double> seconds;
    SRunStats stats;
    for (int r = 0; r < runs; ++r) {
        CMeasure measure;
        round();
        seconds.push_back(measure.seconds());
        stats.peakMB = std::max(stats.peakMB, measure.peakMB());
    }
    std::sort(seconds.begin(), seconds.end());
    stats.medianSeconds = seconds.empty() ? 0 : seconds[seconds.size() / 2];
    return stats;
}

// Runs work 5 times and prints the median time with the highest peak memory rise.
inline void reportMedian(const char *name, const std::function<void()> &work)
{
    const SRunStats stats = measureRuns(5, work);
    std::printf("%-38s median %8.2f ms  peak +%6.1f MB\n", name, stats.medianSeconds * 1000, stats.peakMB);
}

// The median of several runs with the lowest and the highest beside it: a
// figure of fresh processes on a shared machine is never one number. The
// median of an even count is the mean of the two middle runs.
struct SSpread
{
    double median = 0;
    double min = 0;
    double max = 0;
    int runs = 0;

    template <typename Values>
    static SSpread of(const Values &values)
    {
        std::vector<double> sorted(values.begin(), values.end());
        SSpread s;
        s.runs = int(sorted.size());
        if (sorted.empty())
            return s;
        std::sort(sorted.begin(), sorted.end());
        const size_t mid = sorted.size() / 2;
        s.median = sorted.size() % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
        s.min = sorted.front();
        s.max = sorted.back();
        return s;
    }
};

// "0.412 s (0.398–0.431)": the median with its unit and the range of the
// runs; printf format of the numbers in number (e.g. "%.3f", "%+.1f"), unit
// may be empty.
inline std::string spreadText(const SSpread &s, const char *unit = "s", const char *number = "%.3f")
{
    char median[64];
    char low[64];
    char high[64];
    std::snprintf(median, sizeof median, number, s.median);
    std::snprintf(low, sizeof low, number, s.min);
    std::snprintf(high, sizeof high, number, s.max);
    std::string text(median);
    if (unit && *unit)
        text += std::string(" ") + unit;
    if (s.runs > 1)
        text += std::string(" (") + low + "\u2013" + high + ")";
    return text;
}

template <typename Values>
std::string spreadText(const Values &values, const char *unit = "s", const char *number = "%.3f")
{
    return spreadText(SSpread::of(values), unit, number);
}

#endif // MEASURE_H
