#include "collection/collectionwritetask.h"

#include "collection/collectionsavelock.h"
#include "collection/datafile.h"
#include "collection/namedagainpictures.h"
#include "collection/picturecleanup.h"
#include "collection/storage.h"
#include "platform/diskutils.h"
#include "platform/filefingerprint.h"
#include "platform/filereplace.h"
#include "platform/progresssink.h"
#include "platform/systemsources.h"
#include "platform/workertask.h"
#include "platform/workpool.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

void (*g_writtenHook)(CProgressSink &) = nullptr;

// The new file kept open across its rename into place, so that it is known
// as it is afterwards, whatever has its name by then.
class CPlacedFile
{
public:
    explicit CPlacedFile(const QString &path)
    {
#ifdef Q_OS_UNIX
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
#else
        Q_UNUSED(path)
#endif
    }
    ~CPlacedFile()
    {
#ifdef Q_OS_UNIX
        if (m_fd >= 0)
            ::close(m_fd);
#endif
    }
    CPlacedFile(const CPlacedFile &) = delete;
    CPlacedFile &operator=(const CPlacedFile &) = delete;
    // Where it could not be opened, the file at where (as it is now).
    CFileIdentity identity(const QString &where) const
    {
        return m_fd >= 0 ? CFileIdentity::ofOpen(m_fd) : CFileIdentity::of(where);
    }

private:
    int m_fd = -1;
};

// The pictures the new version names that may not be on the disk yet, and
// their folder, are synced: the file that names them goes into place only
// after them.
bool syncPictures(const CCollectionWriteTask::SJob &job)
{
    // Many at once (an import with pictures) go in one call for the whole
    // disk: one sync each would cost seconds.
    const int kOneByOne = 32;
    if (job.syncFirst.size() > kOneByOne && !job.syncFolder.isEmpty())
        return duSyncFileSystem(job.syncFolder);
    bool synced = true;
    for (const QString &path : job.syncFirst) {
        // One removed since (dropped and cleaned up) is named by nothing.
        if (duExistsOrLink(path) && !duSyncFile(path)) {
            synced = false;
            break;
        }
    }
    if (synced && !job.syncFirst.isEmpty() && !job.syncFolder.isEmpty())
        synced = duSyncFolder(job.syncFolder);
    return synced;
}

// The pictures the new version names that the version it replaces (replaced,
// as it is now) did not name are freshened before the new file takes its
// name (see CNamedAgainPictures). The replaced version's ids are known
// without reading it when it is the expected version whose ids the caller
// gave, or the plan read it; pictures named by both cost nothing.
void freshenNamedAgain(const CDataFile &dataFile, const CCollectionWriteTask::SJob &job,
                       const CDataFile::sCleanUpPlan &plan, const CFileIdentity &replaced)
{
    if (job.withoutItems || !dataFile.storage)
        return;
    const QString folder = dataFile.storage->settings.imageFolder;
    if (folder.isEmpty())
        return;
    const QSet<int> named = plan.active && !plan.imageFolder.isEmpty() ? plan.referenced : dataFile.pictureIds();
    if (named.isEmpty())
        return;
    QSet<int> before;
    bool known = false;
    // Checked under the lock: the target is the expected version.
    if (job.namedBefore && job.checkTarget) {
        before = *job.namedBefore;
        known = true;
    }
    for (int i = 0; !known && i < plan.readVersions.size(); ++i) {
        if (plan.readVersions.at(i).identity == replaced) {
            before = plan.readVersions.at(i).ids;
            known = true;
        }
    }
    // A file that cannot be read names nothing: every picture is freshened.
    if (!known && replaced.exists)
        CPictureCleanUp::namedBy(job.target, before);
    QList<int> again;
    for (int id : named) {
        if (!before.contains(id))
            again.append(id);
    }
    if (!again.isEmpty())
        CNamedAgainPictures::freshen(folder, again, CSystemSources::currentMSecsSinceEpoch());
}

CCollectionWriteTask::EResult writeAndReplace(CDataFile &dataFile,
                                              const CCollectionWriteTask::SJob &job,
                                              CProgressSink &progress,
                                              CCollectionWriteTask::SPlaced &placed, int &reason)
{
    // What the clean-up will delete is found while the file is written and
    // synced: both only read the collection, and the listing of large
    // picture and cache folders then costs the save no time of its own.
    // Nothing is deleted before the new file is in place; every way out
    // waits for the search (the handle's end does).
    CDataFile::sCleanUpPlan plan;
    CPoolTask cleanUp;
    if (job.cleanUp)
        cleanUp = CWorkPool::instance().start([&plan, &dataFile, &job] {
            // The file being replaced is kept as the previous version: the
            // clean-up reads what it names, so it is read now.
            plan = dataFile.planCleanUp(job.ownName, {job.target});
        });
    QFile &file = *job.file;
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_4_6);
    errno = 0;
    bool written = dataFile.writeCollection(out, job.withoutItems, &progress);
    if (!written && progress.progressCanceled()) {
        // Stopped on request: the half file is of no use to anyone.
        file.close();
        file.remove();
        return CCollectionWriteTask::kCanceled;
    }
    // What the new file holds, for knowing it again after a mere touch: read
    // back through a handle of its own (the name changes on the way) while
    // the save syncs, exchanges and cleans up, which mostly wait for the
    // disk. The handle waits for the reading on every way out.
    int readBack = -1;
    QByteArray content;
    CPoolTask digest;
    if (written && file.flush()) {
#ifdef Q_OS_UNIX
        readBack = ::open(QFile::encodeName(job.temporary).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (readBack >= 0)
            digest = CWorkPool::instance().start(
                [&content, readBack] { content = CFileFingerprint::ofOpenFile(readBack); });
#endif
    } else {
        written = false;
    }
    struct SCloseAfter
    {
        CPoolTask &digest;
        int fd;
        ~SCloseAfter()
        {
            try {
                digest.wait();
            } catch (...) {
            }
#ifdef Q_OS_UNIX
            if (fd >= 0)
                ::close(fd);
#endif
        }
    } closeAfter{digest, readBack};
    // The digest, once the reading has ended.
    auto newContent = [&]() -> const QByteArray & {
        digest.wait();
        return content;
    };
    if (written && !duFlushToDisk(file))
        written = false;
    reason = written ? 0 : errno;
    // A full disk shows as a resource error, whatever errno became since.
    if (!written && reason == 0 && file.error() == QFileDevice::ResourceError)
        reason = ENOSPC;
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
    // Without a handle of its own the file is read by name, before it moves.
    if (readBack < 0)
        content = CFileFingerprint::ofFile(job.temporary);
    if (!syncPictures(job)) {
        reason = errno;
        QFile::remove(job.temporary);
        return CCollectionWriteTask::kWriteFailed;
    }
    progress.setProgressValue(100);
    // Another save of this folder's collections exchanges and cleans up
    // first; a cancel while waiting still counts.
    CCollectionSaveLock lock(job.target);
    const CCollectionSaveLock::EResult locked = lock.acquire(&progress, job.lockWaitMs, job.lockQuestion);
    placed.withoutLock = locked == CCollectionSaveLock::kGoneOn;
    if (locked == CCollectionSaveLock::kCanceled || locked == CCollectionSaveLock::kTimedOut) {
        QFile::remove(job.temporary);
        return locked == CCollectionSaveLock::kCanceled ? CCollectionWriteTask::kCanceled
                                                        : CCollectionWriteTask::kLockTimedOut;
    }
    // Another program saved meanwhile: the caller asks again.
    if (job.checkTarget
        && !CFileFingerprint::isVersion(job.target, job.expected, job.expectedContent)) {
        QFile::remove(job.temporary);
        return CCollectionWriteTask::kTargetChanged;
    }
    // The search reads the version being replaced: it ends before it is.
    cleanUp.wait();
    const bool hadTarget = duExistsOrLink(job.target);
    // The rename and the keep step's link change the files' change times:
    // what this save put in place and kept is known as it is after them.
    const CFileIdentity replacedFile = CFileIdentity::of(job.target);
    freshenNamedAgain(dataFile, job, plan, replacedFile);
    CPlacedFile newFile(job.temporary);

    // The exchange: the previous version is kept (a link or a copy), then
    // one rename puts the new file in place, so a stop at any moment leaves
    // the old or the new collection under its name.
    if (!duKeepAndReplace(job.temporary, job.target, job.previous, &placed.previousNotKept)) {
        reason = errno;
        // Gone already when only the folder sync after the rename failed:
        // the new file is in place. Nothing is cleaned up then, as the
        // earlier file may still come back.
        if (!duExistsOrLink(job.temporary)) {
            placed.file = newFile.identity(job.target);
            placed.content = newContent();
            return CCollectionWriteTask::kSavedNotSynced;
        }
        QFile::remove(job.temporary);
        return CCollectionWriteTask::kReplaceFailed;
    }
    placed.file = newFile.identity(job.target);
    placed.content = newContent();
    // The version the plan read under the collection's name is the one now
    // kept: its ids are reused for it.
    const CFileIdentity kept =
        hadTarget && !job.previous.isEmpty() ? CFileIdentity::of(job.previous) : CFileIdentity();
    if (replacedFile.exists && kept.exists && kept.device == replacedFile.device
        && kept.inode == replacedFile.inode) {
        for (auto &version : plan.readVersions) {
            if (version.identity == replacedFile)
                version.identity = kept;
        }
    }
    // Pictures no item refers to go only once the new file is in place,
    // judged by the files on disk while no other save can change them.
    plan.placed = placed.file;
    // Without the lock another save may stand between its exchange and its
    // clean-up: deleting waits for a save that holds the lock.
    if (!placed.withoutLock)
        CDataFile::applyCleanUp(plan);
    return CCollectionWriteTask::kSaved;
}

} // namespace

bool CCollectionWriteTask::openTemporary(QFile &file, const QString &target, int *reason)
{
    errno = 0;
    const bool opened = duOpenTemporaryBeside(file, target);
    if (reason)
        *reason = opened ? 0 : errno;
    return opened;
}

CCollectionWriteTask::EResult CCollectionWriteTask::run(CDataFile &dataFile, const SJob &job,
                                                        CProgressSink *shown,
                                                        const std::function<bool()> &takesInput,
                                                        SPlaced *placed, int *reason)
{
    EResult result = kWriteFailed;
    int why = 0;
    SPlaced onDisk;
    if (job.file && job.file->isOpen())
        CWorkerTask::run(
            [&](CProgressSink &progress) { result = writeAndReplace(dataFile, job, progress, onDisk, why); },
            shown, takesInput, QStringLiteral("collection writer"));
    if (placed)
        *placed = onDisk;
    if (reason)
        *reason = why;
    return result;
}

void CCollectionWriteTask::setWrittenHook(void (*hook)(CProgressSink &progress))
{
    g_writtenHook = hook;
}
