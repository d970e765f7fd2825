#ifndef INCOMINGPICTURES_H
#define INCOMINGPICTURES_H

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class CProgressSink;

// Brings the pictures a collection names from its picture folder into
// another collection's picture folder without touching anything there: the
// target folder only grows. A picture whose number is above every number
// the target ever gave keeps it; any other takes a new number the target's
// note of numbers hands out (see CPictureFolderUse), unless the target holds
// a file with the same bytes under the same number already that one of the
// target's collection files names, which it then shares (freshened first,
// see CUnnamedPictures); a picture there that no file names may be one
// another program has just stored, or one a clean-up takes, and is never
// shared. A picture's file is made under its number by a call that refuses
// a name already taken (another program took it meanwhile: the next free
// number is used); the number was reserved for it in the target's note, and
// no collection file names it before the copies are whole and on the disk,
// so no program shows it half written. An attached file, whose name is not
// reserved, is written whole without a name and then given its own. A
// picture the source names but does not hold gets a new number too, with no
// file, so that it never shows a picture of the target's. Every source file
// is opened once, without following a link or waiting, checked to be a
// plain file, and copied from that descriptor.
//
// The source folder's other files (attached files, "custom-files/...") come
// along where their names are free in the target; one with the same bytes
// there already counts as brought, one whose name holds another file stays
// out (keptApart) and the target's stays. Into a folder that does not exist
// yet the whole source folder comes, its pictures no item names too, as a
// copy of a collection always took them. Links and anything but plain
// files and folders are left out.
//
// What was brought is named by no collection file until the caller puts the
// file that names it in place. Should that fail, or be cancelled, it stays:
// another placement may share nothing of it, and a clean-up of the target
// takes it after its week; only folders made here that stayed empty go.
class CIncomingPictures
{
public:
    CIncomingPictures(const QString &sourceFolder, const QString &targetFolder);

    // Brings the pictures ids names (and, withAttached, the attached files);
    // progress (may be null) goes from 0 to 100 and a cancel there stops
    // the work. The target folder is made when it is missing. False on a
    // failure or a cancel: what was brought stays (see above).
    bool bring(const QSet<int> &ids, bool withAttached, CProgressSink *progress);
    // Puts what was brought on the disk (one call for many files); false,
    // with error(), when the system could not.
    bool sync();
    // Removes the folders bring() made while they hold no file of their own
    // (none is removed otherwise, nor any file bring() wrote).
    void dropEmptyFolders();

    // The new numbers, old -> new, of the pictures whose number changed.
    const QHash<int, int> &renumbered() const { return m_renumbered; }
    // The attached files (paths relative to the folders) whose names hold
    // other files in the target.
    const QStringList &keptApart() const { return m_keptApart; }
    // How many files were written.
    int written() const { return m_written.size(); }

    bool canceled() const { return m_canceled; }
    // Fault injection for tests: called with the count of pictures brought
    // so far after each one. Null: none.
    static void setBroughtHook(void (*hook)(int brought));
    // Fault injection for tests: called once a source picture is open and
    // checked, before its copy is made under target (each name tried).
    // Null: none.
    static void setCheckedHook(void (*hook)(const QString &source, const QString &target));
    // The system's error number of the step that failed, and the file it
    // failed on; 0 and empty when none failed.
    int error() const { return m_error; }
    QString failedPath() const { return m_failedPath; }

private:
    enum EPlaced { kPlaced, kNameTaken, kFailed };
    // Copies source into a new file named target; kNameTaken when that name
    // is taken. Made under target at once where the name is reserved (a
    // picture's number), else written whole before it takes the name.
    EPlaced copyNew(int source, const QString &sourcePath, const QString &target, bool reservedName);
    // The number a picture of the source gets in the target, its file
    // brought; -1 on a failure.
    int bringPicture(int id, int number, int *next, int blockEnd);
    bool bringAttached(const QString &relative, CProgressSink *progress);
    bool fail(const QString &path, int error);
    bool stepDone(CProgressSink *progress);

    QString m_source;
    QString m_target;
    QHash<int, int> m_renumbered;
    QStringList m_keptApart;
    QStringList m_written;
    QStringList m_madeFolders;
    int m_steps = 0;
    int m_done = 0;
    bool m_canceled = false;
    bool m_newFolder = false;
    int m_error = 0;
    QString m_failedPath;
};

#endif // INCOMINGPICTURES_H
