#include "camera/capturesurface.h"

#include "pictures/capture.h"

CCaptureSurface::CCaptureSurface(QObject *parent)
    : QAbstractVideoSurface(parent), m_receiver(nullptr)
{
}

void CCaptureSurface::setReceiver(Capture *receiver)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_receiver = receiver;
}

QList<QVideoFrame::PixelFormat> CCaptureSurface::supportedPixelFormats(
    QAbstractVideoBuffer::HandleType type) const
{
    // Mapped formats that QVideoFrame::image() turns into a picture.
    if (type != QAbstractVideoBuffer::NoHandle)
        return {};
    return {QVideoFrame::Format_ARGB32, QVideoFrame::Format_RGB32, QVideoFrame::Format_BGRA32,
            QVideoFrame::Format_BGR32, QVideoFrame::Format_RGB24, QVideoFrame::Format_RGB565,
            QVideoFrame::Format_YUV420P, QVideoFrame::Format_YV12, QVideoFrame::Format_NV12,
            QVideoFrame::Format_NV21, QVideoFrame::Format_YUYV, QVideoFrame::Format_UYVY,
            QVideoFrame::Format_Jpeg};
}

bool CCaptureSurface::present(const QVideoFrame &frame)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // The picture is made only when the receiver asks for it.
    if (m_receiver)
        m_receiver->captureOutput(CCaptureFrame([frame] { return frame.image(); }));
    return true;
}
