#ifndef WORKERTASK_H
#define WORKERTASK_H

#include <QString>

#include <functional>

class CProgressSink;

// Runs long work on a worker thread while the calling thread's event loop
// keeps running, so the window paints and its timers tick. The work gets a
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
};

#endif // WORKERTASK_H
