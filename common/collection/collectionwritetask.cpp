#include "collection/collectionwritetask.h"

#include "collection/collectionsavelock.h"
#include "collection/datafile.h"
#include "platform/filereplace.h"
#include "platform/progresssink.h"
#include "platform/workertask.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include <future>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

void (*g_writtenHook)(CProgressSink &) = nullptr;

// The written bytes are on the disk, not only in buffers.
bool flushToDisk(QFile &file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0)
        return false;
#endif
    return true;
}

CCollectionWriteTask::EResult writeAndReplace(CDataFile &dataFile,
                                              const CCollectionWriteTask::SJob &job,
                                              CProgressSink &progress,
                                              CCollectionWriteTask::SPlaced &placed)
{
    // What the clean-up will delete is found while the file is written and
    // synced: both only read the collection, and the listing of large
    // picture and cache folders then costs the save no time of its own.
    // Nothing is deleted before the new file is in place; every way out
    // waits for the search (the future's end does).
    std::future<CDataFile::sCleanUpPlan> cleanUp;
    if (job.cleanUp)
        cleanUp = std::async(std::launch::async, [&dataFile, &job] {
            // Only what the versions this save replaces named may go: a
            // picture another program has just added names no file yet.
            return dataFile.planCleanUp(job.ownName, {job.target, job.previous},
                                        &job.ownVersions);
        });
    QFile &file = *job.file;
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_4_6);
    bool written = dataFile.writeCollection(out, job.withoutItems, &progress);
    if (!written && progress.progressCanceled()) {
        // Stopped on request: the half file is of no use to anyone.
        file.close();
        file.remove();
        return CCollectionWriteTask::kCanceled;
    }
    written = written && flushToDisk(file);
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    // The collection file is untouched; the part written (on a full disk
    // every free byte) goes.
    if (!written) {
        QFile::remove(job.temporary);
        return CCollectionWriteTask::kWriteFailed;
    }
    if (g_writtenHook)
        g_writtenHook(progress);
    if (progress.progressCanceled()) {
        QFile::remove(job.temporary);
        return CCollectionWriteTask::kCanceled;
    }
    progress.setProgressValue(100);
    // Another save of this folder's collections exchanges and cleans up
    // first; a cancel while waiting still counts.
    CCollectionSaveLock lock(job.target);
    const CCollectionSaveLock::EResult locked = lock.acquire(&progress);
    if (locked == CCollectionSaveLock::kCanceled || locked == CCollectionSaveLock::kTimedOut) {
        QFile::remove(job.temporary);
        return locked == CCollectionSaveLock::kCanceled ? CCollectionWriteTask::kCanceled
                                                        : CCollectionWriteTask::kLockTimedOut;
    }
    // Another program saved meanwhile: the caller asks again.
    if (job.checkTarget && CFileIdentity::of(job.target) != job.expected) {
        QFile::remove(job.temporary);
        return CCollectionWriteTask::kTargetChanged;
    }
    // The search reads the versions being replaced: it ends before they are.
    if (cleanUp.valid())
        cleanUp.wait();
    const CFileIdentity placedFile = CFileIdentity::of(job.temporary);
    const bool hadTarget = duExistsOrLink(job.target);

    // The exchange: the previous version is kept (a link or a copy), then
    // one rename puts the new file in place, so a stop at any moment leaves
    // the old or the new collection under its name.
    if (!duKeepAndReplace(job.temporary, job.target, job.previous)) {
        // Gone already when only the folder sync after the rename failed.
        if (duExistsOrLink(job.temporary))
            QFile::remove(job.temporary);
        return CCollectionWriteTask::kReplaceFailed;
    }
    placed.file = placedFile;
    if (hadTarget && !job.previous.isEmpty())
        placed.previous = CFileIdentity::of(job.previous);
    // Pictures no item refers to go only once the new file is in place,
    // judged by the files on disk while no other save can change them.
    if (cleanUp.valid()) {
        CDataFile::sCleanUpPlan plan = cleanUp.get();
        plan.placed = placedFile;
        CDataFile::applyCleanUp(plan);
    }
    return CCollectionWriteTask::kSaved;
}

} // namespace

bool CCollectionWriteTask::openTemporary(QFile &file, const QString &target)
{
    return duOpenTemporaryBeside(file, target);
}

CCollectionWriteTask::EResult CCollectionWriteTask::run(CDataFile &dataFile, const SJob &job,
                                                        CProgressSink *shown,
                                                        const std::function<bool()> &takesInput,
                                                        SPlaced *placed)
{
    EResult result = kWriteFailed;
    if (!job.file || !job.file->isOpen())
        return result;
    SPlaced onDisk;
    CWorkerTask::run(
        [&](CProgressSink &progress) { result = writeAndReplace(dataFile, job, progress, onDisk); },
        shown, takesInput, QStringLiteral("collection writer"));
    if (placed)
        *placed = onDisk;
    return result;
}

void CCollectionWriteTask::setWrittenHook(void (*hook)(CProgressSink &progress))
{
    g_writtenHook = hook;
}
