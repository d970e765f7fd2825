#ifndef RUNHOST_H
#define RUNHOST_H

#include <QString>

// Who runs where: the host and its boot, and whether a process of this host
// still runs. The records a run leaves (lock files, the records of its
// parts) note these, so that a later run judges only the runs of
// its own host and boot: a home folder or collection folder shared by two
// machines (or containers) holds records whose process ids mean nothing here.
class CRunHost
{
public:
    // The machine's host name; "localhost" when the system gives none.
    static QString hostName();
    // The id of the present boot of this machine (Linux:
    // /proc/sys/kernel/random/boot_id); empty where the system gives none.
    static QString bootId();
    // The start of a process in clock ticks since boot, as the system lists
    // it; false where it cannot be read (no such process, or no process list).
    static bool processStart(qint64 pid, quint64 *start);
    // The start of this process, read through the system's own name for
    // it: in a process-id namespace that shows its parent's process list,
    // this process's id there names another process.
    static bool ownStart(quint64 *start);
    // Test seam: the start ownStart gives from now on (two programs that
    // started in the same clock tick); 0 for the system's.
    static void setOwnStartSeam(quint64 start);
    // Whether the process pid of this host and boot still runs and is the
    // one that started at start (a reused id is another process). Without a
    // process list to ask, a live id counts as the process. A process of
    // another process-id namespace (a sandbox, a container) is not in the
    // list: "no" proves nothing about a run (see CRunRecord).
    static bool processAlive(qint64 pid, quint64 start);
    // Whether a run noted with host and boot is of this machine's present
    // boot. An empty boot counts as this boot when the host is the same (a
    // system that gives no boot id, or a record of an earlier version).
    static bool isThisBoot(const QString &host, const QString &boot);
    // Whether host names this machine.
    static bool isThisHost(const QString &host);
};

#endif // RUNHOST_H
