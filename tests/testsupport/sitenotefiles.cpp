/*
 * Reads a file's size, times and inode straight from the system, and sets its modification time to
 * the nanosecond.
 */
#include "sitenotefiles.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

CSiteManifest::SEntry pkSiteEntryNow(const QString &path)
{
    CSiteManifest::SEntry entry;
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return entry;
    entry.size = st.st_size;
    // Widened before multiplying, as nanoseconds since 1970 need 64 bits.
    entry.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    entry.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    entry.inode = quint64(st.st_ino);
    return entry;
}

bool pkSetModifiedNs(const QString &path, qint64 ns)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time as it is. For the other, ns 1500000000 becomes 1 second and 500000000
    // nanoseconds.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(ns / 1000000000);
    times[1].tv_nsec = long(ns % 1000000000);
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}
