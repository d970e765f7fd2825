#ifndef WORKGATE_H
#define WORKGATE_H

#include <condition_variable>
#include <mutex>

// A gate that work on other threads waits at until the test opens it, for
// tests that decide which thread is busy when.
class CWorkGate
{
public:
    void open();
    // Waits here until the gate is open.
    void pass();
    // Waits until n pieces of work have come to the gate.
    void awaitWaiting(int n);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_waiting = 0;
};

#endif // WORKGATE_H
