#ifndef COLLECTIONSAVELOCK_H
#define COLLECTIONSAVELOCK_H

#include <QString>

class CProgressSink;

// Keeps two saves from interleaving between the exchange of the file and the
// end of the picture clean-up: an operating-system lock (flock) on the
// folder that holds the collection file. The folder always exists when a
// save runs (even before the collection has a picture folder), and every
// collection that shares a picture folder ("b.qvd", "b.other.qvd" and "b/")
// lives in it, so their saves take turns as well; collections of other
// folders never wait. Nothing is written for it. Where the file system keeps
// no such locks the save goes on without one, as before.
class CCollectionSaveLock
{
public:
    enum EResult {
        kLocked,
        kNoLocking, // the file system has no flock: going on without one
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

    // Waits for the lock; never on the window's thread. progress may be null.
    EResult acquire(const CProgressSink *progress, int ceilingMs = kWaitCeilingMs);
    void release();
    bool locked() const { return m_fd >= 0; }

private:
    QString m_folder;
    int m_fd = -1;
};

#endif // COLLECTIONSAVELOCK_H
