#include "peakmemory.h"

#include <QFile>
#include <QList>

#include "heapuse.h"

#ifdef PK_ADDRESS_SANITIZER
#include <atomic>
#include <cstddef>

// The sanitizer's allocator interface (not every compiler ships its header).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void *, size_t),
                                              void (*freeHook)(const volatile void *));
int __sanitizer_get_ownership(const volatile void *p);
size_t __sanitizer_get_allocated_size(const volatile void *p);
}
#endif

namespace {
#ifdef PK_ADDRESS_SANITIZER
// Live heap bytes since the hooks went in (below zero when older blocks are
// freed), and the highest value since the last reset.
std::atomic<long long> g_liveBytes{0};
std::atomic<long long> g_peakBytes{0};

void countMalloc(const volatile void *, size_t size)
{
    const long long now = g_liveBytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed)
                          + static_cast<long long>(size);
    long long peak = g_peakBytes.load(std::memory_order_relaxed);
    while (now > peak && !g_peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void countFree(const volatile void *p)
{
    // Runs before the sanitizer checks the pointer: a bad free is its to report.
    if (p && __sanitizer_get_ownership(p))
        g_liveBytes.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(p)),
                              std::memory_order_relaxed);
}

// Before main(), while the process has one thread: the hooks cannot be
// taken out again, nor put in safely while other threads allocate.
const bool g_hooked = __sanitizer_install_malloc_and_free_hooks(countMalloc, countFree) != 0;

bool resetPeak()
{
    g_peakBytes.store(g_liveBytes.load());
    return g_hooked;
}

qint64 presentBytes()
{
    return g_liveBytes.load();
}

qint64 peakBytes()
{
    return g_peakBytes.load();
}
#else
// A line of /proc/self/status in bytes ("VmRSS:", "VmHWM:"); -1 when absent.
qint64 statusBytes(const char *key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key)) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            return parts.size() >= 2 ? parts.at(1).toLongLong() * 1024 : -1;
        }
    }
    return -1;
}

bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // "5" resets the kernel's peak to the present level.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

qint64 presentBytes()
{
    return statusBytes("VmRSS:");
}

qint64 peakBytes()
{
    return statusBytes("VmHWM:");
}
#endif
} // namespace

CPeakMemory::CPeakMemory()
{
    m_peakReset = resetPeak();
    m_startBytes = presentBytes();
    m_sampledBytes = m_startBytes;
    QObject::connect(&m_sampler, &QTimer::timeout, [this]() { m_sampledBytes = qMax(m_sampledBytes, presentBytes()); });
    m_sampler.start(20);
}

double CPeakMemory::growthMB() const
{
    qint64 peak = qMax(m_sampledBytes, presentBytes());
    if (m_peakReset)
        peak = qMax(peak, peakBytes());
    return (peak - m_startBytes) / (1024.0 * 1024.0);
}
