/*
 * Runs the test executable again as a child for one test function, collects its standard output
 * until the mark shows up, and later ends it by signal. The order is start() in the parent,
 * stallHere() in the child at the chosen step, then kill() in the parent.
 */
#include "stoppedprogram.h"

#include <QCoreApplication>
#include <QThread>

#include <signal.h>

#include <cstdio>

#include "testenv.h"

CStoppedProgram::~CStoppedProgram()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kPkEventCeilingMs);
    }
}

bool CStoppedProgram::start(const QString &testFunction, const QProcessEnvironment &environment,
                            const QByteArray &mark)
{
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QCoreApplication::applicationFilePath(), {testFunction});
    if (!m_process.waitForStarted(kPkEventCeilingMs))
        return false;
    // The mark may arrive split over two reads, so the search goes over everything said so far.
    QByteArray said;
    while (!said.contains(mark) && m_process.state() == QProcess::Running) {
        // The child runs a test function up to the mark: long work.
        m_process.waitForReadyRead(pkWorkCeilingMs());
        said += m_process.readAllStandardOutput();
    }
    if (m_process.state() != QProcess::Running)
        qWarning("%s", said.right(2000).constData());
    return m_process.state() == QProcess::Running;
}

bool CStoppedProgram::kill()
{
    if (m_process.state() != QProcess::Running || ::kill(pid_t(m_process.processId()), SIGKILL) != 0)
        return false;
    return m_process.waitForFinished(kPkEventCeilingMs) && m_process.exitStatus() == QProcess::CrashExit;
}

void CStoppedProgram::stallHere(const QByteArray &mark)
{
    std::printf("%s\n", mark.constData());
    // Output into a pipe is buffered in blocks: without the flush the mark would stay in the child
    // and start() would go on waiting.
    std::fflush(stdout);
    for (;;)
        QThread::sleep(60);
}
