#ifndef COLLECTIONPLACEMENT_H
#define COLLECTIONPLACEMENT_H

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include "collection/collectionsavelock.h"

class CProgressSink;
class QFile;

// Puts a collection in the place of a collection file ("Save as" or "Save
// Template" onto a name, a restore, a cloud download), so that the only
// name that is ever replaced is the collection file's: the pictures the new
// file names are brought into the target's picture folder first, under
// numbers nobody took (CIncomingPictures; the target's own pictures stay
// where they are), and synced; then the file, with its pictures' new
// numbers, is written whole beside the target and put in place by one
// rename, the earlier file kept as "<name>.000". A stop at any moment
// leaves the earlier file or the new one under the name, each with every
// picture it names, and at most pictures no file names yet, which the
// collection's saves clean up a week later. A placement that fails or is
// cancelled deletes nothing it copied (another may share nothing of it
// meanwhile; see CIncomingPictures). A target that does not exist yet gets
// its folders first.
//
// The work only reads the source: it may run on a worker thread (see
// CWorkerTask) while nothing changes the collection a writer reads.
class CCollectionPlacement
{
public:
    // The steps reached, for the tests' stop hook.
    enum EStep {
        kPicturesIn = 1, // the pictures are in the target's folder, not synced yet
        kPicturesSynced, // they are on the disk; the new file is not written yet
        kFileWritten,    // the new file is whole beside the target, not in place
        kPlaced          // the new file has the target's name
    };

    // Writes the collection into file (open for writing, empty), its
    // pictures under the numbers given (old -> new, those that changed);
    // false when it could not.
    using Writer = std::function<bool(QFile &file, const QHash<int, int> &numbers)>;

    explicit CCollectionPlacement(const QString &targetFile);

    // From a collection file and its picture folder: the file is read (a
    // file that does not read whole is refused) and written again only when
    // pictures took new numbers; otherwise its bytes are copied.
    bool placeFile(const QString &sourceFile, const QString &sourcePictures, CProgressSink *progress);
    // From a collection in memory: the pictures ids names come from
    // sourcePictures (with its attached files unless the copy has no items
    // to name them: withAttached), and writer writes the file. check, when
    // given, is asked about the written file before it is put in place (a
    // header that says what the writer was to write).
    bool placeWritten(const QSet<int> &ids, const QString &sourcePictures, bool withAttached, const Writer &writer,
                      const std::function<bool(const QString &written)> &check, CProgressSink *progress);

    // The pictures' new numbers in the placed file, old -> new.
    const QHash<int, int> &renumbered() const { return m_renumbered; }
    // Attached files of the source that stayed out: their names hold other
    // files in the target's folder (paths inside the picture folder).
    const QStringList &keptApart() const { return m_keptApart; }
    // The file is in place, but its folder could not be synced: a power
    // cut may still bring the earlier file back. failureReason() says why.
    bool placedNotSynced() const { return m_notSynced; }
    // The file was put in place without the folder's save lock, which
    // another program held (the lock question said go on).
    bool placedWithoutLock() const { return m_withoutLock; }
    bool canceled() const { return m_canceled; }
    // Why the placement failed, as a failure's reason line; empty when it
    // did not, or no reason is known.
    QString failureReason() const { return m_reason; }

    QString targetFile() const { return m_target; }
    QString targetPictures() const { return m_targetPictures; }
    // The earlier file could not be kept as "<name>.000": something else
    // than a plain file, or a file this account may not replace, has that
    // name (its path); empty when it was kept or there was none.
    QString previousNotKept() const { return m_previousNotKept; }

    // Asked when another program holds the folder's save lock past a few
    // seconds (see CCollectionSaveLock::acquire): true places the file
    // without the lock, false cancels. None: waits up to the lock's
    // ceiling and fails.
    void setLockQuestion(const CCollectionSaveLock::Question &question) { m_lockQuestion = question; }

    // Fault injection for tests: called with each EStep as it is reached.
    // Null: none.
    static void setStepHook(void (*hook)(int step));

private:
    bool place(const QSet<int> &ids, const QString &sourcePictures, bool withAttached,
               const std::function<bool(QFile &file, const QHash<int, int> &numbers)> &writer,
               const std::function<bool(const QString &written)> &check, CProgressSink *progress);
    bool fail(const QString &reason);

    QString m_target;
    QString m_targetPictures;
    QHash<int, int> m_renumbered;
    QStringList m_keptApart;
    QString m_reason;
    bool m_notSynced = false;
    bool m_canceled = false;
    bool m_withoutLock = false;
    QString m_previousNotKept;
    CCollectionSaveLock::Question m_lockQuestion;
};

#endif // COLLECTIONPLACEMENT_H
