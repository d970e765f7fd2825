#include "platform/filereplace.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/partfile.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>

namespace {
void (*g_hook)(int) = nullptr;
bool (*g_syncHook)(const QString &, bool) = nullptr;

// Keeps errno across the clean-up after a failed step, for the caller to
// tell why.
class CKeepErrno
{
public:
    CKeepErrno() : m_saved(errno) {}
    ~CKeepErrno() { errno = m_saved; }
    CKeepErrno(const CKeepErrno &) = delete;
    CKeepErrno &operator=(const CKeepErrno &) = delete;

private:
    int m_saved;
};

void reached(int step)
{
    if (g_hook)
        g_hook(step);
}

// A copy of source as keep, on the disk before it counts.
bool copyDurably(const QString &source, const QString &keep)
{
    if (!QFile::copy(source, keep))
        return false;
#ifdef Q_OS_UNIX
    QFile copy(keep);
    if (!copy.open(QIODevice::ReadOnly))
        return false;
    return ::fsync(copy.handle()) == 0;
#else
    return true;
#endif
}

// keep becomes another name of target (or a copy of it): made under a name
// of its own first (a part's name of this run, which the next start removes
// should this run stop here) and renamed over keep in one step.
bool keepVersion(const QString &target, const QString &keep)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A save is not refused for want of the record of this run.
        const QString work = CPartFile::nameBeside(keep, false);
        if (work.isEmpty())
            return false;
        if (duExistsOrLink(work))
            continue;
        bool made = false;
#ifdef Q_OS_UNIX
        made = ::link(QFile::encodeName(target).constData(), QFile::encodeName(work).constData())
               == 0;
        if (!made && errno == EEXIST)
            continue;
#endif
        if (!made && !copyDurably(target, work)) {
            const CKeepErrno why;
            QFile::remove(work);
            return false;
        }
        reached(4);
        if (std::rename(QFile::encodeName(work).constData(), QFile::encodeName(keep).constData())
            != 0) {
            const CKeepErrno why;
            QFile::remove(work);
            return false;
        }
        // When keep was already another name of the same file (another save
        // kept the same version a moment ago), rename does nothing and work
        // stays: it is one more name of that file.
        if (duExistsOrLink(work))
            QFile::remove(work);
        return true;
    }
    return false;
}
} // namespace

bool duIsWorkFileName(const QString &fileName)
{
    // Earlier versions named them "x.qvd.Ab12Cd.tmp" and "x.qvd.000.Ab12Cd.part";
    // such a file a stopped save left is no document either.
    static const QRegularExpression earlier(
        QStringLiteral("^.+\\.[A-Za-z0-9]{6}\\.(tmp|part)$"));
    return CPartFile::isPartName(fileName) || earlier.match(fileName).hasMatch();
}

bool duOpenTemporaryBeside(QFile &file, const QString &target)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        // As the keep step: not refused for want of the record.
        const QString name = CPartFile::nameBeside(target, false);
        if (name.isEmpty()) {
            // Only a missing folder refuses a name.
            const QFileInfo folder(QFileInfo(target).absolutePath());
            errno = folder.exists() && !folder.isDir() ? ENOTDIR : ENOENT;
            return false;
        }
        file.setFileName(name);
        // NewOnly: the name is this writer's alone, and a link left under
        // it is never followed.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        const CKeepErrno why;
        if (duExistsOrLink(file.fileName()))
            continue;
        return false;
    }
    return false;
}

bool duExistsOrLink(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

void duSetReplaceHook(void (*hook)(int step))
{
    g_hook = hook;
}

void duSetSyncHook(bool (*hook)(const QString &path, bool folder))
{
    g_syncHook = hook;
}

namespace {
bool syncPath(const QString &path, bool folder)
{
    if (g_syncHook && !g_syncHook(path, folder)) {
        errno = EIO;
        return false;
    }
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    const CKeepErrno why;
    ::close(fd);
    return synced;
#else
    Q_UNUSED(path);
    Q_UNUSED(folder);
    return true;
#endif
}
} // namespace

bool duSyncFolder(const QString &folder)
{
    return syncPath(folder, true);
}

bool duSyncFile(const QString &path)
{
    return syncPath(path, false);
}

bool duFlushToDisk(QFile &file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0)
        return false;
#endif
    return true;
}

bool duKeepAndReplace(const QString &newFile, const QString &target, const QString &keep, QString *notKept)
{
    reached(0);
    if (notKept)
        notKept->clear();
    if (!keep.isEmpty() && duExistsOrLink(target)) {
        // A link at keep's name is replaced itself: rename never follows it.
        // Anything else but a plain file there is left alone, and so is a
        // file this account may not replace (another's in a shared folder).
        bool keepable = true;
#ifdef Q_OS_UNIX
        struct stat st;
        if (::lstat(QFile::encodeName(keep).constData(), &st) == 0)
            keepable = S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
#endif
        if (!keepable && !notKept) {
            errno = EISDIR;
            return false;
        }
        if (keepable && !keepVersion(target, keep)) {
            const int why = errno;
            const bool nameRefused = why == EISDIR || why == ENOTDIR || why == EPERM || why == EACCES
                                     || why == ENOTEMPTY || why == EEXIST || why == EBUSY;
            if (!notKept || !nameRefused || !duExistsOrLink(keep))
                return false;
            keepable = false;
        }
        if (!keepable)
            *notKept = keep;
    }
    reached(1);
    // rename() replaces an existing target in one step; QFile::rename would not.
    if (std::rename(QFile::encodeName(newFile).constData(), QFile::encodeName(target).constData())
        != 0)
        return false;
    reached(2);
    // Until the folder is synced the rename may not survive a power cut.
    if (!duSyncFolder(QFileInfo(target).absolutePath()))
        return false;
    reached(3);
    return true;
}
