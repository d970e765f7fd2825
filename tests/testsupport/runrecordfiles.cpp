/*
 * Builds the traces that other program runs leave in a records folder, and looks for them again.
 * Everything hangs on the run token: runTokenOf derives one from this run's own, writeRunRecord
 * names a .folders file by it and returns it, and the lock and part-name helpers take that token
 * to name files of the same run. recordLinesNaming reads the records back, while runInEndedCopy
 * produces a real ended run by forking.
 */
#include "runrecordfiles.h"

#include <QDir>
#include <QFile>

#include "platform/partfile.h"
#include "platform/runhost.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// A process id above any the system gives out.
const char kNoSuchPid[] = "1073741000";

// Another mark of the same length as mark, never equal to it.
QString otherMark(const QString &mark, const char *wanted)
{
    const QString other = QString::fromLatin1(wanted);
    // If the wanted mark happens to equal the real one, its first character is swapped: 0badb007
    // would become 1badb007.
    return other == mark ? QString(mark).replace(0, 1, mark.at(0) == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0'))
                         : other;
}
} // namespace

QString runTokenOf(ERecordOf of)
{
    // This run's token: "<pid>-<start>-<host mark><boot mark><random>"; the
    // tokens made here have the form of earlier versions' (no random part).
    const QStringList own = CPartFile::runToken().split(QLatin1Char('-'));
    // The third dash-separated piece holds eight characters of host mark, then eight of boot mark;
    // the random rest is dropped.
    const QString hostMark = own.value(2).left(8), bootMark = own.value(2).mid(8, 8);
    switch (of) {
    case ERecordOf::EarlierBoot:
        return own.value(0) + QLatin1Char('-') + own.value(1) + QLatin1Char('-') + hostMark
               + otherMark(bootMark, "0badb007");
    case ERecordOf::OtherHost:
        return QString::fromLatin1(kNoSuchPid) + QStringLiteral("-4242-") + otherMark(hostMark, "a1b2c3d4")
               + bootMark;
    case ERecordOf::OwnPidSpace:
        return QString::fromLatin1(kNoSuchPid) + QStringLiteral("-4242-") + hostMark + bootMark;
    case ERecordOf::NoHost:
        // Leaves the switch for the two-part token below, which carries no marks.
        break;
    }
    return QString::fromLatin1(kNoSuchPid) + QStringLiteral("-4242");
}

QString writeRunRecord(const QString &recordsFolder, ERecordOf of, const QStringList &lines)
{
    const QString token = runTokenOf(of);
    // Stays empty for NoHost, so that record starts straight with the caller's lines.
    QByteArray text;
    if (of == ERecordOf::EarlierBoot)
        text = "host " + CRunHost::hostName().toUtf8() + "\nboot 8c1e6a52-0000-4000-8000-000000000001\n";
    else if (of == ERecordOf::OtherHost)
        text = "host another-machine.example\nboot " + CRunHost::bootId().toUtf8() + '\n';
    else if (of == ERecordOf::OwnPidSpace)
        text = "host " + CRunHost::hostName().toUtf8() + "\nboot " + CRunHost::bootId().toUtf8() + '\n';
    for (const QString &line : lines)
        text += line.toUtf8() + '\n';
    QDir().mkpath(recordsFolder);
    QFile record(recordsFolder + QLatin1Char('/') + token + QStringLiteral(".folders"));
    if (!record.open(QIODevice::WriteOnly | QIODevice::Truncate) || record.write(text) != text.size())
        return QString();
    return token;
}

namespace {
int openRunLock(const QString &recordsFolder, const QString &token)
{
    QDir().mkpath(recordsFolder);
    // O_CLOEXEC keeps the descriptor out of started programs, which could otherwise go on holding
    // the lock after the caller closes it.
    return ::open(QFile::encodeName(recordsFolder + QLatin1Char('/') + token + QStringLiteral(".lock")).constData(),
                  O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}
} // namespace

bool writeRunLock(const QString &recordsFolder, const QString &token)
{
    const int fd = openRunLock(recordsFolder, token);
    return fd >= 0 && ::close(fd) == 0;
}

int holdRunLock(const QString &recordsFolder, const QString &token)
{
    const int fd = openRunLock(recordsFolder, token);
    // LOCK_NB makes a lock already held elsewhere fail at once instead of hanging the test.
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QString partNameOf(const QString &stem, const QString &token)
{
    return QLatin1Char('.') + stem + QLatin1Char('.') + token + QStringLiteral("-1f2e.pkpart");
}

QStringList recordLinesNaming(const QString &recordsFolder, const QString &path)
{
    QStringList found;
    const QDir dir(recordsFolder);
    const QString own = CPartFile::runToken() + QStringLiteral(".folders");
    for (const QString &name : dir.entryList({QStringLiteral("*.folders")}, QDir::Files)) {
        if (name == own)
            continue;
        QFile record(dir.filePath(name));
        if (!record.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : record.readAll().split('\n')) {
            // Matching the line's end accepts both a bare folder line and a "file" note.
            if (line.endsWith(QFile::encodeName(QDir::cleanPath(path))))
                found << name + QStringLiteral(": ") + QString::fromUtf8(line);
        }
    }
    return found;
}

QString runInEndedCopy(const std::function<QString()> &work, qint64 *pid)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return QString();
    const pid_t child = ::fork();
    if (child < 0)
        return QString();
    if (child == 0) {
        const QByteArray said = work().toUtf8();
        const ssize_t written = ::write(channel[1], said.constData(), size_t(said.size()));
        // Status 0 vouches that the whole text went into the pipe; the parent returns an empty
        // string for any other ending.
        _exit(written == ssize_t(said.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray said;
    char buffer[4096];
    // The loop ends when no write end is left open, hence the parent's own close above. Draining
    // before waitpid matters too: a child with more text than the pipe holds would block in write
    // and never exit.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, int(got));
    ::close(channel[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QString();
    if (pid)
        *pid = child;
    return QString::fromUtf8(said);
}
