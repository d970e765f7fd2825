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

bool CSiteNoteLog::refused() const
{
    QMutexLocker lock(&m_mutex);
    return m_refused;
}

bool CSiteNoteLog::openNote()
{
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_folder + QLatin1Char('/') + m_noteName);
    const QByteArray head = CSiteManifest::headLine();
    // Another program may make, replace or remove the note meanwhile: a
    // few turns, then no.
    for (int turn = 0; turn < 3; ++turn) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0) {
            if (errno != ENOENT)
                return false;
            const int fd = ::open(path.constData(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  0666);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                return false;
            }
            if (!duWriteAll(fd, head)) {
                ::close(fd);
                ::unlink(path.constData());
                return false;
            }
            m_fd = fd;
            m_made = true;
            return true;
        }
        if (!S_ISREG(st.st_mode)) {
            m_refused = true;
            return false;
        }
        // Not blocking: a pipe put under the name meanwhile is not waited on.
        const int fd = ::open(path.constData(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                continue;
            m_refused = errno == ELOOP;
            return false;
        }
        struct stat opened;
        bool usable = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_nlink == 1;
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
        // Another form, or a second link: a note of its own in its place,
        // with what the old one knew of the files still there.
        if (!CSiteManifest(m_folder, m_noteName).write(QStringList()))
            return false;
    }
    return false;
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
    // One write a line: a line is never mixed with another program's.
    if (!openNote() || !duWriteAll(m_fd, line))
        return false;
    m_added = true;
    return true;
}
