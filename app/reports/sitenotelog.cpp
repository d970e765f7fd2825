// The lines a site export adds to its note while it writes its files.
#include "reports/sitenotelog.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/diskutils.h"

CSiteNoteLog::CSiteNoteLog(const QString &folder, const QString &noteName)
    : m_folder(QDir::cleanPath(folder)), m_noteName(noteName)
{
}

CSiteNoteLog::~CSiteNoteLog()
{
    close();
}

void CSiteNoteLog::close()
{
    QMutexLocker lock(&m_mutex);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool CSiteNoteLog::added() const
{
    QMutexLocker lock(&m_mutex);
    return m_added;
}

bool CSiteNoteLog::madeNote() const
{
    QMutexLocker lock(&m_mutex);
    return m_made;
}

CSiteNoteLog::ENotNoted CSiteNoteLog::notNoted() const
{
    QMutexLocker lock(&m_mutex);
    return m_notNoted;
}

int CSiteNoteLog::error() const
{
    QMutexLocker lock(&m_mutex);
    return m_error;
}

bool CSiteNoteLog::failed(int error)
{
    m_error = error;
    return false;
}

bool CSiteNoteLog::openNote()
{
    if (m_fd >= 0 || m_notNoted != kNoted)
        return true;
    const QByteArray path = QFile::encodeName(m_folder + QLatin1Char('/') + m_noteName);
    const QByteArray head = CSiteManifest::headLine();
    // Another program may make, replace or remove the note meanwhile: a
    // few turns, then no.
    for (int turn = 0; turn < 3; ++turn) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0) {
            if (errno != ENOENT)
                return failed(errno);
            // Writable by this account alone (the umask may take more).
            const int fd = ::open(path.constData(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  0644);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                return failed(errno);
            }
            if (!duWriteAll(fd, head)) {
                const int error = errno;
                ::close(fd);
                ::unlink(path.constData());
                return failed(error);
            }
            m_fd = fd;
            m_made = true;
            return true;
        }
        // Another account's file is not opened for writing at all.
        const CSiteManifest::EHolder holder = CSiteManifest::holderOf(st);
        if (holder == CSiteManifest::kOthersFile || holder == CSiteManifest::kNotPlainFile) {
            m_notNoted = holder == CSiteManifest::kOthersFile ? kOthersFile : kNotPlainFile;
            return true;
        }
        // Not blocking: a pipe put under the name meanwhile is not waited on.
        const int fd = ::open(path.constData(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                continue;
            if (errno == ELOOP) {
                m_notNoted = kNotPlainFile;
                return true;
            }
            // The account's own note made read-only or immutable.
            if (errno == EACCES || errno == EPERM || errno == EROFS) {
                m_notNoted = kNotWritable;
                m_error = errno;
                return true;
            }
            return failed(errno);
        }
        struct stat opened;
        const CSiteManifest::EHolder openedHolder =
            ::fstat(fd, &opened) == 0 ? CSiteManifest::holderOf(opened) : CSiteManifest::kNotPlainFile;
        bool usable = openedHolder == CSiteManifest::kOwnNote;
        if (usable && opened.st_size == 0) {
            // A note a stopped run made and had not begun.
            usable = duWriteAll(fd, head);
        } else if (usable) {
            QByteArray first(head.size(), '\0');
            usable = ::pread(fd, first.data(), size_t(first.size()), 0) == first.size() && first == head;
        }
        if (usable) {
            m_fd = fd;
            return true;
        }
        ::close(fd);
        // Replaced meanwhile by what is not the account's: looked at again.
        if (openedHolder != CSiteManifest::kOwnOther && openedHolder != CSiteManifest::kOwnNote)
            continue;
        // Another form, a second link, or writable by others: a note of
        // its own in its place, with what the old one knew of the files
        // still there (nothing, unless it was the account's own note).
        if (!CSiteManifest(m_folder, m_noteName).write(QStringList()))
            return failed(errno);
    }
    return failed(0);
}

bool CSiteNoteLog::add(const QString &path, const CSiteManifest::SEntry &entry)
{
    const QString prefix = m_folder + QLatin1Char('/');
    if (!path.startsWith(prefix))
        return false;
    const QString relative = path.mid(prefix.size());
    if (relative == m_noteName)
        return true;
    if (entry.size < 0 || !CSiteManifest::isSafeName(relative))
        return false;
    const QByteArray line = CSiteManifest::entryLine(relative, entry);
    QMutexLocker lock(&m_mutex);
    if (!openNote())
        return false;
    if (m_notNoted != kNoted)
        return true;
    // One write a line: a line is never mixed with another program's.
    if (!duWriteAll(m_fd, line))
        return failed(errno);
    m_added = true;
    return true;
}
