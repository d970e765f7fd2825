#ifndef COLLECTIONSAVELOCK_H
#define COLLECTIONSAVELOCK_H

#include <QString>

#include <functional>

class CProgressSink;

// Keeps two saves from interleaving between the exchange of the file and the
// end of the picture clean-up: an operating-system lock (flock) on the hidden
// file ".pksave-lock" in the folder that holds the collection file, opened
// for writing (a network file system refuses an exclusive lock of a file
// opened only for reading, and of a folder). Every collection that shares a
// picture folder ("b.qvd", "b.other.qvd" and "b/") lives in that folder, so
// their saves take turns as well; collections of other folders never wait.
// The file is made when missing (mode 0600: only its owner can open it, so
// no other account can take the lock), holds nothing and stays; a link or
// anything but a plain file under its name is never opened. Where no lock
// can be had (a file system without locks, a file that cannot be opened)
// the save goes on without one; where the file system refuses the lock,
// something else than a plain file has the lock's name, or the file cannot
// be opened here (another account's), the user is told once (noteNoLocking,
// noteNotPlainFile, noteUnusable). A lock is a hint, never a gate: anyone
// who may open the file may also hold it for good, so a save that waited a
// few seconds asks whether to go on without it (the collection file is
// replaced in one rename, so nothing is lost by going on).
class CCollectionSaveLock
{
public:
    enum EResult {
        kLocked,
        kNoLocking, // no lock can be had here: going on without one
        kCanceled,  // the progress reported a cancel, or the question said no
        kTimedOut,  // another save held it longer than the ceiling
        kGoneOn     // held elsewhere past the ceiling: the question said go on without it
    };

    // Asked (on the waiting thread) once another program held the lock
    // past the wait: true goes on without the lock. See askOnWindowThread.
    using Question = std::function<bool(const QString &lockPath)>;

    // Another save's exchange and clean-up are over in seconds; one that
    // holds the lock this long is stuck.
    static const int kWaitCeilingMs = 120000;
    // A save asks whether to go on after waiting this long (askAfterMs).
    static const int kAskAfterMs = 4000;
    static int askAfterMs();
    // Test seam: how long saves wait before they ask (a test that holds the
    // lock for good asks at once; one whose holder lets go waits without a
    // question as long as the ceiling). Negative: kAskAfterMs again.
    static void setAskAfterMs(int ms);

    explicit CCollectionSaveLock(const QString &collectionFile);
    ~CCollectionSaveLock();
    CCollectionSaveLock(const CCollectionSaveLock &) = delete;
    CCollectionSaveLock &operator=(const CCollectionSaveLock &) = delete;

    // Waits for the lock, at most ceilingMs (0: takes it only when it is
    // free now); never waits on the window's thread. progress may be null.
    // With goOn, the lock still held at the ceiling asks it: kGoneOn or
    // kCanceled instead of kTimedOut.
    EResult acquire(const CProgressSink *progress, int ceilingMs = kWaitCeilingMs,
                    const Question &goOn = Question());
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
    // The lock's plain file cannot be opened here (another account's that
    // only its owner may open): saves go on without it. Told once per run,
    // as above.
    static void noteUnusable(const QString &path);
    static QString takeUnusableNotice();

    // Runs question on the program's main thread, where a window may be
    // shown, and gives its answer: right away there, else waiting on the
    // calling thread (a worker of CWorkerTask, whose caller's event loop
    // runs the question meanwhile).
    static bool askOnWindowThread(const std::function<bool()> &question);
    // Test seam: both notices may be given again (a test that stands for a
    // run of its own).
    static void forgetNotices();

private:
    QString m_path;
    int m_fd = -1;
};

#endif // COLLECTIONSAVELOCK_H
