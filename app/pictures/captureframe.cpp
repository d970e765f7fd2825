/*
 * Keeps a frame as a function that makes its picture; image() runs it anew on each call and gives
 * a null picture without one.
 */
#include "pictures/captureframe.h"

#include <utility>

CCaptureFrame::CCaptureFrame() = default;

CCaptureFrame::CCaptureFrame(const QImage &picture)
    : m_makePicture([picture] { return picture; })
{
}

CCaptureFrame::CCaptureFrame(std::function<QImage()> makePicture)
    : m_makePicture(std::move(makePicture))
{
}

bool CCaptureFrame::isNull() const
{
    return !m_makePicture;
}

QImage CCaptureFrame::image() const
{
    return m_makePicture ? m_makePicture() : QImage();
}
