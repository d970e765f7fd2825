#include "collection/collectionreadtask.h"

#include "collection/datafile.h"
#include "collection/parsedcollection.h"
#include "platform/progresssink.h"

#include <QDataStream>
#include <QEventLoop>
#include <QIODevice>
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

int CCollectionReadTask::run(const CDataFile &dataFile, QIODevice *device, const QString &folder,
                             const QString &fileName, CProgressSink *shown,
                             std::unique_ptr<CParsedCollection> &draft)
{
    CSharedProgress shared;
    if (shown && shown->progressCanceled())
        shared.cancel();
    int status = CDataFile::kLoadDamaged;
    QThread *worker = QThread::create([&] {
        QDataStream in(device);
        in.setVersion(QDataStream::Qt_4_6);
        status = dataFile.readCollection(in, folder, fileName, &shared, draft);
    });
    worker->setObjectName(QStringLiteral("collection reader"));

    QEventLoop loop;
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
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    follow.start();
    worker->start();
    // With a shown progress the caller blocks input elsewhere (a modal
    // progress whose Cancel must work); without one no input is taken.
    loop.exec(shown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    delete worker;
    return status;
}
