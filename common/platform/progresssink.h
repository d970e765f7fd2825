#ifndef PROGRESSSINK_H
#define PROGRESSSINK_H

#include <QCoreApplication>
#include <QThread>

// What long-running loading code drives to show progress and to learn about a cancel.
// The collection reader lives in common/ and knows nothing about widgets; the progress
// dialog of the application derives from this class. Every caller may pass a null sink.
class CProgressSink
{
public:
    virtual ~CProgressSink() = default;

    // The current value, 0 to 100.
    virtual void setProgressValue(int value) = 0;
    virtual int progressValue() const = 0;

    // True once the user asked to stop; loaders that cannot stop safely may ignore it.
    virtual bool progressCanceled() const { return false; }
};

// Lets the window's events run while long work reports progress on the
// window's thread; on a worker thread the window runs by itself.
inline void letWindowBreathe()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

#endif // PROGRESSSINK_H
