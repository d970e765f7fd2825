#include "platform/filereplace.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdio>

namespace {
void (*g_hook)(int) = nullptr;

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
} // namespace

bool duExistsOrLink(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

void duSetReplaceHook(void (*hook)(int step))
{
    g_hook = hook;
}

bool duSyncFolder(const QString &folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
#else
    Q_UNUSED(folder);
    return true;
#endif
}

bool duKeepAndReplace(const QString &newFile, const QString &target, const QString &keep)
{
    reached(0);
    if (!keep.isEmpty() && duExistsOrLink(target)) {
        if (duExistsOrLink(keep) && !QFile::remove(keep))
            return false;
        bool kept = false;
#ifdef Q_OS_UNIX
        kept = ::link(QFile::encodeName(target).constData(), QFile::encodeName(keep).constData())
               == 0;
#endif
        if (!kept && !copyDurably(target, keep))
            return false;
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
