#ifndef RUNRECORD_H
#define RUNRECORD_H

#include <QList>
#include <QString>
#include <QStringList>

// The record a run keeps of what it may leave on the disk, in a private
// folder of the user's: the host and boot it runs on and the folders it
// writes parts in (see CPartFile), which a later run takes away when this
// one stops first.
//
// Beside it the run keeps its lock, "<token>.lock": an empty file it holds
// an operating-system lock (flock) on from before its first name with the
// token until it ends. Only that lock proves a run gone: free, no process
// holds it, whatever namespace it ran in (a sandboxed or container start
// of this host sharing the folder has process ids that mean nothing here).
// A run whose lock is held, not there (an earlier version's, one whose
// records are kept elsewhere) or cannot be judged is never taken as gone;
// only a run of an earlier boot of this host is gone without a lock.
//
// The record, "<token>.folders", is made when the folder is set, with room
// taken for the notes that follow, so that a note is a small append that a
// disk filled meanwhile still takes. Its lines:
//   host <host name>
//   boot <boot id>
//   /a/folder              a folder parts are made in
// (Lines of other forms, such as the "file" notes of earlier versions, are
// passed over.) Records without a host line (earlier versions wrote none)
// may be of any host that shares the folder: they are never acted on.
//
// A run's token is "<pid>-<start>-<mark>", where start is the process's
// start time and mark 24 hex digits: 8 of the host name's hash, 8 of the
// boot's and 8 random ones (two runs started together, each in a
// process-id namespace of its own, both have process id 1 and may have
// the same start). A part's name carries the token, so the name alone
// tells whether it is of a run of this host and boot. Tokens of earlier
// versions, with a mark of the first 16 digits only, are judged the same
// way; a token without a mark names no run known to be of this host.
class CRunRecord
{
public:
    // This run's token, its lock made first. A forked copy of the process is
    // a run of its own.
    static QString token();
    // Where the records are kept; this run's record is made there at once.
    // Until set: "parts" in the program's temporary folder.
    static void setFolder(const QString &folder);
    static QString folder();
    // Notes a folder parts are about to be made in (once per folder).
    static bool noteFolder(const QString &folder);
    // When folder is noted already: this run's token (as token() gives it)
    // in token, and true; else false, nothing done. One step for a writer
    // of many parts in one folder.
    static bool tokenIfNoted(const QString &folder, QString *token);

    // Whether the run that wrote token is known to be gone: a run of this
    // host whose lock is free, or a run of an earlier boot of it. False for
    // a run still alive, one that cannot be judged, another host's and a
    // token without a mark.
    static bool isRunGone(const QString &token);
    // Whether token has the form of this version's (with a mark).
    static bool isMarkedToken(const QString &token);

    // A run whose record is known to be of a gone run of this host.
    struct SGoneRun
    {
        QString token;
        QString recordPath;
        QStringList folders;
    };
    // The gone runs' records (at most a bounded number of them).
    static QList<SGoneRun> goneRuns();
    // The record of a gone run after its parts went: it goes.
    static void forgetFolders(const SGoneRun &run);

    // Removes the locks of this host's gone runs that have no record of
    // their folders left in the records folder (after a start removed their
    // parts, also those found by name alone); a record of another kind,
    // which an earlier version left and none reads, keeps no lock. Returns
    // how many went.
    static int removeGoneLocks();
};

#endif // RUNRECORD_H
