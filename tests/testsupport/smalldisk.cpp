/*
 * Mounts a tmpfs over a folder, then fills, remounts and detaches it. m_folder carries the state:
 * it is set only after a successful mount, and without it fill, setReadOnly and unmount have
 * nothing to work on.
 */
#include "smalldisk.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

CSmallDisk::~CSmallDisk()
{
    unmount();
}

bool CSmallDisk::mount(const QString &folder, int kilobytes)
{
    // One object holds one mount at a time, so a call that fails further down leaves it with none.
    unmount();
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData())
        != 0)
        return false;
    m_folder = folder;
    return true;
}

bool CSmallDisk::fill(qint64 leave)
{
    if (m_folder.isEmpty())
        return false;
    return fillFolder(m_folder, leave);
}

bool CSmallDisk::setReadOnly(bool readOnly)
{
    if (m_folder.isEmpty())
        return false;
    // A remount changes the flags of the existing mount, so the files on it stay.
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", flags, nullptr) == 0;
}

bool CSmallDisk::fillFolder(const QString &folder, qint64 leave)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/.filler"));
    // Appending lets a second call carry on at the end of an earlier filler.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return false;
    // Whole blocks first, then the last partial block byte by byte, until
    // the disk refuses.
    const QByteArray block(4096, 'f');
    while (::write(fd, block.constData(), size_t(block.size())) == block.size()) {
    }
    while (::write(fd, "f", 1) == 1) {
    }
    // The filler's end given back frees those blocks again.
    bool ok = true;
    if (leave > 0) {
        // A filler of 1048576 bytes with leave 8192 is cut to 1040384; a leave larger than the
        // filler empties it instead of giving a negative length.
        const off_t size = ::lseek(fd, 0, SEEK_END);
        ok = size >= 0 && ::ftruncate(fd, qMax<off_t>(0, size - off_t(leave))) == 0;
    }
    ::close(fd);
    return ok;
}

void CSmallDisk::unmount()
{
    if (m_folder.isEmpty())
        return;
    ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    m_folder.clear();
}
