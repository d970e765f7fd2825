#ifndef RUNRECORDFILES_H
#define RUNRECORDFILES_H

#include <QString>
#include <QStringList>

#include <functional>

// Records of other runs in a records folder, written as those runs would
// have written them, for the tests of what a start or a save does with them.
enum class ERecordOf {
    EarlierBoot, // this host, an earlier boot: its process id and start are this process's
    OtherHost,   // another machine sharing the folder; its process id runs nowhere here
    NoHost,      // an earlier version's, which noted no host; its process id runs nowhere here
    OwnPidSpace  // this host and boot, in a process-id namespace of its own: its id names
                 // no process here
};

// The token of such a run.
QString runTokenOf(ERecordOf of);
// Writes the record with lines after its header (folders, "file <path>"
// notes) and returns its run's token.
QString writeRunRecord(const QString &recordsFolder, ERecordOf of, const QStringList &lines);
// The lock of the run token in the records folder, as that run makes it.
// writeRunLock leaves it free (the run ended); holdRunLock holds it, as the
// live run does, until the returned descriptor is closed (-1: not made).
bool writeRunLock(const QString &recordsFolder, const QString &token);
int holdRunLock(const QString &recordsFolder, const QString &token);
// The name a part of that run beside a file named stem has.
QString partNameOf(const QString &stem, const QString &token);
// The lines of the other runs' records in the folder that name path (notes
// of it).
QStringList recordLinesNaming(const QString &recordsFolder, const QString &path);

// A forked copy of this process (a run of its own) runs work and ends at
// once, as a killed program would: no destructor runs. Returns what work
// returned (empty when the copy failed); pid gets the copy's process id.
QString runInEndedCopy(const std::function<QString()> &work, qint64 *pid = nullptr);

#endif // RUNRECORDFILES_H
