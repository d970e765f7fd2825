#ifndef CAPTUREFRAME_H
#define CAPTUREFRAME_H

#include <QImage>

#include <functional>

// One frame of a capture session as the camera layer hands it on. Its
// picture is made only when asked for (the bridge turns every third frame
// into one), so the camera library's own frame type stays inside that
// library. Copies share the frame.
class CCaptureFrame
{
public:
    CCaptureFrame();
    // A frame whose picture is ready.
    explicit CCaptureFrame(const QImage &picture);
    // A frame whose picture makePicture makes, on the thread that asks.
    explicit CCaptureFrame(std::function<QImage()> makePicture);

    bool isNull() const;
    // The picture (null when there is none).
    QImage image() const;

private:
    std::function<QImage()> m_makePicture;
};

#endif // CAPTUREFRAME_H
