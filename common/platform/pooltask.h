#ifndef POOLTASK_H
#define POOLTASK_H

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

// One piece of work handed to the program's pool (CWorkPool), as a handle
// its owner keeps. Waiting for it never depends on a free thread of the
// pool: work that no thread has taken yet is done by the waiting thread
// itself, so that pooled work may wait for other pooled work (the parts of
// a sort, the folder listing of an open) without starving the pool. Work
// made of steps (one thumbnail, one file) goes back to the end of the
// pool's queue after each step, so that it holds no thread for long and
// other work gets its turn. Like the future of std::async, the handle waits
// for the work when it goes, so that work never outlives what it refers to.
// Move-only.
class CPoolTask
{
public:
    // What the pool and the handle share.
    struct SState
    {
        std::mutex mutex;
        std::condition_variable changed;
        // One step; true when there is more to do.
        std::function<bool()> step;
        enum EStage { kQueued, kRunning, kDone } stage = kQueued;
        std::exception_ptr failure;
    };
    // What runStep did.
    enum ERun { kTakenElsewhere, kMoreSteps, kEnded };

    CPoolTask() = default;
    explicit CPoolTask(std::shared_ptr<SState> state);
    CPoolTask(CPoolTask &&other) noexcept;
    // Waits for the work this handle held first.
    CPoolTask &operator=(CPoolTask &&other);
    CPoolTask(const CPoolTask &) = delete;
    CPoolTask &operator=(const CPoolTask &) = delete;
    ~CPoolTask();

    // Whether it holds work (a default or moved-from handle holds none).
    bool isValid() const { return m_state != nullptr; }
    // Whether the work has ended (true for a handle without work).
    bool isDone() const;
    // Waits until the work has ended; work not taken yet is done here.
    // What the work threw is thrown here (once).
    void wait();
    // Waits up to msecs (below 0: as long as it takes) for the work to end
    // wherever it runs, without doing any of it here; true when it ended.
    bool waitFor(int msecs) const;
    // Lets go of the work without waiting for it: it runs to its end in the
    // pool, which holds what it needs, and what it throws is dropped. For
    // work that holds everything it refers to.
    void abandon() { m_state.reset(); }
    // Does the work here if no thread has taken it yet; returns at once
    // when it runs elsewhere or has ended. wait() still gives its outcome.
    void runIfQueued();

    // Takes queued work and does one step of it (untilEnd: every step) on
    // this thread. After kMoreSteps the work is queued again: the caller
    // hands it back to the pool. What a step throws ends the work and is
    // kept for wait().
    static ERun runStep(const std::shared_ptr<SState> &state, bool untilEnd);
    // wait() for a state held elsewhere: does the work here while it is
    // queued, else waits for the step running elsewhere; returns at its end.
    static void finish(const std::shared_ptr<SState> &state);

private:
    std::shared_ptr<SState> m_state;
};

#endif // POOLTASK_H
