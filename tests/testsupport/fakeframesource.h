#ifndef FAKEFRAMESOURCE_H
#define FAKEFRAMESOURCE_H

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>

#include "pictures/framesource.h"

// A camera service for tests: a device list of any names, devices that
// refuse to open, and frames fed from pictures, either one at a time on the
// calling thread (push) or streamed in a loop from a thread of its own
// (stream), as a real camera does.
//
//     CFakeFrameSource fake;
//     fake.devices = {"Cam A"};
//     setCaptureSource(&fake);
//     ... widget->OnStartCam(); fake.push(frame) ...
//     setCaptureSource(nullptr);
class CFakeFrameSource : public CFrameSource
{
public:
    CFakeFrameSource();
    ~CFakeFrameSource() override;

    QStringList devices;
    bool queryFails = false;
    int queries = 0;           // device lists asked for
    QSet<int> brokenDevices;   // these refuse to open

    bool listDevices(QStringList &names) override;
    bool start(int index, Capture *receiver, QString &error) override;
    void stop() override;

    // Delivers one frame now, on this thread; false when not started.
    bool push(const QImage &frame);
    // After the next start (or now, when started): the frames are delivered
    // in a loop from a worker thread, one every intervalMs (0: as fast as
    // possible), until stop(). An empty list streams nothing.
    void setStream(const QList<QImage> &frames, int intervalMs);

    bool isRunning();
    int startCount();
    int stopCount();
    int lastIndex();
    // Frames delivered since construction (both ways).
    int delivered() const { return m_delivered.load(); }

private:
    void startStreaming();
    void runStream();

    std::mutex m_lock;            // guards the members below and every delivery
    Capture *m_receiver = nullptr;
    int m_starts = 0;
    int m_stops = 0;
    int m_lastIndex = -1;
    QList<QImage> m_stream;
    int m_interval = 0;
    std::thread m_thread;
    std::atomic<bool> m_streaming{false};
    std::atomic<int> m_delivered{0};
};

#endif // FAKEFRAMESOURCE_H
