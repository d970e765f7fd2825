#ifndef COLLECTIONSAVELOCK_H
#define COLLECTIONSAVELOCK_H

#include <QString>

class CProgressSink;

// Keeps two saves from interleaving between the exchange of the file and the
// end of the picture clean-up: an operating-system lock (flock) on the hidden
// file ".pksave-lock" in the folder that holds the collection file, opened
// for writing (a network file system refuses an exclusive lock of a file
// opened only for reading, and of a folder). Every collection that shares a
// picture folder ("b.qvd", "b.other.qvd" and "b/") lives in that folder, so
// their saves take turns as well; collections of other folders never wait.
// The file is made when missing, holds nothing and stays; a link or
// anything but a plain file under its name is never opened. Where no lock
// can be had (a file system without locks, a file that cannot be opened)
// the save goes on without one; where the file system refuses the lock,
// or something else than a plain file has the lock's name, the user is
// told once (noteNoLocking, noteNotPlainFile).
class CCollectionSaveLock
{
public:
    enum EResult {
        kLocked,
        kNoLocking, // no lock can be had here: going on without one
        kCanceled,  // the progress reported a cancel while waiting
        kTimedOut   // another save held it longer than the ceiling
    };

    // Another save's exchange and clean-up are over in seconds; one that
    // holds the lock this long is stuck.
    static const int kWaitCeilingMs = 120000;

    explicit CCollectionSaveLock(const QString &collectionFile);
    ~CCollectionSaveLock();
    CCollectionSaveLock(const CCollectionSaveLock &) = delete;
    CCollectionSaveLock &operator=(const CCollectionSaveLock &) = delete;

    // Waits for the lock, at most ceilingMs (0: takes it only when it is
    // free now); never waits on the window's thread. progress may be null.
    EResult acquire(const CProgressSink *progress, int ceilingMs = kWaitCeilingMs);
    void release();
    bool locked() const { return m_fd >= 0; }

    // Whether another save of the collection file's folder holds the lock
    // now (false where no lock can be had).
    static bool heldElsewhere(const QString &collectionFile);
    // The lock file of a collection file's folder.
    static QString lockPath(const QString &collectionFile);

    // A save or a placement went on without a lock (the file system keeps none):
    // noted for the user, who is told once per run.
    static void noteNoLocking();
    // True once after the first noteNoLocking of the run.
    static bool takeNoLockingNotice();
    // The lock's name holds something else than a plain file (a link, a
    // pipe, a folder): saves go on without the lock. Noted for the user,
    // who is told once per run: takeNotPlainFileNotice gives the path once
    // after the first noteNotPlainFile, else nothing.
    static void noteNotPlainFile(const QString &path);
    static QString takeNotPlainFileNotice();
    // Test seam: both notices may be given again (a test that stands for a
    // run of its own).
    static void forgetNotices();

private:
    QString m_path;
    int m_fd = -1;
};

#endif // COLLECTIONSAVELOCK_H
