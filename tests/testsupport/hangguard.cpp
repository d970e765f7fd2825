#include "hangguard.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

CHangGuard::CHangGuard(const QString &what, int ceilingSeconds) : m_what(what.toUtf8())
{
    m_watch = std::thread([this, ceilingSeconds] {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_finished.wait_for(lock, std::chrono::seconds(ceilingSeconds), [this] { return m_done; }))
            return;
        std::fprintf(stderr, "FAIL!  : %s did not return within %d s\n", m_what.constData(),
                     ceilingSeconds);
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
