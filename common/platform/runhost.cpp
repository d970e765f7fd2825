/*
 * Answers which host and boot this is and whether a given process still runs, from Qt's system
 * information and the /proc files. A process is told by its id together with its start time, both
 * parsed by one helper from a stat file, so a reused id does not match. The boot id is read once
 * and kept; the other answers are worked out anew on each call.
 */
#include "platform/runhost.h"

#include <QFile>
#include <QList>
#include <QSysInfo>

#include <atomic>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <signal.h>
#endif

QString CRunHost::hostName()
{
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("localhost") : name;
}

QString CRunHost::bootId()
{
    static const QString id = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        // A uuid: 36 characters and a line end.
        return QString::fromLatin1(file.read(64)).trimmed();
    }();
    return id;
}

namespace {
// The start time in a process's stat file ("/proc/<pid>/stat").
bool startIn(const QString &statPath, quint64 *start)
{
    QFile stat(statPath);
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.read(4096);
    // The command name may hold blanks and brackets: the fields that
    // count come after its last ")". The start time is the 20th of them.
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return false;
    // Skipping the bracket and the blank after it makes the state letter index 0: for "7 (a b) S 1
    // ..." the list begins "S", "1", so index 19 is field 22 of the whole line.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 20)
        return false;
    bool ok = false;
    *start = fields.at(19).toULongLong(&ok);
    return ok;
}
} // namespace

bool CRunHost::processStart(qint64 pid, quint64 *start)
{
    if (pid <= 0)
        return false;
    return startIn(QStringLiteral("/proc/%1/stat").arg(pid), start);
}

namespace {
std::atomic<quint64> g_ownStartSeam{0};
} // namespace

bool CRunHost::ownStart(quint64 *start)
{
    if (const quint64 seam = g_ownStartSeam.load()) {
        *start = seam;
        return true;
    }
    return startIn(QStringLiteral("/proc/self/stat"), start);
}

void CRunHost::setOwnStartSeam(quint64 start)
{
    g_ownStartSeam.store(start);
}

bool CRunHost::processAlive(qint64 pid, quint64 start)
{
    // kill() takes 0 and negative ids as process groups, so they must not reach it.
    if (pid <= 0)
        return false;
#ifdef Q_OS_UNIX
    // Signal 0 only tests for existence; EPERM means the process is there but belongs to another
    // user.
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
#endif
    quint64 now = 0;
    if (!processStart(pid, &now))
        return QFile::exists(QStringLiteral("/proc/self/stat")) ? false : true;
    return now == start;
}

bool CRunHost::isThisHost(const QString &host)
{
    return host == hostName();
}

bool CRunHost::isThisBoot(const QString &host, const QString &boot)
{
    if (!isThisHost(host))
        return false;
    // A boot id missing on either side leaves the host match to decide.
    return boot.isEmpty() || bootId().isEmpty() || boot == bootId();
}
