/*
 * Turns the system's stat data into identities that can be compared. Both path lookups share one
 * helper, which follows a link or examines the link itself, while descriptors go through fstat. A
 * failed lookup, or a system other than Unix, gives a default identity whose exists is false.
 */
#include "platform/fileidentity.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
#ifdef Q_OS_UNIX
CFileIdentity fromStat(const struct stat &st)
{
    CFileIdentity id;
    id.exists = true;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    // Widened to 64 bits before multiplying, as nanoseconds soon outgrow 32: 5 s and 20 ns become
    // 5000000020.
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    id.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + qint64(st.st_ctim.tv_nsec);
    return id;
}
#endif

CFileIdentity ofPath(const QString &path, bool followLinks)
{
#ifdef Q_OS_UNIX
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    if (!path.isEmpty() && (followLinks ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) == 0)
        return fromStat(st);
#else
    Q_UNUSED(path)
    Q_UNUSED(followLinks)
#endif
    return CFileIdentity();
}
} // namespace

CFileIdentity CFileIdentity::of(const QString &path)
{
    return ofPath(path, true);
}

CFileIdentity CFileIdentity::ofEntry(const QString &path)
{
    return ofPath(path, false);
}

CFileIdentity CFileIdentity::ofOpen(int fd)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0)
        return fromStat(st);
#else
    Q_UNUSED(fd)
#endif
    return CFileIdentity();
}

bool CFileIdentity::operator==(const CFileIdentity &other) const
{
    if (exists != other.exists)
        return false;
    // Two missing files are equal whatever their other fields hold.
    return !exists
           || (device == other.device && inode == other.inode && size == other.size
               && modifiedNs == other.modifiedNs && changedNs == other.changedNs);
}
