/*
 * One condition variable serves both directions: arrivals wake the test, opening wakes the
 * workers.
 */
#include "workgate.h"

void CWorkGate::open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
}

void CWorkGate::pass()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Counts arrivals; passing the gate does not lower it.
    ++m_waiting;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_open; });
}

void CWorkGate::awaitWaiting(int n)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this, n] { return m_waiting >= n; });
}
