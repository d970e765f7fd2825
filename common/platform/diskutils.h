#ifndef DISKUTILS_H
#define DISKUTILS_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// Small folder helpers. None of them reports an error: failures are skipped
// and the work goes on with the next entry. Symbolic links found inside a
// folder are never followed.

// The path as the caller may use it: an existing path unchanged, otherwise the
// path without a trailing "untitled/" or "untitled" (what folder dialogs add).
QString duCheckDir(QString path);

// The program's temporary folder, without a trailing "/". Decided on the first
// call and fixed for the run.
QString getTmpPath();

// The folder the program may use as its private temporary folder below
// parent: parent + "/pktemp-files", or parent + "/pktemp-files-<uid>" when
// that one is a link, not a folder or belongs to someone else. Creates the
// chosen folder with mode 0700. Empty when neither can be used safely.
// getTmpPath() uses it with the system's temporary folder.
QString duSafeTmpFolder(const QString &parent);

// Deletes the files (and links) directly inside a folder; sub-folders and
// hidden files stay.
void clearFolder(QString folder);
void clearTmpFolder(QString folder);

// Empties the program's temporary folder, or creates it.
void clearTmpFolder();

// Copies a folder tree without overwriting existing files; the destination is
// made with its missing parents.
void copyFolder(QString source, QString destination);

// What duListFolder lists.
enum class EFolderEntries {
    // Plain files: no folders, links, devices, pipes or sockets (what QDir
    // lists with Files | NoSymLinks).
    PlainFiles,
    // Plain files and folders, a link counted as what it points at (what
    // QDir lists with Files | Dirs); a dangling link is left out.
    FilesAndFolders
};

// The names of the entries of the given kinds directly inside a folder,
// unsorted; hidden names (and "." and "..") are left out. With nameLength
// zero or more, only names of that many characters: the others are passed
// over before they are decoded or looked at further. With times, each
// entry's modification time in seconds since 1970 UTC goes there in the
// same order. Reads the folder once, asking about an entry by name only
// when its type or time is wanted and the listing does not tell it: folders
// of pictures and of thumbnails hold 100,000 files. Empty for a missing
// folder or a file.
QStringList duListFolder(const QString &folder, EFolderEntries kinds, int nameLength = -1,
                         QVector<qint64> *times = nullptr);

// The plain files of a folder (duListFolder with PlainFiles).
QStringList duPlainFiles(const QString &folder, QVector<qint64> *times = nullptr);

// The path with every link of its existing part resolved; the part that does
// not exist yet is appended as written. Empty for an empty path.
QString duRealPath(const QString &path);

// Copies one file's bytes (and its permissions) into a new file, which must
// not exist yet, checking every write. QFile::copy syncs every file it copies
// to disk, which makes copying thousands of pictures many times slower; a
// caller that copies many files syncs once at the end (duSyncFileSystem).
// False when anything failed; a partly written copy is removed. With error,
// a failure to make or write the copy leaves the system's error number there.
bool duCopyFileContents(const QString &from, const QString &to, int *error = nullptr);
// The same into a file the caller made and holds open (empty, for writing),
// such as a part (CPartFile) kept open; the caller closes and removes it.
bool duCopyFileInto(const QString &from, int fd);

// Puts everything written to the file system that holds folder on disk, in
// one call after many writes. False when it could not.
bool duSyncFileSystem(const QString &folder);
// Asks the system to start writing what was written to the open file fd to
// the disk now, without waiting for it: a writer of many files that syncs
// once at its end (duSyncFileSystem) then waits there for little more than
// its last files. Only a hint: nothing is promised until that sync.
void duStartWriteBack(int fd);

// Makes folder (with its parents) private to the user (mode 0700); false
// when it is not a folder afterwards or is a link.
bool duMakePrivateFolder(const QString &folder);

// Writes all of bytes to an open file descriptor, going on after a write
// that was cut short or interrupted; false when the system refused.
bool duWriteAll(int fd, const QByteArray &bytes);
// Reads an open file descriptor until its end or maxBytes, going on after a
// read that was cut short or interrupted; what was read before a failure.
// From offset when it is given (the descriptor's own position then stays).
QByteArray duReadUpTo(int fd, int maxBytes, qint64 offset = -1);

// Opens a plain file for reading and writing (made when missing with
// create, mode createMode less the umask), or only for reading where writing
// is not allowed; never through a link, never anything but a plain file (a
// pipe or device is not waited on). -1 when it cannot; writable, when not
// null, tells which way it was opened.
int duOpenPlainFile(const QString &path, bool create, bool *writable = nullptr, int createMode = 0666);
// Opens a lock file as duOpenPlainFile does, made with mode 0600 so that
// only its owner can open it (another account cannot take the lock and
// hold a command with it); one of the running account's own that others
// may open (an earlier version made it 0644) is made 0600 too.
int duOpenLockFile(const QString &path, bool create, bool *writable = nullptr);

// File locks, each through the test seam below; -1 with errno set on failure,
// as the system's own calls. duFlock is flock(2); duLockByte an
// open-file-description lock on one byte (fcntl F_OFD_SETLK with F_RDLCK,
// F_WRLCK or F_UNLCK, or F_OFD_GETLK, which puts the lock found in *type:
// F_UNLCK when no other open file holds one in the way).
int duFlock(int fd, int operation);
int duLockByte(int fd, int command, short *type, qint64 offset);
// Whether a lock's error number says that the file system keeps no such
// locks (ENOSYS, ENOLCK, EOPNOTSUPP), not that another program holds one.
bool duLockUnsupported(int error);
// Test seam: hook(fd, exclusive) gives the error number a lock of fd fails
// with (a file system without locks; one that refuses an exclusive lock of a
// file opened only for reading, as NFS does), or 0 for the system's own
// answer. Null: none.
void duSetLockHook(int (*hook)(int fd, bool exclusive));

#endif // DISKUTILS_H
