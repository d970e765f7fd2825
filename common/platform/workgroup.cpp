#include "platform/workgroup.h"

#include "platform/pooltask.h"
#include "platform/workpool.h"

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

// The pieces and the runners that take them: each runner is work of the
// pool that does one piece per step, so that it holds a thread only while
// a piece runs.
struct CWorkGroup::SShared
{
    std::mutex mutex;
    std::condition_variable changed;
    struct SPiece
    {
        std::function<void()> work;
        int priority = 0;
    };
    std::deque<SPiece> queue;
    std::vector<CPoolTask> runners; // handles not yet waited for
    int active = 0;                 // runners that have not ended
    int helping = 0;                // pieces run by runOneHere
    int maxRunning = 1;
    std::exception_ptr failure;     // what the first failed piece threw

    // With the lock held: a piece threw. The pieces not begun go to
    // cancelled, which the caller destroys after the lock (what they hold
    // may take locks of its own going).
    void failed(const std::exception_ptr &thrown, std::deque<SPiece> &cancelled)
    {
        if (!failure)
            failure = thrown;
        cancelled.swap(queue);
        changed.notify_all();
    }
};

namespace {
// One piece per step; false when the queue is empty. A piece that throws
// fails the group: the runner ends, and the waiters are told.
bool runOne(const std::shared_ptr<CWorkGroup::SShared> &shared)
{
    std::function<void()> work;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->queue.empty()) {
            --shared->active;
            shared->changed.notify_all();
            return false;
        }
        work = std::move(shared->queue.front().work);
        shared->queue.pop_front();
    }
    std::exception_ptr thrown;
    try {
        work();
    } catch (...) {
        thrown = std::current_exception();
    }
    work = nullptr;
    std::deque<CWorkGroup::SShared::SPiece> cancelled;
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (thrown)
        shared->failed(thrown, cancelled);
    if (!shared->queue.empty())
        return true;
    --shared->active;
    shared->changed.notify_all();
    return false;
}
} // namespace

CWorkGroup::CWorkGroup(int maxRunning)
    : m_shared(std::make_shared<SShared>())
{
    m_shared->maxRunning = qMax(1, maxRunning);
}

CWorkGroup::~CWorkGroup()
{
    try {
        waitForDone();
    } catch (...) {
    }
}

void CWorkGroup::setMaxRunning(int maxRunning)
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->maxRunning = qMax(1, maxRunning);
}

int CWorkGroup::maxRunning() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->maxRunning;
}

void CWorkGroup::start(std::function<void()> work, int priority)
{
    {
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        // A failed group runs nothing more: its owner is told at its wait.
        if (m_shared->failure) {
            lock.unlock();
            return; // the piece goes here, outside the lock
        }
        // Behind every piece of the same or a higher priority.
        auto &queue = m_shared->queue;
        auto at = queue.end();
        while (at != queue.begin() && std::prev(at)->priority < priority)
            --at;
        queue.insert(at, SShared::SPiece{std::move(work), priority});
        if (m_shared->active >= m_shared->maxRunning)
            return;
        ++m_shared->active;
    }
    // Outside the lock: without a thread to be had the runner runs here.
    CPoolTask runner = CWorkPool::instance().startSteps([shared = m_shared] { return runOne(shared); });
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    std::vector<CPoolTask> &runners = m_shared->runners;
    for (size_t i = runners.size(); i-- > 0;) {
        if (runners.at(i).isDone())
            runners.erase(runners.begin() + long(i));
    }
    runners.push_back(std::move(runner));
    m_shared->changed.notify_all();
}

bool CWorkGroup::runOneHere()
{
    std::function<void()> work;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        if (m_shared->queue.empty())
            return false;
        work = std::move(m_shared->queue.front().work);
        m_shared->queue.pop_front();
        ++m_shared->helping;
    }
    std::exception_ptr thrown;
    try {
        work();
    } catch (...) {
        thrown = std::current_exception();
    }
    work = nullptr;
    {
        std::deque<SShared::SPiece> cancelled;
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        --m_shared->helping;
        if (thrown)
            m_shared->failed(thrown, cancelled);
        m_shared->changed.notify_all();
    }
    if (thrown)
        std::rethrow_exception(thrown);
    return true;
}

void CWorkGroup::clear()
{
    std::deque<SShared::SPiece> cleared;
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    cleared.swap(m_shared->queue);
}

std::exception_ptr CWorkGroup::failure() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->failure;
}

bool CWorkGroup::waitForDone(int msecs)
{
    SShared &shared = *m_shared;
    // A failure empties the queue: the pieces running are all that is left.
    const auto done = [&shared] { return shared.queue.empty() && shared.active == 0 && shared.helping == 0; };
    std::exception_ptr failure;
    if (msecs >= 0) {
        std::unique_lock<std::mutex> lock(shared.mutex);
        if (!shared.changed.wait_for(lock, std::chrono::milliseconds(msecs), done))
            return false;
        failure = shared.failure;
    } else {
        for (;;) {
            std::vector<CPoolTask> runners;
            {
                std::unique_lock<std::mutex> lock(shared.mutex);
                // A runner's handle is stored right after it starts.
                shared.changed.wait(lock, [&] { return done() || !shared.runners.empty(); });
                runners.swap(shared.runners);
                if (done()) {
                    failure = shared.failure;
                    lock.unlock();
                    break; // the handles go outside the lock, ended already
                }
            }
            // Runners no thread took yet run here.
            for (CPoolTask &runner : runners)
                runner.wait();
        }
    }
    // Every waiter, at every wait.
    if (failure)
        std::rethrow_exception(failure);
    return true;
}
