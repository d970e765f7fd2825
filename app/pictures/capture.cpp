/*
 * Stores the latest frame of a session and passes it on to the frame function. The lock is
 * recursive, so that function may call the accessors on the same thread.
 */
#include "pictures/capture.h"

Capture::Capture()
    : m_session(nullptr), m_outFrame(nullptr)
{
}

CFrameSource *Capture::session()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_session;
}

void Capture::setSession(CFrameSource *session)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_session = session;
}

Capture::FrameFunction Capture::outFrame()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_outFrame;
}

void Capture::setOutFrame(FrameFunction function)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_outFrame = function;
}

CCaptureFrame Capture::head()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_head;
}

void Capture::captureOutput(const CCaptureFrame &frame)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_head = frame;
    // m_head is already replaced, so head() called from the function returns this frame.
    if (m_outFrame)
        m_outFrame(m_head);
}
