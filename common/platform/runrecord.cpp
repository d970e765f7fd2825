// The records runs keep of what they may leave on the disk.
#include "platform/runrecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "platform/diskutils.h"
#include "platform/partfile.h"
#include "platform/runhost.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>

namespace {

const QLatin1String kRecordSuffix(".folders");
// A run's lock: an empty file, "<token>.lock", that the run keeps open with
// an operating-system lock (flock) for its whole life. It is made under the
// work name first and renamed once locked, so that no one ever finds it
// free under its name while its run lives.
const QLatin1String kLockSuffix(".lock");
const QLatin1String kLockWorkSuffix(".lock-new");
const QByteArray kHostKey("host ");
const QByteArray kBootKey("boot ");
// Records come from any run (and any host) sharing the folder: at most this
// many are read, each up to this size, noting at most this many folders.
const int kMaxRecords = 1000;
const qint64 kMaxRecordBytes = 4 << 20;
const int kMaxRecordFolders = 4096;
// Room a new record takes for the notes to come (some hundred lines).
const qint64 kReservedBytes = 64 * 1024;
// A token's mark: 8 hex digits of the host, 8 of the boot, then (since
// tokens of earlier versions lack them) 8 random ones.
const int kMarkHalf = 8;
const int kRandomDigits = 8;

QMutex g_lock; // guards the names below and this run's appends
QString g_folder;
qint64 g_pid = -1; // the process g_token was made for
QString g_token;
bool g_made = false; // this run's record is in the records folder
QSet<QString> g_noted; // folders already in it
// This run's lock in a records folder, held open, and which file it is.
struct SHeldLock
{
    int fd = -1;
    quint64 device = 0;
    quint64 inode = 0;
};
QMap<QString, SHeldLock> g_locks; // records folder -> this run's lock there

qint64 ownPid()
{
#ifdef Q_OS_UNIX
    return qint64(::getpid());
#else
    return 0;
#endif
}

QString markOf(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(kMarkHalf));
}

QString hostMark()
{
    return markOf(CRunHost::hostName());
}

QString bootMark()
{
    return markOf(CRunHost::bootId());
}

// Two runs started together, each in a process-id namespace of its own,
// have the same process id (1) and may have the same start: this sets them
// apart. Drawn from the system's source, never from a seeded generator.
QString randomMark()
{
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), kRandomDigits, 16,
                                    QLatin1Char('0'));
}

// This run's token; a forked copy gets a new one, and a record and a lock
// of its own with no folder noted yet. Caller holds g_lock.
const QString &ownToken()
{
    const qint64 pid = ownPid();
    if (pid != g_pid) {
        quint64 start = 0;
        CRunHost::ownStart(&start);
        g_token = QString::number(pid) + QLatin1Char('-') + QString::number(start) + QLatin1Char('-')
                  + hostMark() + bootMark() + randomMark();
        g_pid = pid;
        g_made = false;
        g_noted.clear();
#ifdef Q_OS_UNIX
        // A forked copy's descriptors of the parent's locks: the parent
        // holds its locks through its own, and this copy's end must not
        // wait for the parent's.
        for (const SHeldLock &held : qAsConst(g_locks))
            ::close(held.fd);
#endif
        g_locks.clear();
    }
    return g_token;
}

struct SToken
{
    bool ok = false;
    qint64 pid = 0;
    quint64 start = 0;
    QString host; // marks
    QString boot;
};

SToken parseToken(const QString &token)
{
    SToken parsed;
    // Digits, dashes and lower-case hexadecimal digits only: a token names
    // files in the records folder.
    for (const QChar ch : token) {
        if (!(ch.isDigit() && ch.unicode() < 128) && ch != QLatin1Char('-')
            && !(ch >= QLatin1Char('a') && ch <= QLatin1Char('f')))
            return parsed;
    }
    const QStringList parts = token.split(QLatin1Char('-'));
    if (parts.size() != 3
        || (parts.at(2).size() != 2 * kMarkHalf && parts.at(2).size() != 2 * kMarkHalf + kRandomDigits))
        return parsed;
    bool pidOk = false, startOk = false;
    parsed.pid = parts.at(0).toLongLong(&pidOk);
    parsed.start = parts.at(1).toULongLong(&startOk);
    // Only hexadecimal digits are left in the mark (checked above).
    parsed.ok = pidOk && startOk && parsed.pid > 0;
    parsed.host = parts.at(2).left(kMarkHalf);
    parsed.boot = parts.at(2).mid(kMarkHalf, kMarkHalf);
    return parsed;
}

enum ERun { kAlive, kGone, kUnknown };

QString recordFolder()
{
    return g_folder.isEmpty() ? getTmpPath() + QStringLiteral("/parts") : g_folder;
}

QString lockPathOf(const QString &records, const QString &token)
{
    return records + QLatin1Char('/') + token + kLockSuffix;
}

enum ELock { kLockFree, kLockHeld, kLockMissing, kLockUnknown };

// Looks at a run's lock: free (no process anywhere holds it), held, not
// there, or not to be judged (not a plain file, or a file system without
// the lock). With keep, a free lock stays open at *keep, its shared lock
// held (so that no one takes it meanwhile). Nothing but a plain file is
// opened: never a link, a pipe or a device.
ELock probeLock(const QString &path, int *keep = nullptr)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat named;
    if (::lstat(name.constData(), &named) != 0)
        return errno == ENOENT ? kLockMissing : kLockUnknown;
    if (!S_ISREG(named.st_mode))
        return kLockUnknown;
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? kLockMissing : kLockUnknown;
    struct stat open;
    ELock state = kLockUnknown;
    if (::fstat(fd, &open) == 0 && S_ISREG(open.st_mode)) {
        // Shared: two later runs judging at once do not take each other
        // for the live run, which holds it exclusively.
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            state = kLockFree;
        else if (errno == EWOULDBLOCK)
            state = kLockHeld;
    }
    if (state == kLockFree && keep) {
        *keep = fd;
        return state;
    }
    ::close(fd);
    return state;
#else
    Q_UNUSED(path);
    Q_UNUSED(keep);
    return kLockUnknown;
#endif
}

// Whether the file open at fd still has the name path.
bool isStillNamed(int fd, const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat open, named;
    return ::fstat(fd, &open) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0
           && S_ISREG(named.st_mode) && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
#else
    Q_UNUSED(fd);
    Q_UNUSED(path);
    return false;
#endif
}

// Whether the held lock still has the name path: one look, as it is asked
// before every part's name.
bool isStillNamed(const SHeldLock &held, const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat named;
    return ::lstat(QFile::encodeName(path).constData(), &named) == 0 && S_ISREG(named.st_mode)
           && quint64(named.st_dev) == held.device && quint64(named.st_ino) == held.inode;
#else
    Q_UNUSED(held);
    Q_UNUSED(path);
    return false;
#endif
}

// Makes this run's lock in the records folder and holds it, once per
// folder; made again when its file went meanwhile (the folder removed,
// say). Where it cannot be made, this run's parts and notes are never
// judged (nothing of it is taken). Caller holds g_lock and has called
// ownToken().
bool ensureOwnLock()
{
#ifdef Q_OS_UNIX
    const QString records = recordFolder();
    const QString path = lockPathOf(records, g_token);
    const auto held = g_locks.find(records);
    if (held != g_locks.end()) {
        if (isStillNamed(held.value(), path))
            return true;
        ::close(held.value().fd);
        g_locks.erase(held);
    }
    if (!duMakePrivateFolder(records))
        return false;
    // An empty file: a full disk still takes it.
    const QByteArray work = QFile::encodeName(records + QLatin1Char('/') + g_token + kLockWorkSuffix);
    ::unlink(work.constData()); // this run's own, from a try that failed
    const int fd = ::open(work.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat made;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &made) != 0
        || std::rename(work.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(work.constData());
        ::close(fd);
        return false;
    }
    SHeldLock lock;
    lock.fd = fd;
    lock.device = quint64(made.st_dev);
    lock.inode = quint64(made.st_ino);
    g_locks.insert(records, lock);
    return true;
#else
    return false;
#endif
}

// ensureOwnLock() for a caller that has not called ownToken(). Caller holds
// g_lock.
bool ensureLock()
{
    ownToken();
    return ensureOwnLock();
}

// A run is judged by its lock, which holds across process-id namespaces
// (a sandboxed or container start of this host sharing the folder, whose
// process ids mean nothing here) and, where the file system shares locks,
// across machines. Caller holds g_lock.
ERun judge(const QString &token)
{
    if (token == ownToken())
        return kAlive;
    const SToken parsed = parseToken(token);
    if (!parsed.ok || parsed.host != hostMark())
        return kUnknown;
    switch (probeLock(lockPathOf(recordFolder(), token))) {
    case kLockFree:
        return kGone;
    case kLockHeld:
        return kAlive;
    case kLockMissing:
        // A run of an earlier boot of this host is gone. One of this boot
        // without a lock here (an earlier version's, one whose records are
        // kept elsewhere or could not be made) is not judged.
        return parsed.boot != bootMark() ? kGone : kUnknown;
    case kLockUnknown:
        break;
    }
    return kUnknown;
}

QByteArray oneLine(const QString &text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line.toUtf8() + '\n';
}

QByteArray header()
{
    return kHostKey + oneLine(CRunHost::hostName()) + kBootKey + oneLine(CRunHost::bootId());
}

// Makes this run's record when it is not there yet, its lock first.
// Caller holds g_lock.
bool ensureRecord()
{
    ownToken();
    if (g_made)
        return true;
    ensureLock();
#ifdef Q_OS_UNIX
    const QString records = recordFolder();
    if (!duMakePrivateFolder(records))
        return false;
    const QByteArray path = QFile::encodeName(records + QLatin1Char('/') + g_token + kRecordSuffix);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    struct stat info;
    bool made = ::fstat(fd, &info) == 0;
    if (made && info.st_size == 0) {
        made = duWriteAll(fd, header());
        if (!made)
            ::unlink(path.constData()); // a header cut short names no host
    }
#ifdef Q_OS_LINUX
    // Room for the notes to come, taken now: should the disk fill up
    // later, a note still goes in. Where the system cannot, a note takes
    // its room when it is written.
    if (made)
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, kReservedBytes);
#endif
    ::close(fd);
    g_made = made;
    return made;
#else
    return false;
#endif
}

// Appends a line to this run's record. Caller holds g_lock.
bool appendLine(const QByteArray &line)
{
#ifdef Q_OS_UNIX
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!ensureRecord())
            return false;
        const QByteArray path = QFile::encodeName(recordFolder() + QLatin1Char('/') + g_token + kRecordSuffix);
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            // Removed meanwhile (with the folder, say): made again, without
            // the folders noted so far.
            g_made = false;
            g_noted.clear();
            continue;
        }
        const bool wrote = duWriteAll(fd, line);
        ::close(fd);
        return wrote;
    }
    return false;
#else
    Q_UNUSED(line);
    return false;
#endif
}

struct SRecord
{
    QString token;
    QString path;
    QString host;
    QStringList folders;
    QByteArray header;
};

bool readRecord(const QString &path, SRecord &record)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.read(kMaxRecordBytes).split('\n');
    record.path = path;
    record.token = QFileInfo(path).fileName().chopped(kRecordSuffix.size());
    QSet<QString> folders;
    for (const QByteArray &line : lines) {
        if (line.startsWith(kHostKey) && record.header.isEmpty()) {
            record.host = QString::fromUtf8(line.mid(kHostKey.size()));
            record.header += line + '\n';
        } else if (line.startsWith(kBootKey)) {
            record.header += line + '\n';
        } else if (line.startsWith('/') && folders.size() < kMaxRecordFolders) {
            const QString folder = QString::fromUtf8(line);
            if (!folders.contains(folder)) {
                folders.insert(folder);
                record.folders << folder;
            }
        }
    }
    return true;
}

// The records of other runs, read; this run's own is left out.
QList<SRecord> otherRecords()
{
    QString folder, own;
    {
        QMutexLocker lock(&g_lock);
        folder = recordFolder();
        own = ownToken() + kRecordSuffix;
    }
    QList<SRecord> records;
    const QStringList names = QDir(folder).entryList(QStringList(QStringLiteral("*") + kRecordSuffix),
                                                     QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QString &name : names) {
        if (records.size() >= kMaxRecords)
            break;
        SRecord record;
        if (name != own && readRecord(folder + QLatin1Char('/') + name, record))
            records << record;
    }
    return records;
}

// A record tells its host; one without (an earlier version's) is not judged.
ERun judgeRecord(const SRecord &record)
{
    if (record.host != CRunHost::hostName())
        return kUnknown;
    QMutexLocker lock(&g_lock);
    return judge(record.token);
}

// The token a name in the records folder begins with ("<token>.folders",
// "<token>.lock", or a name an earlier version gave a record of its run)
// and the rest of it; false for a name of another form.
bool splitRecordName(const QString &name, QString *token, QString *rest)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]+-[0-9]+-[0-9a-f]{%1}(?:[0-9a-f]{%2})?)(.*)$")
                                             .arg(2 * kMarkHalf)
                                             .arg(kRandomDigits));
    const QRegularExpressionMatch match = form.match(name);
    if (!match.hasMatch())
        return false;
    *token = match.captured(1);
    *rest = match.captured(2);
    return true;
}

} // namespace

QString CRunRecord::token()
{
    QMutexLocker lock(&g_lock);
    // Whatever is named with the token is judged by the lock: it stands
    // before the first name.
    ensureLock();
    return g_token;
}

bool CRunRecord::tokenIfNoted(const QString &folder, QString *token)
{
    QMutexLocker lock(&g_lock);
    ownToken(); // a forked copy notes its folders anew
    if (!g_noted.contains(folder))
        return false;
    ensureOwnLock();
    *token = g_token;
    return true;
}

void CRunRecord::setFolder(const QString &folder)
{
    QMutexLocker lock(&g_lock);
    ownToken();
    if (folder != g_folder) {
        g_folder = folder;
        // The new record notes none of the folders noted so far.
        g_made = false;
        g_noted.clear();
    }
    ensureRecord();
}

QString CRunRecord::folder()
{
    QMutexLocker lock(&g_lock);
    return recordFolder();
}

bool CRunRecord::noteFolder(const QString &folder)
{
    QMutexLocker lock(&g_lock);
    ownToken(); // a forked copy starts a record of its own
    if (g_noted.contains(folder))
        return true;
    if (!appendLine(oneLine(folder)))
        return false;
    g_noted.insert(folder);
    return true;
}

bool CRunRecord::isRunGone(const QString &token)
{
    QMutexLocker lock(&g_lock);
    return judge(token) == kGone;
}

bool CRunRecord::isMarkedToken(const QString &token)
{
    return parseToken(token).ok;
}

QList<CRunRecord::SGoneRun> CRunRecord::goneRuns()
{
    QList<SGoneRun> runs;
    for (const SRecord &record : otherRecords()) {
        if (judgeRecord(record) == kGone)
            runs << SGoneRun{record.token, record.path, record.folders};
    }
    return runs;
}

void CRunRecord::forgetFolders(const SGoneRun &run)
{
    QFile::remove(run.recordPath);
}

int CRunRecord::removeGoneLocks()
{
#ifdef Q_OS_UNIX
    QString folder, own;
    {
        QMutexLocker lock(&g_lock);
        folder = recordFolder();
        own = ownToken();
    }
    const QFileInfo info(folder);
    if (!info.isDir() || info.isSymLink())
        return 0;
    // The runs that still have a record of the folders they write in (or
    // are making their lock) keep their locks; a record no version reads
    // any more (an earlier version's) keeps none there for good.
    QSet<QString> recorded;
    QStringList locked;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        QString token, rest;
        if (!splitRecordName(name, &token, &rest))
            continue;
        if (rest == kLockSuffix)
            locked << token;
        else if (rest == kRecordSuffix || rest == kLockWorkSuffix)
            recorded.insert(token);
    }
    const QString host = hostMark();
    int removed = 0;
    for (int i = 0; i < locked.size() && i < kMaxRecords; ++i) {
        const QString &token = locked.at(i);
        const SToken parsed = parseToken(token);
        if (token == own || recorded.contains(token) || !parsed.ok || parsed.host != host)
            continue;
        // Removed only while its lock is free and held here, and only the
        // file judged.
        const QString path = lockPathOf(folder, token);
        int fd = -1;
        if (probeLock(path, &fd) != kLockFree)
            continue;
        if (isStillNamed(fd, path) && ::unlink(QFile::encodeName(path).constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
#else
    return 0;
#endif
}
