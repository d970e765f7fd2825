#include "platform/workpool.h"

#include "platform/cpucores.h"

#include <QtGlobal>

#include <system_error>
#include <utility>

#ifdef Q_OS_LINUX
#include <pthread.h>
#endif

namespace {
// The pool whose thread this is, if any.
thread_local const CWorkPool *t_poolOfThread = nullptr;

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
} // namespace

CWorkPool &CWorkPool::instance()
{
    static CWorkPool pool(qMax(2, CCpuCores::usable()));
    return pool;
}

CWorkPool::CWorkPool(int maxThreads)
    : m_maxThreads(qMax(1, maxThreads))
{
}

CWorkPool::~CWorkPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    for (std::thread &thread : m_threads) {
        // The program may end from work on the pool (exit() in a step).
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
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
    return int(m_threads.size());
}

bool CWorkPool::isPoolThread() const
{
    return t_poolOfThread == this;
}

void CWorkPool::waitForIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && m_busy == 0; });
}

void CWorkPool::enqueue(const std::shared_ptr<CPoolTask::SState> &state)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(state);
        // A thread more while the queue holds more than the idle threads
        // take; the threads stay for later work.
        if (int(m_queue.size()) > m_waiting && int(m_threads.size()) < m_maxThreads) {
            try {
                m_threads.emplace_back([this] { serve(); });
            } catch (const std::system_error &) {
                // None to be had now: the threads there are take it, or
                // whoever waits for it.
            }
        }
        if (!m_threads.empty()) {
            m_work.notify_one();
            return;
        }
        m_queue.pop_back();
    }
    // Not a single thread: the work is done here.
    CPoolTask::finish(state);
}

void CWorkPool::serve()
{
    t_poolOfThread = this;
#ifdef Q_OS_LINUX
    pthread_setname_np(pthread_self(), "pk pool");
#endif
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        ++m_waiting;
        m_work.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
        --m_waiting;
        if (m_queue.empty())
            return; // stopping, and nothing left to do
        const std::shared_ptr<CPoolTask::SState> state = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_busy;
        lock.unlock();
        const CPoolTask::ERun run = CPoolTask::runStep(state, false);
        lock.lock();
        --m_busy;
        // Work of several steps waits its turn again behind what came since.
        if (run == CPoolTask::kMoreSteps)
            m_queue.push_back(state);
        if (m_queue.empty() && m_busy == 0)
            m_idle.notify_all();
    }
}
