#include "collection/collectionlock.h"

#include "platform/diskutils.h"
#include "platform/runhost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A lock file holds six short lines: more is not read.
const int kMaxLockBytes = 4096;
// Host and program names as a message shows them.
const int kMaxNameLength = 255;
// Rounds of take() when other programs create and remove the lock at the
// same moment.
const int kMaxAttempts = 8;

QString printableLine(const QByteArray &bytes)
{
    QString line = QString::fromUtf8(bytes.left(kMaxNameLength * 4)).left(kMaxNameLength);
    for (QChar &ch : line) {
        if (!ch.isPrint())
            ch = QLatin1Char('?');
    }
    return line.trimmed();
}

QByteArray ownContents()
{
    quint64 start = 0;
    const qint64 pid = QCoreApplication::applicationPid();
    CRunHost::processStart(pid, &start);
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + CRunHost::hostName().toUtf8()
           + '\n' + QSysInfo::machineUniqueId() + '\n' + CRunHost::bootId().toUtf8() + '\n'
           + QByteArray::number(start) + '\n';
}

#ifdef Q_OS_UNIX
// The lock files this process holds (device, inode): its own locks, which
// another look from this process finds taken.
QMutex g_heldMutex;
QSet<QPair<quint64, quint64>> g_held;

QPair<quint64, quint64> fileKey(const struct stat &st)
{
    return qMakePair(quint64(st.st_dev), quint64(st.st_ino));
}

void noteHeld(int fd, bool held)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return;
    QMutexLocker lock(&g_heldMutex);
    if (held)
        g_held.insert(fileKey(st));
    else
        g_held.remove(fileKey(st));
}

QByteArray readHead(int fd)
{
    return duReadUpTo(fd, kMaxLockBytes);
}

// Whether the name still stands for the file fd has open.
bool sameEntry(const QByteArray &path, int fd)
{
    struct stat byName;
    struct stat byFd;
    return ::lstat(path.constData(), &byName) == 0 && ::fstat(fd, &byFd) == 0
           && byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}
#endif

} // namespace

CCollectionLock::CCollectionLock(const QString &collectionFile)
    : m_collectionFile(collectionFile)
{
}

CCollectionLock::~CCollectionLock()
{
    release();
}

QString CCollectionLock::lockPath(const QString &collectionFile)
{
    const QFileInfo info(collectionFile);
    return info.absolutePath() + QStringLiteral("/.~lock.") + info.fileName()
           + QLatin1Char('#');
}

CCollectionLock::sHolder CCollectionLock::parse(const QByteArray &bytes)
{
    sHolder holder;
    const QList<QByteArray> lines = bytes.left(kMaxLockBytes).split('\n');
    if (lines.size() < 3)
        return holder;
    bool ok = false;
    holder.pid = lines.at(0).trimmed().toLongLong(&ok);
    holder.ok = ok && holder.pid > 0;
    holder.program = printableLine(lines.at(1));
    holder.host = printableLine(lines.at(2));
    // Line 4 names the machine (earlier versions wrote it too).
    holder.boot = printableLine(lines.value(4));
    holder.start = lines.value(5).trimmed().toULongLong();
    return holder;
}

#ifdef Q_OS_UNIX
void CCollectionLock::release()
{
    if (m_fd < 0)
        return;
    // The file goes while its flock is still held, and only when it is
    // still this program's (nothing replaced it meanwhile).
    const QByteArray path = QFile::encodeName(lockPath(m_collectionFile));
    if (sameEntry(path, m_fd))
        ::unlink(path.constData());
    noteHeld(m_fd, false);
    ::close(m_fd);
    m_fd = -1;
}

CCollectionLock::EState CCollectionLock::take()
{
    return takeLock(nullptr);
}

CCollectionLock::EState CCollectionLock::takeOver()
{
    if (m_state == kHeld || !m_otherHostLock.valid)
        return take();
    const sSeenLock seen = m_otherHostLock;
    return takeLock(&seen);
}

CCollectionLock::EState CCollectionLock::takeLock(const sSeenLock *takeOver)
{
    if (m_state == kHeld)
        return m_state;
    const QByteArray path = QFile::encodeName(lockPath(m_collectionFile));
    m_holder = sHolder();
    m_otherHostLock = sSeenLock();
    m_unusable = false;
    // A stale lock stays open (and flocked) until the new one stands, so a
    // program judging it at the same moment sees it taken.
    int staleFd = -1;
    auto finish = [&](EState state) {
        if (staleFd >= 0)
            ::close(staleFd);
        m_state = state;
        return state;
    };

    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        // Only this account may open it: no other account can hold the lock
        // and so keep this program from taking it over when stale.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              0600);
        if (fd >= 0) {
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
                // Another program judged the new empty file stale at once.
                ::close(fd);
                continue;
            }
            // A write that fails leaves an empty lock: still held (the flock
            // says so), only its holder goes unnamed.
            const QByteArray contents = ownContents();
            duWriteAll(fd, contents);
            m_fd = fd;
            noteHeld(fd, true);
            m_holder = parse(contents);
            return finish(kHeld);
        }
        if (errno != EEXIST)
            return finish(kUnavailable);

        // Something has the name. Only a regular file is opened, and
        // without ever blocking on it; a link, pipe, socket or device node
        // holds no lock and goes (never what a link points to). A folder
        // stays.
        struct stat st;
        if (::lstat(path.constData(), &st) != 0) {
            if (errno == ENOENT)
                continue;
            return finish(kUnavailable);
        }
        if (!S_ISREG(st.st_mode)) {
            if (S_ISDIR(st.st_mode) || ::unlink(path.constData()) != 0)
                return finish(kUnavailable);
            continue;
        }
        const int existing = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (existing < 0) {
            if (errno == ENOENT || errno == ELOOP)
                continue;
            m_unusable = errno == EACCES || errno == EPERM;
            return finish(kUnavailable);
        }
        const EVerdict verdict = inspect(existing, takeOver);
        if (verdict != kStale) {
            ::close(existing);
            if (verdict == kReplaced)
                continue;
            return finish(kHeldElsewhere);
        }
        // Removed only while it is still the file judged.
        if (!sameEntry(path, existing)) {
            ::close(existing);
            continue;
        }
        if (::unlink(path.constData()) != 0) {
            // A folder that became read-only keeps the stale lock: the
            // program goes on without one, and warns no one.
            ::close(existing);
            return finish(kUnavailable);
        }
        if (staleFd >= 0)
            ::close(staleFd);
        staleFd = existing;
    }
    return finish(kUnavailable);
}

CCollectionLock::EVerdict CCollectionLock::inspect(int fd, const sSeenLock *takeOver)
{
    // Something else took the name between the look and the open.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return kReplaced;
    const QByteArray head = readHead(fd);
    m_holder = parse(head);
    const int locked = ::flock(fd, LOCK_EX | LOCK_NB);
    if (locked != 0 && errno == EWOULDBLOCK)
        return kLive; // a running program of this host holds it
    // The programs of another host are not seen from here. A file that
    // names no process is no lock of any host (an empty or damaged one).
    if (m_holder.ok && !m_holder.host.isEmpty() && !CRunHost::isThisHost(m_holder.host)) {
        if (locked != 0)
            return kLive; // not even this host's programs can be told
        sSeenLock seen;
        seen.valid = true;
        seen.device = quint64(st.st_dev);
        seen.inode = quint64(st.st_ino);
        seen.head = head;
        // The user took over this very lock: it goes as a stale one would.
        if (takeOver && takeOver->device == seen.device && takeOver->inode == seen.inode
            && takeOver->head == seen.head)
            return kStale;
        m_otherHostLock = seen;
        return kLive;
    }
    if (locked != 0 && m_holder.ok && CRunHost::isThisBoot(m_holder.host, m_holder.boot)) {
        // A file system without flock: the noted process is asked.
        quint64 start = 0;
        if (m_holder.start != 0 ? CRunHost::processAlive(m_holder.pid, m_holder.start)
                                : CRunHost::processStart(m_holder.pid, &start))
            return kLive;
    }
    return kStale;
}

#else
// Without flock no lock is made: the program goes on without one.
void CCollectionLock::release() {}

CCollectionLock::EState CCollectionLock::take()
{
    m_state = kUnavailable;
    return m_state;
}

CCollectionLock::EState CCollectionLock::takeOver()
{
    return take();
}

CCollectionLock::EState CCollectionLock::takeLock(const sSeenLock *)
{
    return take();
}

CCollectionLock::EVerdict CCollectionLock::inspect(int, const sSeenLock *)
{
    return kReplaced;
}
#endif

bool CCollectionLock::holder(qint64 *pid, QString *host, QString *program) const
{
    if (!m_holder.ok)
        return false;
    if (pid)
        *pid = m_holder.pid;
    if (host)
        *host = m_holder.host;
    if (program)
        *program = m_holder.program;
    return true;
}
