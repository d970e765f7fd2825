#include "platform/workertask.h"

#include "platform/progresssink.h"
#include "platform/workpool.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>

#ifdef Q_OS_LINUX
#include <pthread.h>
#endif

namespace {

std::function<void(const QString &)> g_workHook;

// How often the shown progress follows the worker's.
const int kFollowMs = 30;

// The worker's side of the progress: plain atomics, read and set by the
// calling thread's timer.
class CSharedProgress : public CProgressSink
{
public:
    void setProgressValue(int value) override { m_value.store(value); }
    int progressValue() const override { return m_value.load(); }
    bool progressCanceled() const override { return m_canceled.load(); }
    void cancel() { m_canceled.store(true); }

private:
    std::atomic<int> m_value{0};
    std::atomic<bool> m_canceled{false};
};

// The pool thread carries the work's name while it runs (as the system's
// thread lists show it), and its own again after.
class CThreadNameWhile
{
public:
    explicit CThreadNameWhile(const QString &name)
    {
#ifdef Q_OS_LINUX
        // The system keeps 15 bytes of a thread's name.
        pthread_setname_np(pthread_self(), name.toUtf8().left(15).constData());
#else
        Q_UNUSED(name);
#endif
    }
    ~CThreadNameWhile()
    {
#ifdef Q_OS_LINUX
        pthread_setname_np(pthread_self(), "pk pool");
#endif
    }
};

} // namespace

void CWorkerTask::run(const std::function<void(CProgressSink &)> &work, CProgressSink *shown,
                      const std::function<bool()> &takesInput, const QString &threadName)
{
    CSharedProgress shared;
    if (shown && shown->progressCanceled())
        shared.cancel();
    CWorkPool &pool = CWorkPool::instance();
    // Pooled work that hands on more work waits for it anyway (and has no
    // window to keep answering): it does it itself.
    if (pool.isPoolThread()) {
        work(shared);
        return;
    }

    std::atomic<bool> done{false};
    QObject receiver;
    QTimer follow;
    follow.setInterval(kFollowMs);
    QObject::connect(&follow, &QTimer::timeout, [&] {
        if (!shown)
            return;
        if (shown->progressCanceled())
            shared.cancel();
        if (shown->progressValue() != shared.progressValue())
            shown->setProgressValue(shared.progressValue());
    });
    follow.start();
    CPoolTask task = pool.start([&] {
        // The end (a throw included) wakes the calling thread's loop.
        struct SWake
        {
            std::atomic<bool> &done;
            QObject &receiver;
            ~SWake()
            {
                done.store(true);
                QMetaObject::invokeMethod(&receiver, [] {}, Qt::QueuedConnection);
            }
        } wake{done, receiver};
        CThreadNameWhile named(threadName);
        if (g_workHook)
            g_workHook(threadName);
        work(shared);
    });
    // The follow timer wakes the loop at least every kFollowMs, so a change
    // of takesInput is seen soon.
    while (!done.load()) {
        const bool input = takesInput && takesInput();
        QCoreApplication::processEvents((input ? QEventLoop::AllEvents
                                               : QEventLoop::ExcludeUserInputEvents)
                                        | QEventLoop::WaitForMoreEvents);
    }
    task.wait();
}

void CWorkerTask::setWorkHook(std::function<void(const QString &threadName)> hook)
{
    g_workHook = std::move(hook);
}
