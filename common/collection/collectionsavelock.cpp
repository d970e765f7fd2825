#include "collection/collectionsavelock.h"

#include "platform/progresssink.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <chrono>
#include <thread>

namespace {
// How often a waiting save looks again (and at its cancel).
const int kPollMs = 10;
} // namespace

CCollectionSaveLock::CCollectionSaveLock(const QString &collectionFile)
    : m_folder(QFileInfo(collectionFile).absolutePath())
{
}

CCollectionSaveLock::~CCollectionSaveLock()
{
    release();
}

CCollectionSaveLock::EResult CCollectionSaveLock::acquire(const CProgressSink *progress,
                                                          int ceilingMs)
{
    if (m_fd >= 0)
        return kLocked;
#ifndef Q_OS_UNIX
    Q_UNUSED(progress)
    Q_UNUSED(ceilingMs)
    return kNoLocking;
#else
    const int fd = ::open(QFile::encodeName(m_folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return kNoLocking;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return kLocked;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);
            return kNoLocking;
        }
        if (progress && progress->progressCanceled()) {
            ::close(fd);
            return kCanceled;
        }
        if (waited.elapsed() >= ceilingMs) {
            ::close(fd);
            return kTimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
#endif
}

void CCollectionSaveLock::release()
{
    if (m_fd < 0)
        return;
#ifdef Q_OS_UNIX
    ::close(m_fd);
#endif
    m_fd = -1;
}
