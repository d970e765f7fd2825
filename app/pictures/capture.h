#ifndef CAPTURE_H
#define CAPTURE_H

#include "pictures/captureframe.h"

#include <mutex>

class CFrameSource;

// The receiver of one capture session: keeps the latest frame and passes
// each frame to its frame function. Frames arrive on the capture thread;
// the receiver's lock serialises them and guards the latest frame, so the
// whole hand-over of a frame runs inside the lock.
class Capture
{
public:
    typedef void (*FrameFunction)(const CCaptureFrame &frame);

    Capture();

    // The session (frame source) the receiver was started with; not owned.
    CFrameSource *session();
    void setSession(CFrameSource *session);
    FrameFunction outFrame();
    void setOutFrame(FrameFunction function);
    // The latest frame (a shared copy).
    CCaptureFrame head();

    // Capture thread: a new frame from the session.
    void captureOutput(const CCaptureFrame &frame);

private:
    std::recursive_mutex m_lock;
    CCaptureFrame m_head;
    CFrameSource *m_session;
    FrameFunction m_outFrame;

    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;
};

#endif // CAPTURE_H
