#ifndef STOPPEDPROGRAM_H
#define STOPPEDPROGRAM_H

#include <QByteArray>
#include <QProcess>
#include <QString>

// A second program stopped dead in the middle of its work: this test
// executable started again with one of its test functions (the child's
// part), which does the work up to a chosen step, says so and waits there;
// the test then kills it with SIGKILL, as a crash or a power cut stops a
// program, whatever the speed of the machine. What the child is to do comes
// through its environment.
class CStoppedProgram
{
public:
    CStoppedProgram() = default;
    // One still running is killed.
    ~CStoppedProgram();
    CStoppedProgram(const CStoppedProgram &) = delete;
    CStoppedProgram &operator=(const CStoppedProgram &) = delete;

    // Starts testFunction with environment; true once the child has said
    // mark and still runs (otherwise what it said last is printed).
    bool start(const QString &testFunction, const QProcessEnvironment &environment, const QByteArray &mark);
    // Stops the child dead; true when it ended by the signal.
    bool kill();
    qint64 pid() const { return m_process.processId(); }

    // In the child, at the step: says mark and waits to be killed.
    [[noreturn]] static void stallHere(const QByteArray &mark);

private:
    QProcess m_process;
};

#endif // STOPPEDPROGRAM_H
