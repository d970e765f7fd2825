/*
 * Connects one camera session to one widget. initCapture() sets the widget and reads the device
 * list, camStart() then opens a device from that list, and getFrame() passes pictures on from the
 * capture thread. g_lock guards only what both threads use, and no session is stopped while it is
 * held.
 */
#include "pictures/capturebridge.h"

#include <QImage>
#include <QStringList>
#include <QtDebug>

#include <mutex>

#include "pictures/cambasewidget.h"
#include "pictures/cameralayer.h"
#include "pictures/capture.h"
#include "pictures/framesource.h"

namespace {
// Shared with the capture thread: under g_lock.
std::mutex g_lock;
int g_mode = CaptureToPhoto;
void *g_widget = nullptr;
int g_frameCount = 0;

// GUI thread only.
QStringList g_devices;
bool g_haveDevices = false;
Capture *g_capture = nullptr;
CFrameSource *g_source = nullptr;

CFrameSource *source()
{
    if (g_source)
        return g_source;
    return CCameraLayer::cameras();
}

// Stops the session and forgets its receiver. Never called with g_lock held:
// stopping waits for a frame in delivery, which takes g_lock.
void dropReceiver()
{
    if (!g_capture)
        return;
    // The session delivers to the receiver through a plain pointer, so it has to stop before the
    // receiver is deleted.
    if (CFrameSource *session = g_capture->session())
        session->stop();
    delete g_capture;
    g_capture = nullptr;
}
}

int initCapture(int mode, void *widget)
{
    // A session left running would keep delivering to a forgotten receiver.
    dropReceiver();
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_mode = mode;
        g_widget = widget;
    }
    QStringList names;
    CFrameSource *cameras = source();
    if (!cameras)
        qWarning("[error] The cameras cannot be used: %s", qPrintable(CCameraLayer::error()));
    // After a failed query the list stays empty and camStart() refuses every index.
    g_haveDevices = cameras && cameras->listDevices(names);
    g_devices = g_haveDevices ? names : QStringList();
    return g_haveDevices ? 0 : 1;
}

QList<QString> getDevicesName()
{
    return g_devices;
}

int camStart(int index)
{
    if (!g_haveDevices || index < 0 || index >= g_devices.size())
        return 1;
    dropReceiver();
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_frameCount = 0;
    }
    CFrameSource *session = source();
    if (!session)
        return 1;
    g_capture = new Capture;
    g_capture->setOutFrame(getFrame);
    g_capture->setSession(session);
    QString error;
    if (!session->start(index, g_capture, error)) {
        // The receiver is kept after a failed start; the next dropReceiver() deletes it.
        session->stop();
        qWarning("[error] %s", qPrintable(error));
        return 1;
    }
    return 0;
}

void stopCam()
{
    if (!g_capture)
        return;
    if (CFrameSource *session = g_capture->session())
        session->stop();
}

void getFrame(const CCaptureFrame &frame)
{
    {
        // Frames 3, 6, 9 and so on go further. The lock ends with this block, so the conversion
        // below doesn't hold up the GUI thread.
        std::lock_guard<std::mutex> hold(g_lock);
        ++g_frameCount;
        if (g_frameCount % 3 != 0)
            return;
    }
    QImage picture = frame.image();
    if (picture.isNull())
        return;
    if (picture.format() != QImage::Format_ARGB32)
        picture = picture.convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull())
        return;

    // The widget may have been released during the conversion, so it is read only now, and the
    // lock is held until its getFrame() returns.
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_widget)
        return;
    if (g_mode == CaptureToScanner || g_mode == CaptureToPhoto)
        static_cast<CCamBaseWidget *>(g_widget)->getFrame(picture);
}

void releaseCapture(void *widget)
{
    bool receiver = false;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (widget && g_widget == widget) {
            g_widget = nullptr;
            receiver = true;
        }
    }
    // Stopping waits for a delivery that may itself need g_lock, so it comes after the locked
    // block.
    if (receiver)
        stopCam();
}

void setCaptureSource(CFrameSource *frameSource)
{
    dropReceiver();
    g_source = frameSource;
    g_devices.clear();
    g_haveDevices = false;
}

CFrameSource *captureSource()
{
    return source();
}
