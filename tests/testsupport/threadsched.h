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
// The rows of such a test: "in the program" (checked in a process of its
// own at its priorities) and "in a test program" (whose tests wait for the
// work), in the bool column asTheProgram.
void pkAddPriorityRows();
// In such a test: the program's row runs again in a fresh process and ends
// the function here; the test program's row is skipped in that process.
#define PK_AT_PRIORITIES_OF(asTheProgram)                                                                              \
    do {                                                                                                               \
        if ((asTheProgram) && !pkAtProgramPriorities()) {                                                              \
            QString said;                                                                                              \
            QVERIFY2(pkRunAtProgramPriorities(&said), qPrintable(said));                                               \
            return;                                                                                                    \
        }                                                                                                              \
        if (!(asTheProgram) && pkAtProgramPriorities())                                                                \
            QSKIP("This process runs at the program's priorities");                                                    \
    } while (false)

#endif // THREADSCHED_H
