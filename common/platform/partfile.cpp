// Outputs written beside their targets and renamed into place when whole.
#include "platform/partfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include "platform/diskutils.h"
#include "platform/filereplace.h"
#include "platform/runrecord.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cstdio>

namespace {

const QLatin1String kSuffix(".pkpart");
// Characters of the target's name kept in the part's: the whole name could
// pass the file system's limit with the rest added.
const int kStemChars = 60;
// Folders of known collections looked through at a start, at most.
const int kMaxScannedFolders = 256;

// Makes the file at path, failing where anything has the name; with fd the
// file stays open for writing there (-1 where the system has no descriptors).
bool createExclusive(const QString &path, int *fd)
{
#ifdef Q_OS_UNIX
    const int made = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (made < 0)
        return false;
    if (fd)
        *fd = made;
    else
        ::close(made);
    return true;
#else
    Q_UNUSED(fd);
    if (QFileInfo::exists(path))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
#endif
}

// Whether path is a plain file itself (not a link to one), in one look.
bool isPlainFile(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
#else
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
#endif
}

// Removes a plain file, never a link or a folder.
void removePlainFile(const QString &path)
{
    if (isPlainFile(path))
        QFile::remove(path);
}

// The target's path, a link at it resolved: written through a link, as the
// writers wrote through it before.
QFileInfo resolvedTarget(const QString &target)
{
    QFileInfo info(target);
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        if (!resolved.isEmpty())
            info = QFileInfo(resolved);
    }
    return info;
}

#ifdef Q_OS_LINUX
// Whether an open file without a name can be given one here: through its
// entry in /proc (linkat() from the descriptor itself takes a privilege).
bool canNameOpenFiles()
{
    static const bool can = QFileInfo(QStringLiteral("/proc/self/fd")).isDir();
    return can;
}

// Gives the open file fd the name path; fails where anything has it.
bool linkOpenFile(int fd, const QString &path)
{
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, proc, AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_FOLLOW) == 0;
}
#endif

// See setKeptHook(); read on the threads that commit.
std::atomic<void (*)(const QString &target)> g_keptHook{nullptr};
} // namespace

CPartFile::CPartFile(const QString &target, SUnnamed)
{
    const QFileInfo info = resolvedTarget(target);
    m_target = info.absoluteFilePath();
#ifdef Q_OS_LINUX
    if (canNameOpenFiles()) {
        const int fd = ::open(QFile::encodeName(info.absolutePath()).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                              0666);
        if (fd >= 0) {
            m_fd = fd;
            m_unnamed = true;
            return;
        }
        // A file system (or system) without such files: a named part.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            m_error = errno;
            return;
        }
    }
#endif
    makeNamed(true);
}

CPartFile::CPartFile(const QString &target, bool keepOpen)
{
    const QFileInfo info = resolvedTarget(target);
    m_target = info.absoluteFilePath();
    makeNamed(keepOpen);
}

void CPartFile::makeNamed(bool keepOpen)
{
    const QFileInfo info(m_target);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString part = nameBeside(m_target);
        if (part.isEmpty()) {
#ifdef Q_OS_UNIX
            if (!QFileInfo(info.absolutePath()).isDir())
                m_error = ENOENT;
#endif
            return;
        }
        if (createExclusive(part, keepOpen ? &m_fd : nullptr)) {
            m_part = part;
            return;
        }
#ifdef Q_OS_UNIX
        m_error = errno;
#endif
        if (duExistsOrLink(part))
            continue; // taken: another name
        return;       // the folder refuses new files
    }
}

int CPartFile::probeWrite(const QString &target)
{
#ifdef Q_OS_UNIX
    QString folder = QFileInfo(target).absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString above = QFileInfo(folder).absolutePath();
        if (above == folder)
            return ENOENT;
        folder = above;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The probe must not fail for want of the run's record.
        const QString part = nameBeside(folder + QStringLiteral("/probe"), false);
        if (part.isEmpty())
            return ENOENT;
        int fd = -1;
        if (!createExclusive(part, &fd)) {
            const int error = errno;
            if (error == EEXIST)
                continue;
            return error;
        }
        int error = 0;
        if (!duWriteAll(fd, QByteArray(kProbeBytes, '\0')) || ::fsync(fd) != 0)
            error = errno;
        if (::close(fd) != 0 && error == 0)
            error = errno;
        removePlainFile(part);
        return error;
    }
    return 0;
#else
    Q_UNUSED(target);
    return 0;
#endif
}

QString CPartFile::nameBeside(const QString &path, bool noteRequired)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    QString stem = info.fileName().left(kStemChars);
    if (!stem.isEmpty() && stem.at(stem.size() - 1).isHighSurrogate())
        stem.chop(1);
    // A folder is looked at once, before it is noted (a missing one is
    // not); one gone since fails the file's creation anyway.
    QString token;
    if (!CRunRecord::tokenIfNoted(folder, &token)) {
        if (!QFileInfo(folder).isDir())
            return QString();
        if (!CRunRecord::noteFolder(folder) && noteRequired)
            return QString();
        token = CRunRecord::token();
    }
    return folder + QLatin1Char('/') + QLatin1Char('.') + stem + QLatin1Char('.') + token + QLatin1Char('-')
           + QString::number(QRandomGenerator::global()->generate(), 16) + kSuffix;
}

CPartFile::~CPartFile()
{
    discard();
}

bool CPartFile::closeHandle()
{
    if (m_fd < 0)
        return true;
    bool closed = true;
#ifdef Q_OS_UNIX
    // Linux releases the descriptor even when close() reports an error:
    // it is never closed twice.
    closed = ::close(m_fd) == 0;
#endif
    m_fd = -1;
    m_unnamed = false; // gone with its descriptor
    return closed;
}

bool CPartFile::giveName()
{
#ifdef Q_OS_LINUX
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString part = nameBeside(m_target);
        if (part.isEmpty()) {
            m_error = ENOENT;
            return false;
        }
        if (linkOpenFile(m_fd, part)) {
            m_part = part;
            m_unnamed = false;
            return true;
        }
        if (errno != EEXIST) {
            noteError();
            return false;
        }
    }
#endif
    return false;
}

bool CPartFile::commit(bool durable, CPartFile *keep)
{
    // A part without a name gets one first: renamed over the target, and
    // synced by it, as any part.
    if (m_unnamed && !giveName()) {
        discard();
        return false;
    }
    if (m_part.isEmpty())
        return false;
    if (!closeHandle()) {
        noteError();
        discard();
        return false;
    }
    // One look in the common case of a new name; the permissions are read
    // only when there is an earlier file.
    const bool hadFile = isPlainFile(m_target);
    if (hadFile)
        QFile::setPermissions(m_part, QFileInfo(m_target).permissions());
    if (keep && hadFile && keep->isReady()) {
        // The reserved name is taken over by the earlier file itself.
        keep->closeHandle();
        removePlainFile(keep->m_part);
        bool kept = false;
#ifdef Q_OS_UNIX
        kept = ::link(QFile::encodeName(m_target).constData(), QFile::encodeName(keep->m_part).constData()) == 0;
#endif
        if (!kept && !duCopyFileContents(m_target, keep->m_part, &m_error)) {
            keep->m_part.clear();
            discard();
            return false;
        }
        if (void (*hook)(const QString &) = g_keptHook.load())
            hook(m_target);
    } else if (keep) {
        keep->discard();
    }
    if (durable && !duSyncFile(m_part)) {
        noteError();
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
        noteError();
        discard();
        return false;
    }
    m_part.clear();
    return true;
}

void CPartFile::noteError()
{
#ifdef Q_OS_UNIX
    m_error = errno;
#endif
}

void CPartFile::setKeptHook(void (*hook)(const QString &target))
{
    g_keptHook = hook;
}

bool CPartFile::commitNew()
{
#ifdef Q_OS_LINUX
    if (m_unnamed) {
        // Named in one step, whole; a name that is taken stays as it is.
        const bool placed = linkOpenFile(m_fd, m_target);
        if (!placed)
            noteError();
        // Once it has its name, the file is in place whatever the close
        // says; the writer's sync tells whether it reached the disk.
        discard();
        return placed;
    }
#endif
    if (m_part.isEmpty())
        return false;
    if (!closeHandle()) {
        noteError();
        discard();
        return false;
    }
    bool placed = false;
#ifdef Q_OS_UNIX
    const QByteArray part = QFile::encodeName(m_part);
    const QByteArray target = QFile::encodeName(m_target);
#ifdef Q_OS_LINUX
    // A rename that fails where the name is taken, so that no file is ever
    // replaced, and the part's name goes in the same step.
    if (::renameat2(AT_FDCWD, part.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
        m_part.clear();
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        noteError();
        discard();
        return false;
    }
#endif
    // A file system without it: a new link, which fails where the name is
    // taken too.
    placed = ::link(part.constData(), target.constData()) == 0;
    if (!placed)
        noteError();
#else
    placed = !duExistsOrLink(m_target) && QFile::rename(m_part, m_target);
#endif
    discard();
    return placed;
}

void CPartFile::discard()
{
    // An unnamed part goes with its descriptor.
    closeHandle();
    if (m_part.isEmpty())
        return;
    removePlainFile(m_part);
    m_part.clear();
}

void CPartFile::setRecordFolder(const QString &folder)
{
    CRunRecord::setFolder(folder);
}

QString CPartFile::recordFolderPath()
{
    return CRunRecord::folder();
}

bool CPartFile::isRunGone(const QString &token)
{
    return CRunRecord::isRunGone(token);
}

QString CPartFile::runToken()
{
    return CRunRecord::token();
}

bool CPartFile::isPartName(const QString &fileName)
{
    return fileName.startsWith(QLatin1Char('.')) && fileName.endsWith(kSuffix);
}

namespace {
// The token in a part's name (".<name>.<token>-<random>.pkpart"): the
// name may hold dots and dashes, the token and the random number none.
QString tokenOfPart(const QString &fileName)
{
    if (!CPartFile::isPartName(fileName))
        return QString();
    const QString core = fileName.mid(1, fileName.size() - 1 - kSuffix.size());
    const QString tail = core.mid(core.lastIndexOf(QLatin1Char('.')) + 1);
    const int dash = tail.lastIndexOf(QLatin1Char('-'));
    if (dash <= 0 || dash == tail.size() - 1)
        return QString();
    const QString token = tail.left(dash);
    return CRunRecord::isMarkedToken(token) ? token : QString();
}

// Removes the parts of folder whose run passes gone(token).
template <typename Gone>
int removePartsIn(const QString &folder, Gone gone)
{
    int removed = 0;
    const QStringList names = QDir(folder).entryList(QStringList(QStringLiteral(".*") + kSuffix),
                                                     QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : names) {
        const QString token = tokenOfPart(name);
        if (token.isEmpty() || !gone(token))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        const QFileInfo info(path);
        if (info.isFile() && !info.isSymLink() && QFile::remove(path))
            ++removed;
    }
    return removed;
}
} // namespace

int CPartFile::removeStale()
{
    int removed = 0;
    for (const CRunRecord::SGoneRun &run : CRunRecord::goneRuns()) {
        // Only names the run made: hidden, ending as a part, with its token.
        for (const QString &folder : run.folders)
            removed += removePartsIn(folder, [&run](const QString &token) { return token == run.token; });
        CRunRecord::forgetFolders(run);
    }
    return removed;
}

int CPartFile::removeStaleIn(const QStringList &folders)
{
    QSet<QString> seen;
    int removed = 0;
    for (const QString &folder : folders) {
        if (seen.size() >= kMaxScannedFolders)
            break;
        const QString clean = QDir::cleanPath(folder);
        if (clean.isEmpty() || seen.contains(clean) || !QDir::isAbsolutePath(clean))
            continue;
        seen.insert(clean);
        removed += removePartsIn(clean, [](const QString &token) { return CRunRecord::isRunGone(token); });
    }
    return removed;
}
