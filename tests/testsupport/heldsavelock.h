#ifndef HELDSAVELOCK_H
#define HELDSAVELOCK_H

#include <QProcess>
#include <QString>

// Another program that holds a collection's save lock and never lets it go,
// from a descriptor open only for reading as "flock -x" holds it, for as
// long as the object lives. Meanwhile the commands stop waiting for the lock
// at once instead of after the seconds a save under way is given.
class CHeldSaveLock
{
public:
    CHeldSaveLock() = default;
    ~CHeldSaveLock();
    CHeldSaveLock(const CHeldSaveLock &) = delete;
    CHeldSaveLock &operator=(const CHeldSaveLock &) = delete;

    // Starts the holder of collectionFile's save lock (the lock file is made
    // when missing) and waits until it holds it; false when it did not.
    bool hold(const QString &collectionFile);
    QString lockPath() const { return m_lock; }

private:
    QProcess m_holder;
    QString m_lock;
};

#endif // HELDSAVELOCK_H
