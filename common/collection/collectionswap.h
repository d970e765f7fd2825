#ifndef COLLECTIONSWAP_H
#define COLLECTIONSWAP_H

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// Puts a new collection pair (a file and its picture folder) in place of the
// pair under a target's names ("Save as" over a collection, a restore), so
// that a stop at any moment leaves one whole pair there once a later run has
// looked: the file with its own pictures, never with the other's. The
// target's kept previous version ("X.qvd.000", which names the target's
// pictures) goes with its pair: aside with the old pictures, removed with
// them, put back when the swap is rolled back.
//
// Before anything is made a record of the swap (its names, and this run's
// host, boot and token) is written and synced into the folder of the runs'
// records (CPartFile::recordFolderPath()); before the first rename the
// identities of what each name holds (the work file and folder, the
// target's file, pictures and previous version) are added to it; every
// rename is synced; the record goes last.
//
// A later run settles the swaps of runs that are gone (recover()) from what
// the record proves, never from which name happens to be missing: once the
// target's name holds the work file the new pair stays, while the work
// file (or the target's own) is still there the old one comes back. It
// moves and removes only entries whose identity the record proves to be the
// swap's own. Where it cannot tell (the names hold something else, or the
// record of an earlier version has no identities) it changes nothing and
// keeps the record, and the caller tells the user what was found. The
// direction is written into the record before a recovery acts, so a stop
// during the recovery goes on the same way the next time.
//
// The work pair and the replaced pictures carry hidden names of this run
// beside the target (".<name>~swap-<token>-<id>", the file with ".qvd" added,
// the replaced pictures with "-old", the replaced previous version with
// "-old.qvd.000"): never a user's collection, never a part file another
// clean-up takes.
class CCollectionSwap
{
public:
    // The steps reached, for the tests' stop hook.
    enum EStep {
        kRecorded = 1,  // the record is on disk, nothing else is made yet
        kBuilt,         // the work pair is whole, nothing renamed yet
        kSwapping,      // the record says the renames may have begun
        kOldAside,      // the target's pictures have their old name
        kPreviousAside, // the target's kept previous version has its old name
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

    // A swap's record that a recovery kept since it could not settle it.
    struct sLeftSwap
    {
        QString target;    // the collection file the swap was to replace
        QString record;    // the record, kept in the records folder
        QStringList found; // the swap's names that are on disk
    };

    // Settles the interrupted swaps of runs of this host that are gone (all
    // of them, or with targetFile those onto that collection file) and
    // returns how many. Swaps of live runs and of other hosts are left alone,
    // and so is a record that names anything but a swap's own names beside
    // its target. left gets the records of gone runs that stay (the record
    // does not prove what the names hold, or a step failed).
    static int recover(const QString &targetFile = QString(), QList<sLeftSwap> *left = nullptr);

    // The other collection files that keep their pictures in the picture
    // folder of targetFile (see CCollectionPaths::filesSharingPictures), as
    // paths: a swap would leave them naming the new pair's pictures, so the
    // callers refuse such a target. targetFile itself and its kept previous
    // version are not among them: they go with the pair.
    static QStringList sharingCollections(const QString &targetFile);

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
