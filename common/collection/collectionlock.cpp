#include "collection/collectionlock.h"

#include <QFileInfo>
#include <QLockFile>

CCollectionLock::CCollectionLock(const QString &collectionFile)
    : m_collectionFile(collectionFile), m_lock(new QLockFile(lockPath(collectionFile)))
{
    // A lock is stale only when its program is gone, never by its age: a
    // collection may stay open for days.
    m_lock->setStaleLockTime(0);
}

CCollectionLock::~CCollectionLock() = default;

QString CCollectionLock::lockPath(const QString &collectionFile)
{
    const QFileInfo info(collectionFile);
    return info.absolutePath() + QStringLiteral("/.~lock.") + info.fileName()
           + QLatin1Char('#');
}

CCollectionLock::EState CCollectionLock::take()
{
    if (m_state == kHeld)
        return m_state;
    // tryLock removes a lock whose process is no longer running and takes it.
    if (m_lock->tryLock(0))
        m_state = kHeld;
    else if (m_lock->error() == QLockFile::LockFailedError)
        m_state = kHeldElsewhere;
    else
        m_state = kUnavailable;
    return m_state;
}

bool CCollectionLock::holder(qint64 *pid, QString *host, QString *program) const
{
    return m_lock->getLockInfo(pid, host, program);
}
