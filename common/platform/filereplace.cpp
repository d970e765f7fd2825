#include "platform/filereplace.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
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

// target + "." + six random letters + suffix. The system's random numbers:
// two programs whose own random numbers are pinned alike must still differ.
QString uniqueName(const QString &target, const QString &suffix)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = target + QLatin1Char('.');
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters) - 1)]);
    return name + suffix;
}

// keep becomes another name of target (or a copy of it): made under a name
// of its own first and renamed over keep in one step.
bool keepVersion(const QString &target, const QString &keep)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString work = uniqueName(keep, QStringLiteral(".part"));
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
            QFile::remove(work);
            return false;
        }
        if (std::rename(QFile::encodeName(work).constData(), QFile::encodeName(keep).constData())
            != 0) {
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
    static const QRegularExpression pattern(
        QStringLiteral("^.+\\.[A-Za-z0-9]{6}\\.(tmp|part)$"));
    return pattern.match(fileName).hasMatch();
}

bool duOpenTemporaryBeside(QFile &file, const QString &target)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.setFileName(uniqueName(target, QStringLiteral(".tmp")));
        // NewOnly: the name is this writer's alone, and a link left under
        // it is never followed.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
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
        // A link at keep's name is replaced itself: rename never follows it.
        if (!keepVersion(target, keep))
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
