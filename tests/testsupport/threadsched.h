#ifndef THREADSCHED_H
#define THREADSCHED_H

#include <QString>
#include <QVector>

// How the system schedules the threads of this process, as /proc tells it
// (not as the program asked for it).
struct SThreadSched
{
    int tid = 0;
    QString name;   // the thread's name (at most 15 characters)
    int policy = -1; // SCHED_OTHER, SCHED_IDLE, ...; -1 when unreadable
    int nice = 0;
};

// The calling thread's.
SThreadSched pkSchedOfThisThread();
// One thread's of this process.
SThreadSched pkSchedOf(int tid);
// Every thread's of this process.
QVector<SThreadSched> pkSchedOfAllThreads();
// Waits until every thread of the toolkit's pool runs (the event ceiling):
// a thread just started bears the name of the thread that started it until
// it names itself. False when they did not all run at once.
bool pkSettleToolkitThreads();

// Test programs run the thumbnail maker's threads at the system's priority
// (pkPrepareTestEnvironment); a test of the priorities themselves runs again
// in a fresh process of its test program, at the program's own.
// Whether this process runs at the program's priorities.
bool pkAtProgramPriorities();
// Runs the running test function (its current data row) in a fresh process
// of this test program at the program's priorities and waits for its end
// (the work ceiling); true when it ran and passed. output: what it said.
bool pkRunAtProgramPriorities(QString *output);

#endif // THREADSCHED_H
