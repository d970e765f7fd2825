#include "threadsched.h"

#include <QDir>
#include <QFile>

#include <sys/syscall.h>
#include <unistd.h>

SThreadSched pkSchedOfThisThread()
{
    return pkSchedOf(int(syscall(SYS_gettid)));
}

SThreadSched pkSchedOf(int tid)
{
    SThreadSched sched;
    sched.tid = tid;
    const QString task = QStringLiteral("/proc/self/task/%1/").arg(tid);
    QFile comm(task + QStringLiteral("comm"));
    if (comm.open(QIODevice::ReadOnly))
        sched.name = QString::fromUtf8(comm.readAll()).trimmed();
    QFile stat(task + QStringLiteral("stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return sched;
    // The name in parentheses may hold blanks: the fields are counted from
    // the last ')', which ends field 2.
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    if (end < 0)
        return sched;
    const QList<QByteArray> fields = line.mid(end + 2).trimmed().split(' ');
    // Field 3 is fields[0]: nice is field 19, policy field 41.
    if (fields.size() < 39)
        return sched;
    sched.nice = fields.at(19 - 3).toInt();
    sched.policy = fields.at(41 - 3).toInt();
    return sched;
}

QVector<SThreadSched> pkSchedOfAllThreads()
{
    QVector<SThreadSched> all;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        const SThreadSched sched = pkSchedOf(task.toInt());
        if (sched.policy >= 0) // a thread that ended meanwhile is left out
            all << sched;
    }
    return all;
}
