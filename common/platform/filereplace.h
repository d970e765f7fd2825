#ifndef FILEREPLACE_H
#define FILEREPLACE_H

#include <QString>

class QFile;

// Putting a finished file in place of a document so that a stop at any moment
// leaves the old or the new document under its name.

// Keeps the present target as keep (a hard link, or a copy where links are
// not possible, made under a part's name of this run, see CPartFile, and
// renamed over keep, so that another save doing the same at once never takes
// this one's file; whatever had keep's name goes, a link itself and never its
// target), then renames newFile over target in one step and syncs the
// folder. Without a present target (or with an empty keep) only the rename
// and the sync are done. False when a step failed, errno telling why: target
// is then unchanged, except when the folder sync failed after the rename
// (newFile is gone: the new file is in place but may not survive a power
// cut).
// Where keep's name holds what cannot be replaced by a kept version (a
// folder, a pipe, a device, or a file the folder does not let this account
// replace), the previous version is not kept and the new file still goes
// in place: with notKept given, keep's path is put there and the replace
// goes on; without it, the replace fails as before.
bool duKeepAndReplace(const QString &newFile, const QString &target, const QString &keep,
                      QString *notKept = nullptr);

// Opens a new file of its own beside target for writing, named and recorded
// as a part of this run (CPartFile::nameBeside), so that the next start
// removes it should this run stop before it is renamed into place: never a
// file another writer has open, never through a link. False when none could
// be made, errno telling why.
bool duOpenTemporaryBeside(QFile &file, const QString &target);

// Whether a file name has the form of the files duOpenTemporaryBeside and
// duKeepAndReplace make while they run (a part's name, or the names earlier
// versions gave them: "x.qvd.Ab12Cd.tmp", "x.qvd.000.Ab12Cd.part"): never a
// document of its own, even when a stopped program left it.
bool duIsWorkFileName(const QString &fileName);

// Something (even a dangling link) has this name.
bool duExistsOrLink(const QString &path);

// Makes the entries of a folder (renames, new names) durable.
bool duSyncFolder(const QString &folder);
// Flushes a written file to the disk; true when the system says it is there.
// Both set errno when false.
bool duSyncFile(const QString &path);
// Flushes an open file's buffers and syncs what was written to the disk;
// false (errno telling why) when either step fails.
bool duFlushToDisk(QFile &file);

// Fault injection for tests: called with the number of each step of
// duKeepAndReplace as it is reached (0 before anything, 1 after the previous
// version is kept, 2 after the rename, 3 after the folder sync; 4 within the
// keep step, once the previous version has its work name and before that
// becomes keep). Null: none.
void duSetReplaceHook(void (*hook)(int step));
// Test seam: called with every path duSyncFile and duSyncFolder are about to
// sync, in order; a false answer makes that sync fail as a disk error would
// (errno EIO). Null: none.
void duSetSyncHook(bool (*hook)(const QString &path, bool folder));

#endif // FILEREPLACE_H
