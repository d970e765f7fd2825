#include "platform/workpool.h"

#include "platform/cpucores.h"

#include <QThreadPool>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <system_error>
#include <utility>

#include <pthread.h>

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif


namespace {
// How often work waiting for another pool to be quiet looks whether its own
// pool is ending.
const int kGiveWayCheckMs = 50;
// The pool whose thread this is, if any.
thread_local CWorkPool *t_poolOfThread = nullptr;
// Whether this thread runs at the lowest priority (a thread of a pool that
// gives way).
thread_local bool t_lowest = false;
// Whether the threads of a pool that gives way lower themselves (see
// setGivingWayAtLowest).
std::atomic<bool> g_givingWayAtLowest{true};

// Puts the calling thread at the lowest priority the system has: it runs
// only while no other thread of the program wants the processor. A thread
// started from it would start as low: it starts none of another pool's.
// (The system lets an ordinary account lower a thread, never raise it
// again.)
void lowerCallingThread()
{
#ifdef Q_OS_LINUX
    sched_param param{};
    param.sched_priority = 0;
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &param) != 0)
        setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
#endif
    t_lowest = true;
}

// The toolkit's own pool, where it cuts an image's conversion or scaling
// into parts, starts its threads from the thread that hands it work, and
// keeps each for 30 s: were a lowered thread to start one, the window's
// conversions would run on it at the lowest priority. Its threads are
// started here (each held by a piece until all are started, so that each
// piece takes a thread of its own) and kept for the program's life.
void startToolkitThreads()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    if (!pool)
        return;
    pool->setExpiryTimeout(-1);
    struct SHold
    {
        std::mutex mutex;
        std::condition_variable released;
        bool go = false;
    };
    auto hold = std::make_shared<SHold>();
    for (int i = 0; i < pool->maxThreadCount(); ++i) {
        pool->start([hold] {
            std::unique_lock<std::mutex> lock(hold->mutex);
            hold->released.wait(lock, [&hold] { return hold->go; });
        });
    }
    {
        std::lock_guard<std::mutex> lock(hold->mutex);
        hold->go = true;
    }
    hold->released.notify_all();
}

// Whether no thread has taken the work yet (a waiter may have run it).
bool stillQueued(CPoolTask::SState &state)
{
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.stage == CPoolTask::SState::kQueued;
}

std::shared_ptr<CPoolTask::SState> newState(std::function<bool()> step)
{
    auto state = std::make_shared<CPoolTask::SState>();
    state->step = std::move(step);
    return state;
}

std::function<bool()> oneStep(std::function<void()> work)
{
    return [work = std::move(work)]() {
        work();
        return false;
    };
}

// The pools alive, for the handlers of a fork.
std::mutex &poolsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<CWorkPool *> &pools()
{
    static std::set<CWorkPool *> alive;
    return alive;
}
} // namespace

// A forked process has only the thread that forked: the pools' threads are
// gone there, and a lock one of them held would stay held. The pools are
// locked across the fork, and in the new process each starts afresh.
void CWorkPool::beforeFork()
{
    poolsMutex().lock();
    for (CWorkPool *pool : pools())
        pool->m_mutex.lock();
}

void CWorkPool::afterForkInParent()
{
    for (CWorkPool *pool : pools())
        pool->m_mutex.unlock();
    poolsMutex().unlock();
}

void CWorkPool::afterForkInChild()
{
    for (CWorkPool *pool : pools()) {
        pool->forgetThreads();
        pool->m_mutex.unlock();
    }
    poolsMutex().unlock();
}

void CWorkPool::forgetThreads()
{
    // The work queued or running belongs to the process that forked, whose
    // threads do it there: here it is forgotten, not done a second time
    // (waiting for it here would not end). The thread objects name threads
    // of the other process: they are neither joined nor destroyed.
    for (std::unique_ptr<SWorker> &worker : m_workers)
        static_cast<void>(worker.release());
    m_workers.clear();
    m_idle.clear();
    m_queue.clear();
    m_busy = 0;
}

CWorkPool &CWorkPool::instance()
{
    static CWorkPool pool(qMax(2, CCpuCores::usable()));
    return pool;
}

CWorkPool &CWorkPool::background()
{
    // Half the processors at most: the rest stay free for the window even
    // when nothing else runs; the threads run at the lowest priority (see
    // serve). (Made after the program's pool, it goes before it.)
    static CWorkPool pool(qBound(2, CCpuCores::usable() / 2, 3), &instance());
    return pool;
}

CWorkPool &CWorkPool::current()
{
    return t_poolOfThread ? *t_poolOfThread : instance();
}

CWorkPool::CWorkPool(int maxThreads, CWorkPool *givesWayTo)
    : m_maxThreads(qMax(1, maxThreads))
    , m_givesWayTo(givesWayTo)
{
    static const int registered = pthread_atfork(&CWorkPool::beforeFork, &CWorkPool::afterForkInParent,
                                                 &CWorkPool::afterForkInChild);
    Q_UNUSED(registered);
    std::lock_guard<std::mutex> lock(poolsMutex());
    pools().insert(this);
}

CWorkPool::~CWorkPool()
{
    {
        std::lock_guard<std::mutex> lock(poolsMutex());
        pools().erase(this);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        for (const std::unique_ptr<SWorker> &worker : m_workers)
            worker->wake.notify_one();
    }
    for (const std::unique_ptr<SWorker> &worker : m_workers) {
        // The program may end from work on the pool (exit() in a step).
        if (worker->thread.get_id() == std::this_thread::get_id())
            worker->thread.detach();
        else
            worker->thread.join();
    }
}

CPoolTask CWorkPool::start(std::function<void()> work)
{
    const std::shared_ptr<CPoolTask::SState> state = newState(oneStep(std::move(work)));
    enqueue(state);
    return CPoolTask(state);
}

CPoolTask CWorkPool::startSteps(std::function<bool()> step)
{
    const std::shared_ptr<CPoolTask::SState> state = newState(std::move(step));
    enqueue(state);
    return CPoolTask(state);
}

void CWorkPool::post(std::function<void()> work)
{
    enqueue(newState(oneStep(std::move(work))));
}

void CWorkPool::runRanges(int count, int parts, const std::function<void(int, int, int)> &range)
{
    if (count <= 0)
        return;
    parts = qBound(1, parts, count);
    if (parts == 1) {
        range(0, 0, count);
        return;
    }
    runParts(parts, [count, parts, &range](int p) {
        range(p, rangeStart(count, p, parts), rangeStart(count, p + 1, parts));
    });
}

void CWorkPool::runParts(int parts, const std::function<void(int)> &part)
{
    if (parts <= 0)
        return;
    std::vector<CPoolTask> others;
    others.reserve(size_t(parts - 1));
    for (int p = 1; p < parts; ++p)
        others.push_back(start([&part, p] { part(p); }));
    std::exception_ptr failure;
    try {
        part(0);
    } catch (...) {
        failure = std::current_exception();
    }
    // Every part no thread has taken yet is done here before this thread
    // waits for one that runs elsewhere: waiting for the parts in order
    // would leave it idle behind a long part while later ones still queue.
    for (CPoolTask &other : others)
        other.runIfQueued();
    // Every part refers to part: all end before this returns.
    for (CPoolTask &other : others) {
        try {
            other.wait();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

int CWorkPool::threadCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_workers.size());
}

bool CWorkPool::isPoolThread() const
{
    return t_poolOfThread == this;
}

int CWorkPool::givingWay() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_givingWay;
}

bool CWorkPool::waitUntilQuiet(int msecs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_quiet.wait_for(lock, std::chrono::milliseconds(msecs),
                            [this] { return m_queue.empty() && m_busy == 0; });
}

void CWorkPool::waitForIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_quiet.wait(lock, [this] { return m_queue.empty() && m_busy == 0; });
}

void CWorkPool::enqueue(const std::shared_ptr<CPoolTask::SState> &state)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The thread idle for the shortest time takes it: its heap is the
        // one in use.
        if (!m_idle.empty()) {
            SWorker *worker = m_idle.back();
            m_idle.pop_back();
            worker->handed = state;
            ++m_busy;
            worker->wake.notify_one();
            return;
        }
        m_queue.push_back(state);
        // No thread idle: one more while there may be; the threads stay
        // for later work. A thread at the lowest priority starts none of a
        // pool that keeps the system's (it would be as low).
        // None to be had now: the threads there are take it, or whoever
        // waits for it.
        if (int(m_workers.size()) < m_maxThreads && (!t_lowest || m_givesWayTo))
            addWorker();
        if (!m_workers.empty())
            return;
        m_queue.pop_back();
    }
    // Not a single thread: the work is done here.
    CPoolTask::finish(state);
}

bool CWorkPool::addWorker()
{
    try {
        auto worker = std::make_unique<SWorker>();
        SWorker *self = worker.get();
        worker->thread = std::thread([this, self] { serve(self); });
        m_workers.push_back(std::move(worker));
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

void CWorkPool::startAllThreads()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // When the system gives no more, the threads there are do the work.
    while (!m_stopping && int(m_workers.size()) < m_maxThreads && addWorker()) {
    }
}

void CWorkPool::setGivingWayAtLowest(bool lowest)
{
    g_givingWayAtLowest.store(lowest);
}

void CWorkPool::serve(SWorker *self)
{
    t_poolOfThread = this;
#ifdef Q_OS_LINUX
    pthread_setname_np(pthread_self(), m_givesWayTo ? "pk background" : "pk pool");
#endif
    if (m_givesWayTo && g_givingWayAtLowest.load()) {
        // Work that gives way is never urgent: its threads take a processor
        // only when no other thread of the program (the window's above all)
        // or of the same session wants it. The other pool's threads, and
        // the toolkit's, are started first, here, at the system's priority:
        // once this thread is lowered, none it started would be at it.
        m_givesWayTo->startAllThreads();
        static std::once_flag toolkitThreads;
        std::call_once(toolkitThreads, startToolkitThreads);
        lowerCallingThread();
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        std::shared_ptr<CPoolTask::SState> state;
        if (self->handed) {
            state = std::move(self->handed);
        } else if (!m_queue.empty()) {
            state = std::move(m_queue.front());
            m_queue.pop_front();
            ++m_busy;
        } else if (m_stopping) {
            return;
        } else {
            m_idle.push_back(self);
            self->wake.wait(lock, [this, self] { return self->handed || m_stopping; });
            if (!self->handed) // stopping: no more work comes to it
                m_idle.erase(std::find(m_idle.begin(), m_idle.end(), self));
            continue;
        }
        lock.unlock();
        // Work that gives way waits while the other pool has any. Meanwhile
        // a waiter may take it: the thread stops waiting for work done
        // elsewhere (the step then finds it taken).
        if (m_givesWayTo && stillQueued(*state)) {
            {
                std::lock_guard<std::mutex> counting(m_mutex);
                ++m_givingWay;
            }
            while (stillQueued(*state) && !m_givesWayTo->waitUntilQuiet(kGiveWayCheckMs)) {
                std::lock_guard<std::mutex> stopping(m_mutex);
                if (m_stopping)
                    break;
            }
            std::lock_guard<std::mutex> counting(m_mutex);
            --m_givingWay;
        }
        const CPoolTask::ERun run = CPoolTask::runStep(state, false);
        lock.lock();
        --m_busy;
        // Work of several steps waits its turn again behind what came since.
        if (run == CPoolTask::kMoreSteps)
            m_queue.push_back(state);
        if (m_queue.empty() && m_busy == 0)
            m_quiet.notify_all();
    }
}
