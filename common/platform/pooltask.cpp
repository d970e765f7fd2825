#include "platform/pooltask.h"

#include <chrono>
#include <utility>

CPoolTask::CPoolTask(std::shared_ptr<SState> state)
    : m_state(std::move(state))
{
}

CPoolTask::CPoolTask(CPoolTask &&other) noexcept
    : m_state(std::move(other.m_state))
{
}

CPoolTask &CPoolTask::operator=(CPoolTask &&other)
{
    if (this != &other) {
        if (m_state)
            wait();
        m_state = std::move(other.m_state);
    }
    return *this;
}

CPoolTask::~CPoolTask()
{
    if (!m_state)
        return;
    // Nobody asked for the outcome: what the work threw is dropped, as the
    // future of std::async drops it.
    try {
        wait();
    } catch (...) {
    }
}

bool CPoolTask::isDone() const
{
    if (!m_state)
        return true;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->stage == SState::kDone;
}

void CPoolTask::wait()
{
    if (!m_state)
        return;
    finish(m_state);
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        failure = std::exchange(m_state->failure, nullptr);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void CPoolTask::runIfQueued()
{
    if (m_state)
        runStep(m_state, true);
}

bool CPoolTask::waitFor(int msecs) const
{
    if (!m_state)
        return true;
    std::unique_lock<std::mutex> lock(m_state->mutex);
    const auto done = [this] { return m_state->stage == SState::kDone; };
    if (msecs < 0) {
        m_state->changed.wait(lock, done);
        return true;
    }
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(msecs), done);
}

void CPoolTask::finish(const std::shared_ptr<SState> &state)
{
    for (;;) {
        if (runStep(state, true) == kEnded)
            return;
        // Another thread runs a step: wait for its end, then take the
        // rest here if it went back to the queue.
        std::unique_lock<std::mutex> lock(state->mutex);
        state->changed.wait(lock, [&state] { return state->stage != SState::kRunning; });
        if (state->stage == SState::kDone)
            return;
    }
}

CPoolTask::ERun CPoolTask::runStep(const std::shared_ptr<SState> &state, bool untilEnd)
{
    std::function<bool()> step;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->stage != SState::kQueued)
            return kTakenElsewhere;
        state->stage = SState::kRunning;
        step = std::move(state->step);
    }
    std::exception_ptr failure;
    bool more = false;
    try {
        do
            more = step();
        while (more && untilEnd);
    } catch (...) {
        failure = std::current_exception();
        more = false;
    }
    if (!more) {
        // What the work holds (captured copies of large lists) goes on the
        // thread that did it, before anyone is told it ended.
        step = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (more) {
            state->step = std::move(step);
            state->stage = SState::kQueued;
        } else {
            state->failure = failure;
            state->stage = SState::kDone;
        }
    }
    state->changed.notify_all();
    return more ? kMoreSteps : kEnded;
}
