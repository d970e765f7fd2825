#include "peakmemory.h"

#include <QFile>
#include <QList>

namespace {
// A line of /proc/self/status in kB ("VmRSS:", "VmHWM:"); -1 when absent.
long statusKb(const char *key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key)) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            return parts.size() >= 2 ? parts.at(1).toLong() : -1;
        }
    }
    return -1;
}
} // namespace

CPeakMemory::CPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // "5" resets the peak to the present level.
    m_peakReset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    m_startKb = statusKb("VmRSS:");
    m_sampledKb = m_startKb;
    QObject::connect(&m_sampler, &QTimer::timeout, [this]() { m_sampledKb = qMax(m_sampledKb, statusKb("VmRSS:")); });
    m_sampler.start(20);
}

double CPeakMemory::growthMB() const
{
    long peak = qMax(m_sampledKb, statusKb("VmRSS:"));
    if (m_peakReset)
        peak = qMax(peak, statusKb("VmHWM:"));
    return (peak - m_startKb) / 1024.0;
}
