/*
 * Takes an exclusive flock without waiting; the open descriptor carries the lock, and -1 stands
 * for a failed open or lock.
 */
#include "heldlockfile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CHeldLockFile::CHeldLockFile(const QString &path)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

CHeldLockFile::~CHeldLockFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
