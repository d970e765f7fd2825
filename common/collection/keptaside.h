#ifndef KEPTASIDE_H
#define KEPTASIDE_H

#include <QString>

#include "platform/fileidentity.h"

class CPictureFolderUse;

// A picture folder that a swap (Save as over its collection, a restore, a
// cloud placement) replaced while another program still showed its
// pictures: it stays beside the collection under a hidden name of its own,
// ".<name>~kept-<run>-<id>" (the swap's work name with "~kept-" for
// "~swap-"), which no recovery of a swap takes, instead of being deleted.
// The program whose collection was replaced finds it by the folder's
// identity and the locks' file its use holds open, shows its items'
// pictures from there, and may put its collection back with them. A kept
// folder goes once no program uses it (its use's locks say so, this
// program's own use included): after a later swap beside it, or when the
// program that used it lets go of it. Only folders of this account that
// hold a locks' file of a folder's use (see CPictureFolderUse) are removed.
class CKeptAside
{
public:
    // Where the pictures a swap replaced are kept, from the swap's work
    // pictures' path; empty when that is not a swap's work name.
    static QString pathFor(const QString &workPictures);
    // Whether a file name has the form of a kept folder.
    static bool isKeptName(const QString &name);
    // The kept folder in collectionFolder that is the folder read as
    // folder (its device and inode) and, when use holds a locks' file, whose
    // locks' file that use holds open; empty when there is none.
    static QString find(const QString &collectionFolder, const CFileIdentity &folder,
                        const CPictureFolderUse *use);
    // Removes the kept folders of collectionFolder that no program uses any
    // more; returns how many went.
    static int dropUnused(const QString &collectionFolder);
};

#endif // KEPTASIDE_H
