#ifndef COLLECTIONSWAP_H
#define COLLECTIONSWAP_H

#include <QString>

#include <memory>

// Puts a new collection pair (a file and its picture folder) in place of the
// pair under a target's names ("Save as" over a collection, a restore), so
// that a stop at any moment leaves one whole pair there once a later run has
// looked: the file with its own pictures, never with the other's.
//
// Before anything is made a record of the swap (its names, and this run's
// host, boot and token) is written and synced into the folder of the runs'
// records (CPartFile::recordFolderPath()); every rename is synced; the
// record goes last. A later run settles the swaps of runs that are gone
// (recover()): once the file was renamed into place the new pair stays,
// before that the old one comes back. The direction is written into the
// record before a recovery acts, so a stop during the recovery goes on the
// same way the next time.
//
// The work pair and the replaced pictures carry hidden names of this run
// beside the target (".<name>~swap-<token>-<id>", the file with ".qvd" added,
// the replaced pictures with "-old"): never a user's collection, never a
// part file another clean-up takes.
class CCollectionSwap
{
public:
    // The steps reached, for the tests' stop hook.
    enum EStep {
        kRecorded = 1,  // the record is on disk, nothing else is made yet
        kBuilt,         // the work pair is whole, nothing renamed yet
        kSwapping,      // the record says the renames may have begun
        kOldAside,      // the target's pictures have their old name
        kNewPictures,   // the work pictures have the target's name
        kNewFile,       // the work file has the target's name
        kOldRemoved,    // the replaced pictures are gone, the record not yet
        kRecoveryMarked = 11, // a recovery has written its direction
        kRecoveryPlaced,      // one pair is whole under the target's names
        kRecoveryCleared      // the work and old names are gone, the record not yet
    };

    // targetPictures is the picture folder that belongs to targetFile (its
    // folder + its base name); begin() refuses any other.
    CCollectionSwap(const QString &targetFile, const QString &targetPictures);
    // A swap begun and not committed is abandoned.
    ~CCollectionSwap();
    CCollectionSwap(const CCollectionSwap &) = delete;
    CCollectionSwap &operator=(const CCollectionSwap &) = delete;

    // Writes and syncs the record, then makes the target's folder when it
    // is missing. False (nothing made) when either failed.
    bool begin();
    // The work pair the caller builds (neither exists after begin()). The
    // file comes first: the folder guard accepts a picture folder beside a
    // collection file.
    QString workFile() const;
    QString workPictures() const;
    // Puts the built work pair in place and removes the replaced pictures
    // (the replaced file goes with the rename). False when the work pair is
    // not there or a step failed: the target's pair is then as it was and
    // the work pair is gone.
    bool commit();
    // Gives up a begun swap: the work pair, the folder begin() made and the
    // record go.
    void abandon();

    // Settles the interrupted swaps of runs of this host that are gone (all
    // of them, or with targetFile those onto that collection file) and
    // returns how many. Swaps of live runs and of other hosts are left alone,
    // and so is a record that names anything but a swap's own names beside
    // its target.
    static int recover(const QString &targetFile = QString());

    // Fault injection for tests: called with each EStep as it is reached.
    // Null: none.
    static void setStepHook(void (*hook)(int step));

private:
    // The record on disk and what it says (collectionswap.cpp).
    struct sRecord;
    std::unique_ptr<sRecord> m_record;
    bool m_begun = false;
};

#endif // COLLECTIONSWAP_H
