/*
 * Puts a collection under a target name in stages ordered so that the name changes hands in a
 * single rename at the end. placeFile() and placeWritten() differ in where the writer and the
 * check come from, and both end in place(). There the pictures come first, because the numbers
 * they receive must be known to the writer; the file is then written under a temporary name,
 * checked, and renamed while the folder's save lock is asked for. Failures leave through fail() or
 * giveUp(), which record the reason.
 */
#include "collection/collectionplacement.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <memory>

#include "collection/collectionpaths.h"
#include "collection/collectionsavelock.h"
#include "collection/datafile.h"
#include "collection/incomingpictures.h"
#include "platform/diskutils.h"
#include "platform/filereplace.h"
#include "platform/progresssink.h"
#include "settings/failurereason.h"
#include "settings/translate.h"

namespace {
// One hook for the whole process, not one per placement.
void (*g_stepHook)(int) = nullptr;

void reach(int step)
{
    if (g_stepHook)
        g_stepHook(step);
}

QString withoutSlash(QString folder)
{
    // The size test keeps the root "/" from becoming an empty path.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}
} // namespace

// m_targetPictures is computed from m_target, so the class must go on declaring m_target first:
// members are initialized in the order of their declaration.
CCollectionPlacement::CCollectionPlacement(const QString &targetFile)
    : m_target(QDir::cleanPath(QFileInfo(targetFile).absoluteFilePath())),
      m_targetPictures(withoutSlash(CCollectionPaths::pictureFolder(m_target)))
{
}

void CCollectionPlacement::setStepHook(void (*hook)(int))
{
    g_stepHook = hook;
}

// Returns false so that a caller can record the reason and leave in one statement. A cancel passes
// an empty reason.
bool CCollectionPlacement::fail(const QString &reason)
{
    m_reason = reason;
    return false;
}

bool CCollectionPlacement::placeFile(const QString &sourceFile, const QString &sourcePictures,
                                     CProgressSink *progress)
{
    // The whole source is read: which pictures it names, and a file that
    // is not whole is never put in place.
    auto source = std::make_shared<CDataFile>(nullptr, nullptr);
    // The file read is the file copied: it stays open, and is never opened
    // again by its name.
    auto in = std::make_shared<QFile>(sourceFile);
    {
        if (!in->open(QIODevice::ReadOnly))
            return fail(CFailureReason::textOf(*in));
        QDataStream stream(in.get());
        stream.setVersion(QDataStream::Qt_4_6);
        if (source->load(stream, QString(), QString(), nullptr) != CDataFile::kLoadOk)
            return fail(CTranslate::t(QStringLiteral("The collection to put in place cannot be read: ")) +
                        QDir::toNativeSeparators(sourceFile));
    }
    const QString identity = source->doc.identity;
    const int items = source->doc.items.size();
    // The lambda holds both shared pointers by value: a std::function must be copyable, which a
    // QFile is not, and the open source has to live until place() calls the writer.
    const Writer writer = [source, in](QFile &file, const QHash<int, int> &numbers) {
        if (numbers.isEmpty()) {
            // Loading the source moved the read position, so the byte copy starts by going back.
            if (!in->seek(0))
                return false;
            for (;;) {
                const QByteArray chunk = in->read(1 << 20);
                // An empty chunk means either the end or a read error; only the end without an
                // error counts as a complete copy.
                if (chunk.isEmpty())
                    return in->atEnd() && in->error() == QFileDevice::NoError;
                if (file.write(chunk) != chunk.size())
                    return false;
            }
        }
        QDataStream out(&file);
        out.setVersion(QDataStream::Qt_4_6);
        return source->writeCollection(out, false, nullptr, &numbers);
    };
    const auto check = [identity, items](const QString &written) {
        CDataFile::sDBFile header;
        // Reads the written file back by its path and compares it with what was loaded from the
        // source, before the earlier file is touched.
        return CDataFile::loadDBPreview(written, header, QString()) && header.identity == identity
               && header.itemCount == items;
    };
    return place(source->pictureIds(), sourcePictures, true, writer, check, progress);
}

bool CCollectionPlacement::placeWritten(const QSet<int> &ids, const QString &sourcePictures, bool withAttached,
                                        const Writer &writer,
                                        const std::function<bool(const QString &written)> &check,
                                        CProgressSink *progress)
{
    return place(ids, sourcePictures, withAttached, writer, check, progress);
}

bool CCollectionPlacement::place(const QSet<int> &ids, const QString &sourcePictures, bool withAttached,
                                 const Writer &writer,
                                 const std::function<bool(const QString &written)> &check,
                                 CProgressSink *progress)
{
    m_renumbered.clear();
    m_keptApart.clear();
    m_reason.clear();
    m_notSynced = false;
    m_canceled = false;
    const QString folder = QFileInfo(m_target).absolutePath();
    // A folder made here goes again should nothing come of it.
    const bool madeFolder = !QFileInfo(folder).exists();
    if (!QDir().mkpath(folder))
        return fail(CFailureReason::ofWrite(m_target, errno));
    struct SFolderMade
    {
        QString folder;
        bool made;
        bool kept = false;
        ~SFolderMade()
        {
            // rmdir refuses a folder that is not empty, so pictures already brought in keep the
            // folder.
            if (made && !kept)
                QDir().rmdir(folder);
        }
    } folderMade{folder, madeFolder};

    // 1: the pictures, whole and on the disk, before any file names them.
    CIncomingPictures pictures(sourcePictures, m_targetPictures);
    if (!pictures.bring(ids, withAttached, progress)) {
        m_canceled = pictures.canceled();
        return fail(m_canceled ? QString() : CFailureReason::ofWrite(pictures.failedPath(), pictures.error()));
    }
    reach(kPicturesIn);
    if (!pictures.sync()) {
        return fail(CFailureReason::ofWrite(pictures.failedPath(), pictures.error()));
    }
    reach(kPicturesSynced);
    m_renumbered = pictures.renumbered();
    m_keptApart = pictures.keptApart();

    // 2: the file, written whole beside the target under a name of its own.
    QFile part;
    // Cleared so that an error number left by an earlier call is not reported as this step's
    // reason.
    errno = 0;
    if (!duOpenTemporaryBeside(part, m_target)) {
        return fail(CFailureReason::ofWrite(m_target, errno));
    }
    // The way out once the temporary file exists: it is removed, and the new numbers are forgotten
    // because no placed file uses them. The pictures brought in stay.
    const auto giveUp = [&](const QString &reason) {
        part.close();
        QFile::remove(part.fileName());
        m_renumbered.clear();
        return fail(reason);
    };
    errno = 0;
    // Synced by its name, as every file a placement puts on the disk.
    bool written = writer(part, m_renumbered) && part.flush() && duSyncFile(part.fileName());
    // Saved at once, since the close below may change errno.
    const int writeError = errno;
    const QString partPath = part.fileName();
    part.close();
    // Closing can fail as well, so the file's error state is looked at once more.
    written = written && part.error() == QFileDevice::NoError;
    if (!written)
        return giveUp(CFailureReason::ofWrite(m_target, writeError));
    if (check && !check(partPath))
        return giveUp(CFailureReason::ofWrite(m_target));
    // A cancel made during the write is honoured here, before the lock is asked for.
    if (progress && progress->progressCanceled()) {
        m_canceled = true;
        return giveUp(QString());
    }
    reach(kFileWritten);

    // 3: one rename puts it in place, the earlier file kept; two saves of
    // the folder's collections take turns.
    CCollectionSaveLock lock(m_target);
    const CCollectionSaveLock::EResult locked =
        m_lockQuestion ? lock.acquire(progress, CCollectionSaveLock::askAfterMs(), m_lockQuestion)
                       : lock.acquire(progress);
    if (locked == CCollectionSaveLock::kCanceled) {
        m_canceled = true;
        return giveUp(QString());
    }
    // kGoneOn carries on to the rename without the lock; the flag lets the caller tell the user.
    m_withoutLock = locked == CCollectionSaveLock::kGoneOn;
    if (locked == CCollectionSaveLock::kTimedOut)
        return giveUp(CTranslate::t(QStringLiteral("Another save in the collection's folder did not end in time.")));
    if (!duKeepAndReplace(partPath, m_target, m_target + QStringLiteral(".000"), &m_previousNotKept)) {
        // errno is saved before the existence test and the removal can overwrite it.
        const int error = errno;
        // Gone already when only the folder sync after the rename failed:
        // the new file is in place.
        if (!duExistsOrLink(partPath)) {
            // The placed file lives in this folder, so the cleanup at the end of the scope must
            // leave it. The result is true with a reason set: callers have to ask
            // placedNotSynced() as well.
            folderMade.kept = true;
            m_notSynced = true;
            m_reason = CFailureReason::text(error);
            reach(kPlaced);
            return true;
        }
        QFile::remove(partPath);
        m_renumbered.clear();
        return fail(CFailureReason::ofWrite(m_target, error));
    }
    reach(kPlaced);
    // From here on the folder belongs to the placed file, and its cleanup is switched off.
    folderMade.kept = true;
    if (progress)
        progress->setProgressValue(100);
    return true;
}
