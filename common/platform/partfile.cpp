// Outputs written beside their targets and renamed into place when whole.
#include "platform/partfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include "platform/diskutils.h"
#include "platform/filereplace.h"
#include "platform/runhost.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>

namespace {

const QLatin1String kSuffix(".pkpart");
const QLatin1String kRecordSuffix(".folders");
// Characters of the target's name kept in the part's: the whole name could
// pass the file system's limit with the rest added.
const int kStemChars = 60;
// A record names at most this many folders, and is read up to this size.
const int kMaxRecordFolders = 4096;
const qint64 kMaxRecordBytes = 1 << 20;

QMutex g_lock; // guards the names below and the record's writes
QString g_recordFolder;
QSet<QString> g_noted; // folders already in this run's record
qint64 g_tokenPid = -1; // the process g_token was made for
QString g_token;

qint64 ownPid()
{
#ifdef Q_OS_UNIX
    return qint64(::getpid());
#else
    return 0;
#endif
}

// This run's token. A forked copy of the process is a run of its own: its
// token and its record are new, with no folder noted yet. Caller holds g_lock.
const QString &ownToken()
{
    const qint64 pid = ownPid();
    if (pid != g_tokenPid) {
        quint64 start = 0;
        CRunHost::processStart(pid, &start);
        g_token = QString::number(pid) + QLatin1Char('-') + QString::number(start);
        g_tokenPid = pid;
        g_noted.clear();
    }
    return g_token;
}

// Whether the run that wrote a token is still alive: the same process id
// with the same start time (a reused id is another process).
bool runAlive(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('-'));
    bool pidOk = false, startOk = false;
    const qint64 pid = parts.value(0).toLongLong(&pidOk);
    const quint64 start = parts.value(1).toULongLong(&startOk);
    if (parts.size() != 2 || !pidOk || !startOk || pid <= 0)
        return false;
    if (token == ownToken())
        return true;
    return CRunHost::processAlive(pid, start);
}

QString recordFolder()
{
    return g_recordFolder.isEmpty() ? getTmpPath() + QStringLiteral("/parts") : g_recordFolder;
}

bool makePrivateFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QFileInfo(folder).isDir();
}

// Notes folder in this run's record before a part is made there, so that a
// later run finds the part if this one is stopped. Caller holds g_lock.
bool noteFolder(const QString &folder)
{
    ownToken(); // a forked copy starts a record of its own
    if (g_noted.contains(folder))
        return true;
    const QString records = recordFolder();
    if (!makePrivateFolder(records))
        return false;
    QFile record(records + QLatin1Char('/') + ownToken() + kRecordSuffix);
    if (!record.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray line = folder.toUtf8() + '\n';
    if (record.write(line) != line.size() || !record.flush())
        return false;
    record.close();
    g_noted.insert(folder);
    return true;
}

bool createExclusive(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
#else
    if (QFileInfo::exists(path))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
#endif
}

// Removes a plain file, never a link or a folder.
void removePlainFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile() && !info.isSymLink())
        QFile::remove(path);
}

} // namespace

CPartFile::CPartFile(const QString &target)
{
    QFileInfo info(target);
    // Written through a link, as the writers wrote through it before.
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        if (!resolved.isEmpty())
            info = QFileInfo(resolved);
    }
    m_target = info.absoluteFilePath();
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString part = nameBeside(m_target);
        if (part.isEmpty())
            return;
        if (createExclusive(part)) {
            m_part = part;
            return;
        }
        if (duExistsOrLink(part))
            continue; // taken: another name
        return;       // the folder refuses new files
    }
}

QString CPartFile::nameBeside(const QString &path, bool noteRequired)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    QString stem = info.fileName().left(kStemChars);
    if (!stem.isEmpty() && stem.at(stem.size() - 1).isHighSurrogate())
        stem.chop(1);
    QMutexLocker lock(&g_lock);
    const QString token = ownToken();
    // A folder already noted was there a moment ago; a missing one fails
    // the file's creation anyway.
    if (!g_noted.contains(folder)) {
        if (!QFileInfo(folder).isDir())
            return QString();
        if (!noteFolder(folder) && noteRequired)
            return QString();
    }
    return folder + QLatin1Char('/') + QLatin1Char('.') + stem + QLatin1Char('.') + token + QLatin1Char('-')
           + QString::number(QRandomGenerator::global()->generate(), 16) + kSuffix;
}

CPartFile::~CPartFile()
{
    discard();
}

bool CPartFile::commit(bool durable, CPartFile *keep)
{
    if (m_part.isEmpty())
        return false;
    const QFileInfo earlier(m_target);
    const bool hadFile = earlier.isFile() && !earlier.isSymLink();
    if (hadFile)
        QFile::setPermissions(m_part, earlier.permissions());
    if (keep && hadFile && keep->isReady()) {
        // The reserved name is taken over by the earlier file itself.
        removePlainFile(keep->m_part);
        bool kept = false;
#ifdef Q_OS_UNIX
        kept = ::link(QFile::encodeName(m_target).constData(), QFile::encodeName(keep->m_part).constData()) == 0;
#endif
        if (!kept && !duCopyFileContents(m_target, keep->m_part)) {
            keep->m_part.clear();
            discard();
            return false;
        }
    } else if (keep) {
        keep->discard();
    }
    if (durable && !duSyncFile(m_part)) {
        discard();
        return false;
    }
    bool placed = false;
    if (durable) {
        // A failed folder sync after the rename still leaves the new file
        // in place: the run has succeeded as far as anyone can tell.
        placed = duKeepAndReplace(m_part, m_target, QString()) || !duExistsOrLink(m_part);
    } else {
        // rename() replaces an existing target in one step; QFile::rename would not.
        placed = std::rename(QFile::encodeName(m_part).constData(), QFile::encodeName(m_target).constData()) == 0;
    }
    if (!placed) {
        discard();
        return false;
    }
    m_part.clear();
    return true;
}

bool CPartFile::commitNew()
{
    if (m_part.isEmpty())
        return false;
    bool placed = false;
#ifdef Q_OS_UNIX
    // A new link fails where the name is taken: no file is ever replaced.
    placed = ::link(QFile::encodeName(m_part).constData(), QFile::encodeName(m_target).constData()) == 0;
#else
    placed = !duExistsOrLink(m_target) && QFile::rename(m_part, m_target);
#endif
    discard();
    return placed;
}

void CPartFile::discard()
{
    if (m_part.isEmpty())
        return;
    removePlainFile(m_part);
    m_part.clear();
}

void CPartFile::setRecordFolder(const QString &folder)
{
    QMutexLocker lock(&g_lock);
    if (folder == g_recordFolder)
        return;
    g_recordFolder = folder;
    // The new record does not name the folders noted so far.
    g_noted.clear();
}

QString CPartFile::recordFolderPath()
{
    QMutexLocker lock(&g_lock);
    return recordFolder();
}

bool CPartFile::isRunGone(const QString &token)
{
    QMutexLocker lock(&g_lock);
    return !runAlive(token);
}

QString CPartFile::runToken()
{
    QMutexLocker lock(&g_lock);
    return ownToken();
}

bool CPartFile::isPartName(const QString &fileName)
{
    return fileName.startsWith(QLatin1Char('.')) && fileName.endsWith(kSuffix);
}

int CPartFile::removeStale()
{
    QMutexLocker lock(&g_lock);
    const QString records = recordFolder();
    const QFileInfoList entries = QDir(records).entryInfoList(QStringList(QStringLiteral("*") + kRecordSuffix),
                                                              QDir::Files | QDir::NoSymLinks);
    int removed = 0;
    for (const QFileInfo &entry : entries) {
        const QString token = entry.fileName().chopped(kRecordSuffix.size());
        if (runAlive(token))
            continue;
        QFile record(entry.absoluteFilePath());
        if (!record.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = record.read(kMaxRecordBytes).split('\n');
        record.close();
        // Only names this run made: hidden, ending as a part, with its token.
        const QString mark = QLatin1Char('.') + token + QLatin1Char('-');
        QSet<QString> folders;
        for (const QByteArray &line : lines) {
            if (folders.size() >= kMaxRecordFolders)
                break;
            const QString folder = QString::fromUtf8(line);
            if (!folder.isEmpty() && QDir::isAbsolutePath(folder))
                folders.insert(folder);
        }
        for (const QString &folder : qAsConst(folders)) {
            const QStringList names = QDir(folder).entryList(QStringList(QStringLiteral(".*") + kSuffix),
                                                             QDir::Files | QDir::Hidden | QDir::NoSymLinks);
            for (const QString &name : names) {
                if (!isPartName(name) || !name.contains(mark))
                    continue;
                const QString path = folder + QLatin1Char('/') + name;
                const QFileInfo info(path);
                if (info.isFile() && !info.isSymLink() && QFile::remove(path))
                    ++removed;
            }
        }
        QFile::remove(entry.absoluteFilePath());
    }
    return removed;
}
