/*
 * Runs a watcher thread beside the guarded scope; the destructor sets m_done under the mutex,
 * wakes the watcher and joins it.
 */
#include "hangguard.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "testenv.h"

CHangGuard::CHangGuard(const QString &what) : m_what(what.toUtf8())
{
    const int ceilingMs = pkWorkCeilingMs();
    m_watch = std::thread([this, ceilingMs] {
        std::unique_lock<std::mutex> lock(m_mutex);
        // False only when the ceiling passed with m_done unset; a spurious wake-up waits on.
        if (m_finished.wait_for(lock, std::chrono::milliseconds(ceilingMs), [this] { return m_done; }))
            return;
        std::fprintf(stderr, "FAIL!  : %s did not return within %d s\n", m_what.constData(),
                     ceilingMs / 1000);
        std::fflush(stderr);
        std::_Exit(1);
    });
}

CHangGuard::~CHangGuard()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_finished.notify_all();
    m_watch.join();
}
