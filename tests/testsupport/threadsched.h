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

#endif // THREADSCHED_H
