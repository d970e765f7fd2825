#ifndef COLLECTIONLOCK_H
#define COLLECTIONLOCK_H

#include <QString>

#include <memory>

class QLockFile;

// Marks a collection file as open in this program: a lock file beside it
// (".~lock." + the file's name + "#", a hidden name that no collection, picture
// or backup listing takes up, and one that file sync tools leave alone)
// holding the process id, the program's name and the host. A lock whose
// process is gone is stale and taken over without a word; the lock goes when
// the object does.
class CCollectionLock
{
public:
    enum EState {
        kHeld,         // this program holds the lock
        kHeldElsewhere, // another running program holds it
        kUnavailable   // no lock can be made here (a read-only folder, say)
    };

    explicit CCollectionLock(const QString &collectionFile);
    ~CCollectionLock();
    CCollectionLock(const CCollectionLock &) = delete;
    CCollectionLock &operator=(const CCollectionLock &) = delete;

    // Takes the lock when it is free or stale.
    EState take();
    bool held() const { return m_state == kHeld; }
    QString collectionFile() const { return m_collectionFile; }

    // Who holds the lock of kHeldElsewhere; false when it cannot be read.
    bool holder(qint64 *pid, QString *host, QString *program) const;

    // The lock file's path for a collection file.
    static QString lockPath(const QString &collectionFile);

private:
    QString m_collectionFile;
    std::unique_ptr<QLockFile> m_lock;
    EState m_state = kUnavailable;
};

#endif // COLLECTIONLOCK_H
