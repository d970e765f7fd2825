/*
 * Switches one inode flag by ioctl; the guard class remembers the path so that its destructor can
 * clear it.
 */
#include "immutablefile.h"

#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

bool pkSetImmutable(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // FS_IOC_SETFLAGS replaces the whole set, so the other flags just read are passed back.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

CImmutableFile::~CImmutableFile()
{
    if (!m_path.isEmpty())
        pkSetImmutable(m_path, false);
}

bool CImmutableFile::set(const QString &path)
{
    if (!pkSetImmutable(path, true))
        return false;
    m_path = path;
    return true;
}
