#ifndef COLLECTIONLOCK_H
#define COLLECTIONLOCK_H

#include <QByteArray>
#include <QString>

// Marks a collection file as open in this program: a lock file beside it
// (".~lock." + the file's name + "#", a hidden name that no collection, picture
// or backup listing takes up, and one that file sync tools leave alone)
// holding the process id, the program's name, the host, the machine, the
// boot and the process's start, in the lines earlier versions wrote (the
// first three are what they read). While the lock is held this program keeps
// an operating-system lock (flock) on the file: that, not what the file
// says, proves a holder alive on this host. A lock whose flock is free was
// left by no running program of this host (a crash, an empty or damaged
// file, a copy of the folder) and is taken over without a word; only a lock
// written on another host, whose programs this one cannot see, still counts
// as held, until the user takes it over (takeOver()). A lock file is outside
// content: at most a few KB of it are read, and nothing but a regular file
// is opened (never a link, a pipe or a device). The lock goes when the
// object does.
class CCollectionLock
{
public:
    enum EState {
        kHeld,          // this program holds the lock
        kHeldElsewhere, // another running program holds it
        kUnavailable    // no lock can be made here (a read-only folder, say)
    };

    explicit CCollectionLock(const QString &collectionFile);
    ~CCollectionLock();
    CCollectionLock(const CCollectionLock &) = delete;
    CCollectionLock &operator=(const CCollectionLock &) = delete;

    // Takes the lock when it is free or stale. A stale lock that cannot be
    // removed (its folder became read-only) leaves kUnavailable.
    EState take();
    // Whether the lock the last take() found held was written on another
    // host and no program of this host holds it: this program cannot tell
    // whether it is still in use, and takeOver() may take it.
    bool isOfAnotherHost() const { return m_otherHostLock.valid; }
    // On the user's word that the collection is not open on that host (its
    // program was closed, or the machine stopped): takes over the other
    // host's lock the last take() found. Only that very lock file goes,
    // unchanged since, while no program of this host holds it; any other
    // lock found meanwhile is judged as take() judges it.
    EState takeOver();
    bool held() const { return m_state == kHeld; }
    // Whether the last take() met a lock file it could not open (another
    // account's, which only its owner may open): another program may have
    // the collection open, which nothing here can tell.
    bool metUnusableLock() const { return m_unusable; }
    QString collectionFile() const { return m_collectionFile; }

    // Who holds the lock, as the last take() read it (this program while it
    // holds it); false when the lock file named no one readable.
    bool holder(qint64 *pid, QString *host, QString *program) const;

    // The lock file's path for a collection file.
    static QString lockPath(const QString &collectionFile);

    // What a lock file says; ok is false when it names no process.
    struct sHolder
    {
        bool ok = false;
        qint64 pid = 0;
        QString program;
        QString host;
        QString boot;
        quint64 start = 0; // 0: not noted (a lock of an earlier version)
    };
    // Reads the lines of a lock file's first bytes; host and program are
    // cut to a printable line of bounded length.
    static sHolder parse(const QByteArray &bytes);

private:
    enum EVerdict { kLive, kStale, kReplaced };
    // Another host's lock file as take() found it.
    struct sSeenLock
    {
        bool valid = false;
        quint64 device = 0;
        quint64 inode = 0;
        QByteArray head; // its first bytes
    };
    // take(), taking over the lock seen when given.
    EState takeLock(const sSeenLock *takeOver);
    // Judges the lock file open at fd (flocked when it is stale).
    EVerdict inspect(int fd, const sSeenLock *takeOver);
    void release();

    QString m_collectionFile;
    int m_fd = -1;
    EState m_state = kUnavailable;
    bool m_unusable = false;
    sHolder m_holder;
    sSeenLock m_otherHostLock;
};

#endif // COLLECTIONLOCK_H
