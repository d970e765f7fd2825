#ifndef WORKERTASK_H
#define WORKERTASK_H

#include <QString>

#include <functional>

class CProgressSink;

// Runs long work on a thread of the program's pool (CWorkPool), named
// threadName while it runs, while the calling thread's event loop keeps
// running, so the window paints and its timers tick. Called from pooled
// work, the work is done right there. The work gets a
// progress of its own (plain atomics); the shown progress (may be null)
// follows it from the calling thread, and a cancel there reaches the work.
// User input waits while takesInput says no (no modal window yet stands in
// front of what the work must not see changed); it reaches the windows when
// it says yes. Returns when the work has ended.
class CWorkerTask
{
public:
    static void run(const std::function<void(CProgressSink &)> &work, CProgressSink *shown,
                    const std::function<bool()> &takesInput, const QString &threadName);
    // Test seam: hook(threadName) runs on the pool thread before each
    // piece of work (a test holds one there to see the window meanwhile);
    // a null hook removes it. Set while no work runs.
    static void setWorkHook(std::function<void(const QString &threadName)> hook);
};

#endif // WORKERTASK_H
