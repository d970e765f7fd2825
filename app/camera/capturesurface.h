#ifndef CAPTURESURFACE_H
#define CAPTURESURFACE_H

#include <QAbstractVideoSurface>

#include <mutex>

class Capture;

// The video surface a camera draws into: passes every presented frame to
// the receiver. setReceiver(nullptr) waits for a frame being passed on, so
// afterwards none reaches the old receiver.
class CCaptureSurface : public QAbstractVideoSurface
{
    Q_OBJECT
public:
    explicit CCaptureSurface(QObject *parent = nullptr);

    void setReceiver(Capture *receiver);

    QList<QVideoFrame::PixelFormat> supportedPixelFormats(
        QAbstractVideoBuffer::HandleType type) const override;
    bool present(const QVideoFrame &frame) override;

private:
    std::mutex m_lock;
    Capture *m_receiver;
};

#endif // CAPTURESURFACE_H
