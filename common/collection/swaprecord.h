#ifndef SWAPRECORD_H
#define SWAPRECORD_H

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include "collection/collectionswap.h"
#include "platform/fileidentity.h"

// The record of one swap of collection pairs (see CCollectionSwap): what
// replaces what under which hidden names, how far it got, who made it and
// what each name held. A record is kept twice: in the folder of the runs'
// records of the home that made it (as earlier versions kept it), and
// beside the target under the work pictures' name + ".swap", where every
// program that meets the collection finds it, whatever its home folder,
// account or computer. The run that swaps holds an flock on each copy it
// has open while it works; a recovery takes the same locks before it acts,
// so a free lock proves, across hosts and process-id namespaces, that no run
// works on the swap any more.
//
// The text: a state line of a fixed width first (written over in place),
// then "key=value" lines (values percent-encoded) up to "end=1"; what is
// learned later is added as lines of its own, each whole only with its
// closing "end": "made=" (the work names' identities as soon as they were
// made) and "proof=" (what every name held before the first rename).
//
// An identity read with stat proves nothing of who made an entry: anyone may
// read it, and a freed inode number comes back under a new entry. So a
// recovery acts only on a copy the running account owns (a plain file of one
// link), and moves or removes a folder only when it carries the swap's mark:
// a file of random bytes only the swapping account can read, which the swap
// puts into the work folder as it makes it and into the replaced picture
// folder before it moves it aside; the record keeps only a digest of it.
class CSwapRecord
{
public:
    // The parts of a swap's names: the work pair ".<stem>~swap-<run>-<id>"
    // (its file with kExt), the kept pictures (kOldSuffix), the kept
    // previous version (kPreviousSuffix) and a record's copy (kRecordSuffix).
    static constexpr QLatin1String kExt{".qvd"};
    static constexpr QLatin1String kMark{"~swap-"};
    static constexpr QLatin1String kOldSuffix{"-old"};
    static constexpr QLatin1String kPreviousSuffix{".000"};
    static constexpr QLatin1String kRecordSuffix{".swap"};
    // The start of a swap's mark's name inside a picture folder.
    static constexpr QLatin1String kMarkPrefix{".pkswap-"};

    // How a copy's lock was taken.
    enum ELock {
        kLocked,  // this run holds it (a copy another account may not write: opened to read)
        kBusy,    // another open file holds it: a run works on the swap
        kNoLocks, // the file system keeps no locks here
        kFailed   // the copy could not be opened
    };
    // One copy of the record on disk, open while a run works on it.
    struct sCopy
    {
        QString path;
        QFile file;
    };

    sCopy home;   // in the runs' records folder (none: a recovery from the target's folder)
    sCopy beside; // beside the target (none: an earlier version's swap)

    QString state, run, host, boot, user;
    QString target, pictures, work, workPictures, old;
    // The digest of the swap's mark (hex); empty in a record of an earlier
    // version, which proves no folder its own. The mark itself is known only
    // to the run that swaps.
    QString markDigest;
    QByteArray mark;
    bool madeFolder = false;
    // The record has a copy beside the target (a swap of this version).
    bool besideKept = false;
    // The work names' identities noted as they were made: the entries the
    // record proves its own before the proof is there.
    bool made = false;
    CFileIdentity madeWorkId, madeWorkPicturesId;
    // Their birth times in nanoseconds where the file system keeps them (-1
    // elsewhere): an entry made anew under the name may get the inode the
    // removed one had.
    qint64 madeWorkBirth = -1, madeWorkPicturesBirth = -1;
    // What the names held before the first rename; a record without them
    // (written by an earlier version, or before its work pair was whole)
    // proves nothing but its names (and what was noted as made).
    bool proven = false;
    CFileIdentity targetId, picturesId, workId, workPicturesId, previousId;
    // The system's error number of the step that failed last; 0 for none.
    int error = 0;
    // A settle found the pictures of the pair it kept gone (their hidden
    // folder removed by hand): the collection names missing pictures.
    bool picturesLost = false;

    static QString buildState();
    static QString swapState();
    static QString forwardState();
    static QString backState();

    QString folder() const;
    // The target's kept previous version, and its name while it is aside.
    QString previous() const;
    QString oldPrevious() const;
    // The name of the copy beside the target.
    QString besidePath() const;
    static QString besideOf(const QString &workPictures);

    // The head of the record (state, names, who made it, up to "end=1").
    QByteArray bytes() const;
    // Reads a record's text; false when it is not whole.
    bool parse(const QByteArray &bytes);
    // Whether the record names a swap's own names beside a collection file
    // and a state this program writes: a recovery acts on nothing else.
    bool isSound() const;
    // A name of this swap: hidden, beside the target, carrying its run.
    bool isOwnName(const QString &path) const;

    // The record's names as found in here, the folder holding its copy:
    // reached by another path (a link, another mount), the names are taken
    // as they are here. False when its folder is another folder than here
    // (a copy of a record moved away from its swap).
    bool rebase(const QString &here);

    // The swap's mark: made anew (begin), put into a folder, proven there,
    // taken out again. replaced: the mark of the target's pictures moved
    // aside, else of the work pictures.
    void makeMark();
    bool writeMark(const QString &folderPath, bool replaced);
    bool carriesMark(const QString &folderPath, bool replaced) const;
    void removeMark(const QString &folderPath, bool replaced);
    // Whether a folder holds nothing but swaps' marks: a work folder as
    // begin() made it, still to be filled.
    static bool holdsOnlyMarks(const QString &folderPath);
    // The swap's own part of its names ("<run>-<id>").
    QString key() const;

    // Writes the new state over the old one in every open copy, on the disk
    // before any step that depends on it.
    bool writeState(const QString &value);
    // Notes the identities of the work names just made; false (error set)
    // when they are not both there or the note could not be written.
    bool noteMade();
    // Notes what the names hold now; false when the work pair is not there,
    // is not what was made, or the note could not be written.
    bool writeProof();

    // A recovery's decision: past the file's rename the new pair stays;
    // before it the old one comes back; what the record does not prove is
    // left. True when the swap is settled and its open copies removed.
    bool settle();
    // Rolls back the renames made so far (a failed commit).
    bool rollBack();
    // Removes the work names the record proves its own and then the
    // record (a swap given up before its renames).
    bool clearWork();
    // Whether a swap in this state may have left the target's names
    // holding parts of two pairs: saves wait until it is settled.
    bool mayHoldMixedPair() const;
    // The swap's hidden names that are on disk.
    QStringList namesFound() const;
    // What a record left unsettled tells the user.
    CCollectionSwap::sLeftSwap leftOver() const;

    // Removes the open copies from the disk and closes them.
    void remove();
    void close();

    // Takes the lock of an open copy without waiting.
    static ELock lockOpen(QFile &file);
    // Opens a copy made by another run: a plain file of one link, never
    // through a link, at most maxBytes long (to read alone when this account
    // may not write it); then its lock.
    static ELock openAndLock(const QString &path, QFile &file, qint64 maxBytes);
    // Whether an open copy may be acted on: the running account owns it, it
    // is a plain file of one link, and it is open for writing. owner gets
    // the account that owns it.
    static bool isOwnCopy(QFile &file, uint *owner = nullptr);
    // Whether two paths reach one folder on disk (links followed): the same
    // device and inode, whatever the paths' text.
    static bool sameFolder(const QString &a, const QString &b);
    // The name of an account; its number where it has none.
    static QString accountName(uint account);
    static uint runningAccount();

    // Renames a swap's entry without ever replacing what has the new name.
    static bool moveNoReplace(const QString &from, const QString &to);
    // Removes a name a swap made: a folder with all it holds, a file, or a
    // link itself, never what it points at.
    static bool removeOwn(const QString &path);

    // Fault injection for tests (see CCollectionSwap::setStepHook).
    static void setStepHook(void (*hook)(int step));
    static void reached(int step);

private:
    bool append(const QByteArray &line);
    int fileDirection() const;
    bool backIsClear() const;
    bool forwardIsClear() const;
    bool rollForward();
};

#endif // SWAPRECORD_H
