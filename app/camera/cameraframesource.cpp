#include "camera/cameraframesource.h"

#include <QCamera>
#include <QCameraInfo>
#include <QtDebug>

#include "camera/capturesurface.h"

CCameraFrameSource::CCameraFrameSource()
    : m_camera(nullptr), m_surface(nullptr)
{
}

CCameraFrameSource::~CCameraFrameSource()
{
    stop();
}

bool CCameraFrameSource::listDevices(QStringList &names)
{
    names.clear();
    const QList<QCameraInfo> cameras = QCameraInfo::availableCameras();
    for (const QCameraInfo &camera : cameras)
        names.append(camera.description());
    return true;
}

bool CCameraFrameSource::start(int index, Capture *receiver, QString &error)
{
    stop();
    const QList<QCameraInfo> cameras = QCameraInfo::availableCameras();
    if (index < 0 || index >= cameras.size()) {
        error = QStringLiteral("The camera is not attached");
        return false;
    }
    m_camera = new QCamera(cameras.at(index));
    if (m_camera->error() != QCamera::NoError || !m_camera->isAvailable()) {
        error = m_camera->errorString();
        stop();
        return false;
    }
    m_surface = new CCaptureSurface;
    m_surface->setReceiver(receiver);
    m_camera->setViewfinder(m_surface);
    m_camera->start();
    if (m_camera->error() != QCamera::NoError) {
        error = m_camera->errorString();
        stop();
        return false;
    }
    // Opening runs on after start() returns: a later failure goes to the log too.
    QCamera *camera = m_camera;
    QObject::connect(camera, &QCamera::errorOccurred, camera, [camera](QCamera::Error) {
        qWarning("[error] %s", qPrintable(camera->errorString()));
    });
    return true;
}

void CCameraFrameSource::stop()
{
    if (m_surface)
        m_surface->setReceiver(nullptr);
    if (m_camera) {
        m_camera->stop();
        delete m_camera;
        m_camera = nullptr;
    }
    delete m_surface;
    m_surface = nullptr;
}

// What CCameraLayer looks up in this library.
extern "C" Q_DECL_EXPORT CFrameSource *pkCameraFrameSource()
{
    return new CCameraFrameSource;
}
