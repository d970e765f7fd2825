#ifndef CAMERAFRAMESOURCE_H
#define CAMERAFRAMESOURCE_H

#include <QPointer>

#include "pictures/framesource.h"

class CCaptureSurface;
class QCamera;

// The system's cameras through Qt Multimedia: devices listed by their
// description, frames taken from a video surface set as the camera's
// viewfinder. Lives on the GUI thread. The camera library's only way in is
// pkCameraFrameSource(), which makes one (see CCameraLayer).
class CCameraFrameSource : public CFrameSource
{
public:
    CCameraFrameSource();
    ~CCameraFrameSource() override;

    bool listDevices(QStringList &names) override;
    bool start(int index, Capture *receiver, QString &error) override;
    void stop() override;

private:
    QCamera *m_camera;
    CCaptureSurface *m_surface;
};

#endif // CAMERAFRAMESOURCE_H
