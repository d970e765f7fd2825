#ifndef COLLECTIONWRITETASK_H
#define COLLECTIONWRITETASK_H

#include "collection/collectionsavelock.h"
#include "platform/fileidentity.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class CDataFile;
class QFile;
class CProgressSink;

// Saves the collection to its file on a worker thread while the calling
// thread's event loop keeps running, with every step of the safe save: the
// collection written into a temporary file, the stream checked, flushed and
// synced, the pictures written since the last save synced, the previous
// version kept, the new file put in place with one rename and the folder
// synced, then (optionally) the picture and cache files no collection file
// names removed (see CPictureCleanUp). From the exchange to the end
// of the clean-up the save holds the collection folder's save lock
// (CCollectionSaveLock), waiting for it on the worker while another save
// holds it (or not at all: an auto-save tries again later). A failed or
// cancelled save leaves the collection file as it was and removes its
// temporary file. The collection is only read: nothing may change it until
// run returns, which the caller ensures (input waits or a modal window
// stands in front, and its own commands hold off).
class CCollectionWriteTask
{
public:
    enum EResult {
        kSaved = 0,
        kWriteFailed,  // writing, flushing or syncing failed
        kReplaceFailed,
        kCanceled,     // stopped before the file was replaced; nothing changed
        kTargetChanged, // the target was no longer the expected file; nothing changed
        kLockTimedOut,  // another save kept the lock longer than lockWaitMs; nothing changed
        // The new file is in place, but its folder could not be synced: a
        // power cut may still bring the earlier file back. Nothing was
        // cleaned up.
        kSavedNotSynced
    };

    struct SJob
    {
        QFile *file = nullptr; // the temporary file beside the target, open for writing
        QString temporary;
        QString target;    // the collection file
        QString previous;  // where the previous version is kept
        bool withoutItems = false;
        bool cleanUp = true;
        QString ownName;   // the file the collection stands for, for the clean-up
        // With checkTarget the exchange happens only while the target is
        // still expected (nothing there: expected.exists false), or a file
        // with its bytes (expectedContent: their digest, see
        // CFileFingerprint; empty when unknown); looked at under the save
        // lock.
        bool checkTarget = false;
        CFileIdentity expected;
        QByteArray expectedContent;
        // Files the new version names that are not on the disk for sure
        // (pictures written since the last save), and their folder: synced
        // before the file is put in place.
        QStringList syncFirst;
        QString syncFolder;
        // The picture ids the expected version names, when known (null:
        // the file being replaced is read for them). A picture the new
        // version names that the replaced one did not is freshened before
        // the exchange (see CNamedAgainPictures).
        const QSet<int> *namedBefore = nullptr;
        // How long the save waits for another save's lock; 0: not at all.
        int lockWaitMs = CCollectionSaveLock::kWaitCeilingMs;
        // Asked when the lock is still held after lockWaitMs: true goes on
        // without it (see CCollectionSaveLock::acquire). None: the save
        // ends with kLockTimedOut.
        CCollectionSaveLock::Question lockQuestion;
    };

    // What a save put on disk: the new file and the digest of its bytes.
    struct SPlaced
    {
        CFileIdentity file;
        QByteArray content;
        // The save went on without the lock another program held (its
        // clean-up is left to a later save, which holds it).
        bool withoutLock = false;
        // The previous version could not be kept: something else than a
        // plain file (a folder, a pipe), or another account's file, has
        // the name it is kept under; that path. Empty when it was kept.
        QString previousNotKept;
    };

    // Opens a temporary file of this save's own beside target for job.file
    // (job.temporary is then file.fileName()); false when none can be made,
    // with the system's error number in reason when it is not null.
    static bool openTemporary(QFile &file, const QString &target, int *reason = nullptr);
    // prepareSave must have run. shown and takesInput as CWorkerTask::run
    // takes them; a cancel counts until the file is replaced. The file is
    // closed when run returns. placed, when given, gets what a save put on
    // disk; reason (when not null) gets the system's error number of a
    // failure, or of the folder sync that failed; 0 when none is known.
    static EResult run(CDataFile &dataFile, const SJob &job, CProgressSink *shown,
                       const std::function<bool()> &takesInput, SPlaced *placed = nullptr,
                       int *reason = nullptr);

    // Test seam: called on the worker once the file is written and synced,
    // before the cancel is looked at for the last time. Null: none.
    static void setWrittenHook(void (*hook)(CProgressSink &progress));
};

#endif // COLLECTIONWRITETASK_H
