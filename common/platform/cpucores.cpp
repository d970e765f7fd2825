/*
 * Takes the smaller of the process's affinity count and the toolkit's count.
 */
#include "platform/cpucores.h"

#include <QThread>

#ifdef Q_OS_LINUX
#include <sched.h>
#endif

int CCpuCores::usable()
{
#ifdef Q_OS_LINUX
    cpu_set_t set;
    CPU_ZERO(&set);
    // Fails where the kernel's mask outgrows cpu_set_t; the toolkit's count then serves.
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int allowed = CPU_COUNT(&set);
        if (allowed > 0)
            return qMin(allowed, qMax(1, QThread::idealThreadCount()));
    }
#endif
    return qMax(1, QThread::idealThreadCount());
}
