#ifndef COLLECTIONPAIR_H
#define COLLECTIONPAIR_H

#include <QList>
#include <QPair>
#include <QString>

class CAppSettings;

// A collection file with its picture folder beside it ("X.qvd" and "X"), as
// the backup commands copy them: a new backup is built under a temporary
// name, checked, and then renamed in among the older ones by renames that
// are undone when a later one fails, so a failure never costs a backup.
//
// An instance is the journal of those renames; the rest are helpers.
class CCollectionPair
{
public:
    // Renames from to to (nothing to do when from does not exist); false
    // when to exists or the rename fails.
    bool rename(const QString &from, const QString &to);
    // Undoes the renames made so far, the last one first.
    void undo();

    // The absolute path with the links of its existing part resolved; the
    // part that does not exist yet is appended as written.
    static QString realPath(const QString &path);
    static bool sameOrInside(const QString &path, const QString &folder,
                             bool caseSensitive = true);
    // Something (even a dangling link) has this name.
    static bool existsOrLink(const QString &path);
    // Removes the picture folder (through the folder guard), then the file.
    static bool remove(const QString &file, const QString &pictures);
    // Copies a collection file and its picture folder to a new pair (neither
    // may exist) and checks the copy: the file must be complete and read as
    // the same collection. The file goes first: the folder guard accepts a
    // picture folder beside a collection file. A collection without a
    // picture folder gets an empty one. With settings the folder copy shows
    // its progress window. With error, a failed write leaves the system's
    // error number there.
    static bool copy(const QString &sourceFile, const QString &sourcePictures, const QString &file,
                     const QString &pictures, CAppSettings *settings, int *error = nullptr);

private:
    QList<QPair<QString, QString>> m_done;
};

#endif // COLLECTIONPAIR_H
