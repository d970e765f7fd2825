#ifndef COLLECTIONBACKUP_H
#define COLLECTIONBACKUP_H

#include <QString>

#include <functional>
#include <memory>

class CAppSettings;
class CCollectionLock;
class CCollectionPlacement;
class QWidget;
class CDataFile;

// Backups of a collection on disk and restoring them; no window state. The
// backup manager and the open chooser call these here; the main-window
// controller derives from it, so its commands reach them as its own members.
//
// Automatic: due once a day (checkForBackup), newest in "<base>.qvd0",
// rotated up to the number kept (doBackup). Manual: "<base>_<hex time>.qvd0"
// in a chosen folder. Each copies the collection file and its picture
// folder. A new backup is built under a temporary name and checked before
// any older one is touched; failures are shown ("Error") and reported as
// false.
class CCollectionBackup
{
public:
    static bool checkForBackup(CDataFile *data);
    static bool doBackup(CDataFile *data);
    // made (when given) receives the backup's folder.
    static bool manualBackup(CDataFile *data, const QString &targetFolder, QString *made = nullptr);
    static bool manualBackup(CDataFile *data, const QString &collectionFile,
                             const QString &targetFolder, QString *made = nullptr);
    // The backup folder of the settings, made when missing, where the
    // chooser of a manual backup starts; empty when none is set or it cannot
    // be made.
    static QString readyBackupFolder(const CAppSettings *settings);
    // Tells where a manual backup was made, and whether unsaved changes were
    // left out of it.
    static void showBackupMade(const QString &backup, bool unsaved, CAppSettings *settings, QWidget *parent);
    // After a placement put a collection in place: tells, after done (the
    // sentence of what was done), that its folder could not be synced to the
    // disk where so, and which attached files it left out (files of the same
    // names in the target's picture folder stay as they are).
    // Attached files that stayed are named with whose they are, and a
    // previous version that could not be kept is said with its path.
    static void tellPlaced(const CCollectionPlacement &placement, const QString &done, CAppSettings *settings,
                           QWidget *parent);
    // Another program held the save lock lockPath for some seconds: asks
    // whether to go on without it; true goes on. May be called from a
    // worker (the question runs on the window's thread).
    static bool askGoOnWithoutSaveLock(const QString &lockPath, CAppSettings *settings, QWidget *parent);
    // Restores the backup whose collection file is backupFile over the known
    // collection with its identity (the open one when several have it), or
    // into a new collection folder in a chosen folder: its pictures are
    // added beside the collection's own, then its file, written whole and
    // checked beside the target, replaces the collection file. 0 restored, 1 several
    // collections have the identity and none is open, -1 nothing restored
    // (errors are shown). A known collection is replaced only once
    // mayReplace said so.
    static int restoreBackup(CDataFile *data, const QString &backupFile);

    // Before a command replaces a known collection on disk (a restore, a
    // cloud download put in its place): true when it may go on. Another
    // program with the collection open (holding its lock, or using its
    // picture folder after opening it anyway) would go on with files that
    // are no longer there, so the host asks about replacing it then; a free
    // lock is taken into lock, for the caller to hold until the collection
    // is in place. Without a host a collection another program has open (or
    // may have: the use of its picture folder cannot be told) is not
    // replaced.
    using ReplaceQuestion =
        std::function<bool(const QString &collectionFile, std::unique_ptr<CCollectionLock> &lock)>;
    static bool mayReplace(const QString &collectionFile, std::unique_ptr<CCollectionLock> &lock);
    // The main window sets itself as the host while it exists (a null
    // question clears the host's own).
    static void setReplaceQuestion(const void *host, const ReplaceQuestion &question);
};

#endif // COLLECTIONBACKUP_H
