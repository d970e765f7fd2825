// The records runs keep of what they may leave on the disk.
#include "platform/runrecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include "platform/diskutils.h"
#include "platform/partfile.h"
#include "platform/runhost.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QLatin1String kRecordSuffix(".folders");
const QByteArray kHostKey("host ");
const QByteArray kBootKey("boot ");
const QByteArray kFileKey("file ");
// Records come from any run (and any host) sharing the folder: at most this
// many are read, each up to this size, noting at most this many folders.
const int kMaxRecords = 1000;
const qint64 kMaxRecordBytes = 4 << 20;
const int kMaxRecordFolders = 4096;
// Room a new record takes for the notes to come (some hundred lines).
const qint64 kReservedBytes = 64 * 1024;
const int kMarkHalf = 8;

QMutex g_lock; // guards the names below and this run's appends
QString g_folder;
qint64 g_pid = -1; // the process g_token was made for
QString g_token;
bool g_made = false; // this run's record is in the records folder
QSet<QString> g_noted; // folders already in it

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

// This run's token; a forked copy gets a new one, and a record of its own
// with no folder noted yet. Caller holds g_lock.
const QString &ownToken()
{
    const qint64 pid = ownPid();
    if (pid != g_pid) {
        quint64 start = 0;
        CRunHost::processStart(pid, &start);
        g_token = QString::number(pid) + QLatin1Char('-') + QString::number(start) + QLatin1Char('-')
                  + hostMark() + bootMark();
        g_pid = pid;
        g_made = false;
        g_noted.clear();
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
    const QStringList parts = token.split(QLatin1Char('-'));
    if (parts.size() != 3 || parts.at(2).size() != 2 * kMarkHalf)
        return parsed;
    bool pidOk = false, startOk = false, markOk = false;
    parsed.pid = parts.at(0).toLongLong(&pidOk);
    parsed.start = parts.at(1).toULongLong(&startOk);
    parts.at(2).toULongLong(&markOk, 16);
    parsed.ok = pidOk && startOk && markOk && parsed.pid > 0;
    parsed.host = parts.at(2).left(kMarkHalf);
    parsed.boot = parts.at(2).mid(kMarkHalf);
    return parsed;
}

enum ERun { kAlive, kGone, kUnknown };

// Caller holds g_lock.
ERun judge(const QString &token)
{
    if (token == ownToken())
        return kAlive;
    const SToken parsed = parseToken(token);
    if (!parsed.ok || parsed.host != hostMark())
        return kUnknown;
    // The start time counts from the boot: a run of an earlier boot is gone
    // whatever runs now under its process id.
    if (parsed.boot != bootMark())
        return kGone;
    return CRunHost::processAlive(parsed.pid, parsed.start) ? kAlive : kGone;
}

QString recordFolder()
{
    return g_folder.isEmpty() ? getTmpPath() + QStringLiteral("/parts") : g_folder;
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

// Makes this run's record when it is not there yet. Caller holds g_lock.
bool ensureRecord()
{
    ownToken();
    if (g_made)
        return true;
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
    QStringList files;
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
        } else if (line.startsWith(kFileKey)) {
            const QString file = QString::fromUtf8(line.mid(kFileKey.size()));
            if (QDir::isAbsolutePath(file))
                record.files << file;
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

// A record written again with what it still notes, or removed when that
// is nothing.
void writeBack(const SRecord &record)
{
    if (record.folders.isEmpty() && record.files.isEmpty()) {
        QFile::remove(record.path);
        return;
    }
    QByteArray text = record.header;
    for (const QString &folder : record.folders)
        text += oneLine(folder);
    for (const QString &file : record.files)
        text += kFileKey + oneLine(file);
    CPartFile part(record.path);
    QFile out(part.path());
    if (!part.isReady() || !out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.flush())
        return;
    out.close();
    part.commit(false);
}

// The name of a file noted in folder (a clean path); empty when it is not there.
QString nameIn(const QString &folder, const QString &file)
{
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0 || file.left(slash) != folder)
        return QString();
    return file.mid(slash + 1);
}

} // namespace

QString CRunRecord::token()
{
    QMutexLocker lock(&g_lock);
    return ownToken();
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

bool CRunRecord::noteFiles(const QStringList &paths)
{
    QByteArray lines;
    for (const QString &path : paths) {
        const QString clean = QDir::cleanPath(path);
        if (!QDir::isAbsolutePath(clean) || clean.contains(QLatin1Char('\n')) || clean.contains(QLatin1Char('\r')))
            return false;
        lines += kFileKey + clean.toUtf8() + '\n';
    }
    if (lines.isEmpty())
        return true;
    QMutexLocker lock(&g_lock);
    return appendLine(lines);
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
    SRecord record;
    if (!readRecord(run.recordPath, record))
        return;
    record.folders.clear();
    writeBack(record);
}

CRunRecord::SFileNotes CRunRecord::fileNotesIn(const QString &folder)
{
    SFileNotes notes;
    const QString clean = QDir::cleanPath(folder);
    for (const SRecord &record : otherRecords()) {
        if (record.files.isEmpty())
            continue;
        QSet<QString> &into = judgeRecord(record) == kGone ? notes.ofGoneRuns : notes.ofOtherRuns;
        for (const QString &file : record.files) {
            const QString name = nameIn(clean, file);
            if (!name.isEmpty())
                into.insert(name);
        }
    }
    return notes;
}

void CRunRecord::dropFileNotes(const QString &folder, const QSet<QString> &names)
{
    if (names.isEmpty())
        return;
    const QString clean = QDir::cleanPath(folder);
    for (SRecord record : otherRecords()) {
        if (record.files.isEmpty() || judgeRecord(record) != kGone)
            continue;
        QStringList kept;
        for (const QString &file : qAsConst(record.files)) {
            if (!names.contains(nameIn(clean, file)))
                kept << file;
        }
        if (kept.size() == record.files.size())
            continue;
        record.files = kept;
        writeBack(record);
    }
}
