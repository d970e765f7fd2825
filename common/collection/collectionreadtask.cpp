#include "collection/collectionreadtask.h"

#include "collection/datafile.h"
#include "collection/parsedcollection.h"
#include "platform/filefingerprint.h"
#include "platform/progresssink.h"
#include "platform/workertask.h"
#include "platform/workpool.h"

#include <QDataStream>
#include <QFileDevice>
#include <QIODevice>

#include <atomic>

int CCollectionReadTask::run(const CDataFile &dataFile, QIODevice *device, const QString &folder,
                             const QString &fileName, CProgressSink *shown,
                             std::unique_ptr<CParsedCollection> &draft, QByteArray *content)
{
    int status = CDataFile::kLoadDamaged;
    // With a shown progress the caller blocks input elsewhere (a modal
    // progress whose Cancel must work); without one no input is taken.
    CWorkerTask::run(
        [&](CProgressSink &progress) {
            // The digest of a file is taken beside the reading, of the same
            // open file: the two take about as long.
            const QFileDevice *file = qobject_cast<const QFileDevice *>(device);
            std::atomic<bool> stopDigest(false);
            QByteArray digest;
            CPoolTask digestTask;
            if (content && file && file->handle() >= 0) {
                digestTask = CWorkPool::instance().start([handle = file->handle(), &stopDigest, &digest] {
                    digest = CFileFingerprint::ofOpenFile(handle, &stopDigest);
                });
            }
            QDataStream in(device);
            in.setVersion(QDataStream::Qt_4_6);
            status = dataFile.readCollection(in, folder, fileName, &progress, draft);
            if (status != CDataFile::kLoadOk)
                stopDigest = true;
            if (digestTask.isValid())
                digestTask.wait();
            if (content && status == CDataFile::kLoadOk)
                *content = digestTask.isValid() ? digest : CFileFingerprint::ofDevice(device);
        },
        shown, [shown] { return shown != nullptr; }, QStringLiteral("collection reader"));
    // The reader sees a Cancel only between items and only once the follow
    // timer has passed it on: one clicked after the last item, or before the
    // timer's next turn, would otherwise go unheard while the window still
    // offered it. Nothing is adopted yet, so it is honoured here.
    if (shown && shown->progressCanceled()) {
        draft.reset();
        return CDataFile::kLoadCanceled;
    }
    return status;
}
