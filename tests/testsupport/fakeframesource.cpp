/*
 * Hands pictures to the receiver given to start(), either from push() on the caller's thread or
 * from a worker thread that loops over a list. Both ways hold m_lock during captureOutput(), so
 * the receiver must not call back into a method that takes that lock. A set m_receiver is what
 * counts as running. The worker starts from start() when frames are already set, or from
 * setStream() when a receiver is.
 */
#include "fakeframesource.h"

#include <chrono>

#include "pictures/capture.h"

CFakeFrameSource::CFakeFrameSource() = default;

CFakeFrameSource::~CFakeFrameSource()
{
    stop();
}

bool CFakeFrameSource::listDevices(QStringList &names)
{
    ++queries;
    if (queryFails) {
        names.clear();
        return false;
    }
    names = devices;
    return true;
}

bool CFakeFrameSource::start(int index, Capture *receiver, QString &error)
{
    // Must come before the lock below, since stop() takes m_lock itself.
    stop();
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Counted before the check, so refused starts count too.
        ++m_starts;
        m_lastIndex = index;
        if (index < 0 || index >= devices.size() || brokenDevices.contains(index)) {
            error = QStringLiteral("The device %1 can't be opened").arg(index);
            return false;
        }
        m_receiver = receiver;
    }
    startStreaming();
    return true;
}

void CFakeFrameSource::stop()
{
    // The worker takes m_lock for each frame, so joining it with the lock held could deadlock.
    m_streaming = false;
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> hold(m_lock);
    // Counts only stops that end a running capture.
    if (m_receiver)
        ++m_stops;
    m_receiver = nullptr;
}

bool CFakeFrameSource::push(const QImage &frame)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_receiver)
        return false;
    m_receiver->captureOutput(CCaptureFrame(frame));
    ++m_delivered;
    return true;
}

void CFakeFrameSource::setStream(const QList<QImage> &frames, int intervalMs)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stream = frames;
        m_interval = intervalMs;
    }
    // A worker already streaming isn't restarted for the new list.
    if (isRunning() && !m_streaming)
        startStreaming();
}

void CFakeFrameSource::startStreaming()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_stream.isEmpty())
            return;
    }
    // Assigning to a thread that is still joinable would end the process.
    if (m_thread.joinable()) {
        m_streaming = false;
        m_thread.join();
    }
    m_streaming = true;
    m_thread = std::thread([this]() { runStream(); });
}

void CFakeFrameSource::runStream()
{
    QList<CCaptureFrame> frames;
    int interval;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (const QImage &image : qAsConst(m_stream))
            frames.append(CCaptureFrame(image));
        interval = m_interval;
    }
    int next = 0;
    while (m_streaming) {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (!m_receiver)
                break;
            m_receiver->captureOutput(frames.at(next));
            ++m_delivered;
        }
        // Three frames go out as 0, 1, 2, 0.
        next = (next + 1) % frames.size();
        if (interval > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(interval));
        else
            std::this_thread::yield();
    }
}

bool CFakeFrameSource::isRunning()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_receiver != nullptr;
}

int CFakeFrameSource::startCount()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_starts;
}

int CFakeFrameSource::stopCount()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_stops;
}

int CFakeFrameSource::lastIndex()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_lastIndex;
}
