#ifndef WORKPOOL_H
#define WORKPOOL_H

#include "platform/pooltask.h"

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The program's background threads: a few long-lived workers that every
// piece of background work runs on (opening, saving, sorting, listing
// folders, thumbnails, freeing an old collection, exports), in place of a
// new thread per task. The C library's allocator gives each thread that
// allocates a heap of its own (an arena) and keeps what is freed there for
// later: threads that come and go spread a day's work over ever new arenas
// and the memory the program holds grows; a fixed set of threads reuses
// theirs.
//
// Work is taken in the order handed in, by the thread that became idle
// last: work that follows other work runs on the same thread (and heap) as
// long as nothing else runs at once. Waiting for work never needs a free
// thread (see CPoolTask): work that waits for other pooled work, or a pool
// whose threads are all busy, still ends. When no thread can be started at
// all, work is done by the thread that hands it in. A process forked from
// this one starts its own threads as its work needs them.
class CWorkPool
{
public:
    // The program's pool: as many threads as the processors this process
    // may use (at least two), started as work first needs them and kept
    // until the program ends.
    static CWorkPool &instance();
    // The pool of work that gives way to the window (the thumbnail maker,
    // the open's check of the picture cache): a few threads, kept for the
    // program's life like the others, that take a piece of work (a step)
    // only while the program's pool is quiet (nothing queued, no thread
    // busy): what a command the user gives hands to the pool (a sort, a
    // filter, the pictures of the rows to draw) runs first, the pieces
    // under way meanwhile (one thumbnail each) end, and the next waits for
    // it. Their threads run at the lowest priority the system has (on
    // Linux SCHED_IDLE): the window's thread and the program's pool, which
    // keep the system's, take a processor from them at once. (Where the
    // system shares processors between sessions first, as Linux does by
    // default, only busy threads of the program's own session hold them
    // back, not other programs of the desktop.)
    static CWorkPool &background();
    // Whether the threads of pools that give way run at the lowest priority
    // (the default). Test programs that merely wait for such work set false
    // before its first thread starts: on a machine whose processors other
    // programs keep busy, threads at the lowest priority get next to no
    // processor time, and such a test would wait minutes for what takes
    // moments. Threads lowered before stay as they are.
    static void setGivingWayAtLowest(bool lowest);
    // The pool of the calling thread when it is one of a pool's, else
    // instance(): work that a background job cuts into parts stays there.
    static CWorkPool &current();

    // givesWayTo: another pool that must be quiet before a piece of work
    // here is taken; a pool that gives way runs its threads at the lowest
    // priority, and starts givesWayTo's threads before it lowers the first.
    explicit CWorkPool(int maxThreads, CWorkPool *givesWayTo = nullptr);
    // Lets the work handed in end, then ends the threads.
    ~CWorkPool();
    CWorkPool(const CWorkPool &) = delete;
    CWorkPool &operator=(const CWorkPool &) = delete;

    // Queues work; the handle waits for it.
    CPoolTask start(std::function<void()> work);
    // Queues work made of steps: step() is called until it returns false,
    // the work going back to the end of the queue after each step.
    CPoolTask startSteps(std::function<bool()> step);
    // Queues work that nobody waits for (freeing, tidying); the pool's end
    // waits for it.
    void post(std::function<void()> work);
    // Runs part(0) .. part(parts - 1) at once: the first on this thread, the
    // others on the pool, and here as well those that no thread has taken
    // when this thread is free. Returns when every part has ended; throws
    // what the first failed part threw.
    void runParts(int parts, const std::function<void(int)> &part);
    // runParts over [0, count) cut into that many ranges of nearly one
    // size: range(part, from, to); one range runs here alone. Parts are at
    // most count.
    void runRanges(int count, int parts, const std::function<void(int, int, int)> &range);
    // Where range `part` of runRanges(count, parts, ...) starts (parts at
    // most count); rangeStart(count, parts, parts) is count.
    static int rangeStart(int count, int part, int parts) { return int(qint64(count) * part / parts); }
    // The parts worth cutting work on count things into: one below fewest
    // (the pool would cost more than it saves), else one per fewest / 2
    // things, at most most.
    static int partsFor(int count, int fewest, int most = 16)
    {
        return count >= fewest ? qBound(1, count / qMax(1, fewest / 2), most) : 1;
    }

    int maxThreads() const { return m_maxThreads; }
    // The pool this one gives way to (null for none).
    const CWorkPool *givesWayTo() const { return m_givesWayTo; }
    // Pieces of work taken here that wait for the other pool to be quiet.
    int givingWay() const;
    // Waits up to msecs for no work to be queued and no thread busy; true
    // when that is so.
    bool waitUntilQuiet(int msecs);
    // Threads started so far.
    int threadCount() const;
    // Whether the calling thread is one of this pool's.
    bool isPoolThread() const;
    // Waits until no work is queued and no thread is busy (work handed in
    // meanwhile included).
    void waitForIdle();

private:
    // One thread of the pool, as the pool sees it.
    struct SWorker
    {
        std::condition_variable wake;
        std::shared_ptr<CPoolTask::SState> handed; // work given to it while idle
        std::thread thread;
    };

    static void beforeFork();
    static void afterForkInParent();
    static void afterForkInChild();
    // In a forked process: the threads are gone.
    void forgetThreads();
    // Starts threads up to maxThreads (they wait for work).
    void startAllThreads();
    // One more thread, under m_mutex; false when the system gives none.
    bool addWorker();
    void enqueue(const std::shared_ptr<CPoolTask::SState> &state);
    void serve(SWorker *self);

    const int m_maxThreads;
    CWorkPool *const m_givesWayTo;
    int m_givingWay = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_quiet; // wakes waitForIdle
    std::deque<std::shared_ptr<CPoolTask::SState>> m_queue;
    std::vector<std::unique_ptr<SWorker>> m_workers;
    std::vector<SWorker *> m_idle; // idle threads, the latest last
    int m_busy = 0;                // threads given work
    bool m_stopping = false;
};

#endif // WORKPOOL_H
