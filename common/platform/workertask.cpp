#include "platform/workertask.h"

#include "platform/progresssink.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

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

} // namespace

void CWorkerTask::run(const std::function<void(CProgressSink &)> &work, CProgressSink *shown,
                      const std::function<bool()> &takesInput, const QString &threadName)
{
    CSharedProgress shared;
    if (shown && shown->progressCanceled())
        shared.cancel();
    QThread *worker = QThread::create([&] { work(shared); });
    worker->setObjectName(threadName);

    bool done = false;
    QObject receiver;
    QObject::connect(worker, &QThread::finished, &receiver, [&done] { done = true; });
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
    worker->start();
    // The follow timer wakes the loop at least every kFollowMs, so a change
    // of takesInput is seen soon.
    while (!done) {
        const bool input = takesInput && takesInput();
        QCoreApplication::processEvents((input ? QEventLoop::AllEvents
                                               : QEventLoop::ExcludeUserInputEvents)
                                        | QEventLoop::WaitForMoreEvents);
    }
    worker->wait();
    delete worker;
}
