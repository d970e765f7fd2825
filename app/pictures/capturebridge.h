#ifndef CAPTUREBRIDGE_H
#define CAPTUREBRIDGE_H

#include <QList>
#include <QString>

class CFrameSource;
class CCaptureFrame;

// The capture bridge between the camera widgets and the camera service
// (a CFrameSource; by default the system's cameras through Qt Multimedia, in
// the camera library that CCameraLayer loads when first asked).
// Process-wide: one receiving widget, one device list, one session. Every
// third frame after a start is turned into a 32-bit picture and handed to the
// receiving widget's getFrame() on the capture thread.
//
// The receiving widget and its kind are guarded by a lock that the capture
// thread holds while it hands a frame over, so releaseCapture() guarantees
// that no frame reaches the widget after it returns.

// Receiving widget kinds.
enum { CaptureToPhoto = 0, CaptureToScanner = 1 };

// Stops any running session, makes widget (a CCamBaseWidget: a CCamWidget for
// CaptureToPhoto, a CCamScanWidget for CaptureToScanner) the receiver of kind
// mode and queries the devices. 1 when the query failed (or the cameras could
// not be loaded: the log says why), else 0.
int initCapture(int mode, void *widget);
// Names of the devices of the last query; device i is camera entry i + 1.
QList<QString> getDevicesName();
// Stops any running session and starts one on device index. 0 when it runs,
// 1 otherwise (a device that can't be used is logged).
int camStart(int index);
// Stops the current session, if any.
void stopCam();
// The frame function of every session (capture thread).
void getFrame(const CCaptureFrame &frame);
// When widget receives frames: forgets it and stops its session. After it
// returns no frame reaches widget. Camera widgets call it when they go.
void releaseCapture(void *widget);

// The camera service (not owned); null puts back the system's cameras. Any
// running session is stopped first. For tests.
void setCaptureSource(CFrameSource *source);
// The camera service in use (null when the system's cameras could not be loaded).
CFrameSource *captureSource();

#endif // CAPTUREBRIDGE_H
