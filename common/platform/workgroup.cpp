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
};

namespace {
// One piece per step; false when the queue is empty.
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
    try {
        work();
    } catch (...) {
        std::lock_guard<std::mutex> lock(shared->mutex);
        --shared->active;
        shared->changed.notify_all();
        throw;
    }
    work = nullptr;
    std::lock_guard<std::mutex> lock(shared->mutex);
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
        std::lock_guard<std::mutex> lock(m_shared->mutex);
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
    struct SDone
    {
        SShared &shared;
        ~SDone()
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            --shared.helping;
            shared.changed.notify_all();
        }
    } done{*m_shared};
    work();
    work = nullptr;
    return true;
}

void CWorkGroup::clear()
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->queue.clear();
}

bool CWorkGroup::waitForDone(int msecs)
{
    SShared &shared = *m_shared;
    const auto done = [&shared] { return shared.queue.empty() && shared.active == 0 && shared.helping == 0; };
    if (msecs >= 0) {
        std::unique_lock<std::mutex> lock(shared.mutex);
        return shared.changed.wait_for(lock, std::chrono::milliseconds(msecs), done);
    }
    for (;;) {
        std::vector<CPoolTask> runners;
        {
            std::unique_lock<std::mutex> lock(shared.mutex);
            // A runner's handle is stored right after it starts.
            shared.changed.wait(lock, [&] { return done() || !shared.runners.empty(); });
            if (done()) {
                runners.swap(shared.runners);
                lock.unlock();
                return true; // the handles go outside the lock, ended already
            }
            runners.swap(shared.runners);
        }
        // Runners no thread took yet run here.
        for (CPoolTask &runner : runners)
            runner.wait();
    }
}
