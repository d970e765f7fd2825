#ifndef FRAMESOURCE_H
#define FRAMESOURCE_H

#include <QString>
#include <QStringList>

class Capture;

// A camera service as the capture bridge sees it: lists the video input
// devices by display name, opens one by index and delivers its frames to a
// receiver (Capture::captureOutput) on a thread of its own choosing, until
// stopped. The bridge owns one source at a time; its methods are called on
// the GUI thread.
class CFrameSource
{
public:
    virtual ~CFrameSource();

    // The display names of the devices, in device order. False when the
    // device query itself failed (an empty list is not a failure).
    virtual bool listDevices(QStringList &names) = 0;
    // Opens device index and starts delivering frames to receiver. False,
    // with the reason in error, when the device can't be used.
    virtual bool start(int index, Capture *receiver, QString &error) = 0;
    // Stops delivering. When it returns no delivery is running and none will
    // start, so the receiver may go. Harmless when nothing runs.
    virtual void stop() = 0;
};

#endif // FRAMESOURCE_H
