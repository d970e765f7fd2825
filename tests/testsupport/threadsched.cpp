#include "threadsched.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThreadPool>
#include <QtTest>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "testenv.h"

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

bool pkSettleToolkitThreads()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    struct SMeeting
    {
        std::mutex mutex;
        std::condition_variable changed;
        int running = 0;
    };
    // Each piece holds its thread until all run at once: each has a thread
    // of its own, and every thread of the pool ran one.
    auto meeting = std::make_shared<SMeeting>();
    const int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i) {
        pool->start([meeting, threads] {
            std::unique_lock<std::mutex> lock(meeting->mutex);
            ++meeting->running;
            meeting->changed.notify_all();
            meeting->changed.wait_for(lock, std::chrono::milliseconds(kPkEventCeilingMs),
                                      [&] { return meeting->running >= threads; });
        });
    }
    std::unique_lock<std::mutex> lock(meeting->mutex);
    return meeting->changed.wait_for(lock, std::chrono::milliseconds(kPkEventCeilingMs),
                                     [&] { return meeting->running >= threads; });
}

bool pkAtProgramPriorities()
{
    return qEnvironmentVariableIsSet(kPkProgramPriorities);
}

bool pkRunAtProgramPriorities(QString *output)
{
    QString function = QString::fromLatin1(QTest::currentTestFunction());
    const char *row = QTest::currentDataTag();
    if (row && *row)
        function += QLatin1Char(':') + QString::fromLocal8Bit(row);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kPkProgramPriorities), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList{function});
    const bool ended = child.waitForStarted(pkWorkCeilingMs()) && child.waitForFinished(pkWorkCeilingMs());
    if (!ended)
        child.kill();
    child.waitForFinished(kPkEventCeilingMs);
    const QString said = QString::fromLocal8Bit(child.readAll());
    if (output)
        *output = function + QStringLiteral(" at the program's priorities: ") + said;
    // A name the program does not know ends it with a failure too; the
    // function's own pass line shows that it ran (and was not skipped).
    const QRegularExpression passed(QStringLiteral("PASS   : \\S+::%1\\(")
                                        .arg(QRegularExpression::escape(QLatin1String(QTest::currentTestFunction()))));
    return ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
           && said.contains(passed);
}

void pkAddPriorityRows()
{
    QTest::addColumn<bool>("asTheProgram");
    QTest::newRow("in the program") << true;
    QTest::newRow("in a test program") << false;
}
