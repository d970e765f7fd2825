#ifndef COLLECTIONSWAP_H
#define COLLECTIONSWAP_H

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class CSwapRecord;

// Puts a new collection pair (a file and its picture folder) in place of the
// pair under a target's names ("Save as" over a collection, a restore), so
// that a stop at any moment leaves one whole pair there once a later run has
// looked: the file with its own pictures, never with the other's. The
// target's kept previous version ("X.qvd.000", which names the target's
// pictures) goes with its pair: aside with the old pictures, removed with
// them, put back when the swap is rolled back. The new picture folder's
// note of the numbers it gave ends at least at the highest number either
// folder gave, so no number is handed out twice across the swap.
//
// Before anything is made a record of the swap (its names, who makes it:
// user, host, boot and this run's token) is written and synced into the
// folder of the runs' records (CPartFile::recordFolderPath()), and a copy of
// it beside the target, where every program that meets the collection
// finds it, from any home folder, account or computer (see CSwapRecord).
// The work names are then made (an empty file and folder for the caller to
// fill) and their identities noted at once; before the first rename the
// identities of what each name holds (the work file and folder, the target's
// file, pictures and previous version) are added; every rename is synced;
// the record goes last. This run holds an flock on both copies while it
// works.
//
// A later run settles swaps no run works on any more (recover()) from what
// the record proves, never from which name happens to be missing: once the
// target's name holds the work file the new pair stays, while the work file
// (or the target's own) is still there the old one comes back. It acts only
// on a record the running account owns, moves and removes only folders that
// carry the swap's mark and files whose identity the record proves (or
// entries that hold nothing), and never removes the target's own names. Where it cannot tell (the names hold something
// else, the record of an earlier version has no identities, or hidden names
// of a swap stand without any record) it changes nothing, and the caller
// tells the user what was found and saves nothing over the target while its
// names may hold parts of two pairs (unsettled()). The direction is written
// into the record before a recovery acts, so a stop during the recovery goes
// on the same way the next time.
//
// The work pair and the replaced pictures carry hidden names of this run
// beside the target (".<name>~swap-<token>-<id>", a long name cut and its
// whole name's digest added, the file with ".qvd" added,
// the replaced pictures with "-old", the replaced previous version with
// "-old.qvd.000", the record's copy with ".swap"): never a user's
// collection, never a part file another clean-up takes.
class CCollectionSwap
{
public:
    // The steps reached, for the tests' stop hook.
    enum EStep {
        kRecorded = 1,  // the record is in the records folder, nothing else is made yet
        kBuilt,         // the work pair is whole, nothing renamed yet
        kSwapping,      // the record says the renames may have begun
        kOldAside,      // the target's pictures have their old name
        kPreviousAside, // the target's kept previous version has its old name
        kNewPictures,   // the work pictures have the target's name
        kNewFile,       // the work file has the target's name
        kOldRemoved,    // the replaced pictures are gone, the record not yet
        kWorkNamed,     // the record's copy stands beside the target, the work names are made and noted
        kRecoveryMarked = 11, // a recovery has written its direction
        kRecoveryPlaced,      // one pair is whole under the target's names
        kRecoveryCleared,     // the work and old names are gone, the record not yet
        kOldKept              // the replaced pictures, still in use elsewhere, have their kept name
    };

    // targetPictures is the picture folder that belongs to targetFile (its
    // folder + its base name); begin() refuses any other.
    CCollectionSwap(const QString &targetFile, const QString &targetPictures);
    // A swap begun and not committed is abandoned.
    ~CCollectionSwap();
    CCollectionSwap(const CCollectionSwap &) = delete;
    CCollectionSwap &operator=(const CCollectionSwap &) = delete;

    // Writes and syncs the record and its copy beside the target (making
    // the target's folder when it is missing), then makes the work pair's
    // names: an empty file and an empty folder. False (nothing left made)
    // when a step failed; failureReason() says why.
    bool begin();
    // The work pair the caller fills (both are there, empty, after
    // begin()): the file written in place, the folder filled (never made
    // anew: the record proves the entries it noted).
    QString workFile() const;
    QString workPictures() const;
    // Puts the filled work pair in place and removes the replaced pictures
    // (the replaced file goes with the rename). Replaced pictures that
    // another program may still show (it uses their folder, or whether one
    // does cannot be told) are kept aside instead (see CKeptAside), and
    // kept folders beside the target that no program uses any more go.
    // False when the work pair is not what begin() made or a step failed:
    // the target's pair is then as it was and the work pair is gone;
    // failureReason() says why.
    bool commit();
    // Where commit() kept the replaced pictures; empty when they went (or
    // there were none).
    QString keptPictures() const { return m_kept; }
    // Gives up a begun swap: the work pair, the folder begin() made and the
    // record go.
    void abandon();

    // The system's error number of the step of begin() or commit() that
    // failed; 0 when none failed or none is known.
    int error() const { return m_error; }
    // Why begin() or commit() failed, as a failure's reason line (which
    // folder, and what the system said); empty when not known.
    QString failureReason() const;

    // A swap a recovery left unsettled, or that stands beside a collection.
    struct sLeftSwap
    {
        enum EKind {
            kCannotTell,    // a record the names do not hold what it proves of
            kUnderWay,      // a program works on it now (its record's lock is held)
            kWithoutRecord, // hidden names of a swap that no record names
            kElsewhere,     // a record this account cannot settle: another account's, or one it cannot lock
            kPicturesLost   // settled, but the kept pair's pictures were removed by hand before
        };
        EKind kind = kCannotTell;
        QString target;       // the collection file the swap was to replace
        QString record;       // the record kept (the home's copy when this home has one); empty: none
        QString besideRecord; // the copy beside the target, when record is the home's
        QStringList found;    // the swap's names that are on disk
        QString user, host;   // who made the swap: the account owning its record, the computer it names
        // The folder holding the target's own pictures when they are not
        // under the target's picture name (aside), and the one holding the
        // pictures of the pair that was to replace them; empty: not known.
        QString ownPictures, otherPictures;
        // The target's names may hold parts of two pairs: nothing is saved
        // over the target until it is settled.
        bool blocksSaves = false;
    };

    // Settles the interrupted swaps of runs of this host that are gone (all
    // of them, or with targetFile those onto that collection file), and with
    // targetFile also those whose record stands beside the target, made by
    // any user or host, once their lock proves that no run works on them;
    // returns how many. Records that name anything but a swap's own names
    // beside their target are left alone, and so is every record the running
    // account does not own or cannot lock (told as kElsewhere). left gets what stays: records of
    // gone runs whose names hold what they do not prove, swaps a live run
    // works on, and (with targetFile) the target's hidden swap names that no
    // record names.
    static int recover(const QString &targetFile = QString(), QList<sLeftSwap> *left = nullptr);
    // What stands unsettled beside targetFile without acting on it: swaps
    // under way, records left, hidden names without a record. Those whose
    // blocksSaves is set keep every save from replacing the target.
    static QList<sLeftSwap> unsettled(const QString &targetFile);
    // Why nothing may be saved over targetFile now (a save, or another
    // swap onto it): a swap of its pair under way, or stopped and not
    // settled; empty when nothing stands in the way. A failure's reason
    // line.
    static QString blockedReason(const QString &targetFile);
    // Who made a swap, as its record says ("Started by the account … on
    // the computer …."); empty when it does not say.
    static QString madeByText(const sLeftSwap &swap);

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
    bool fail(const QString &where, int error);

    std::unique_ptr<CSwapRecord> m_record;
    bool m_begun = false;
    int m_error = 0;
    QString m_failedAt;
    QString m_kept;
    bool m_recordsFolderFailed = false;
};

#endif // COLLECTIONSWAP_H
