#ifndef KEPTPICTURES_H
#define KEPTPICTURES_H

#include <QSet>
#include <QString>

// The note a picture folder keeps of the pictures a save's clean-up left in
// it only because another program might still show them (another program
// had the folder open, or only a version another program saved named
// them): the hidden file ".pkkept", one "kept img0000001a.jpg" line per
// picture. Kept in the folder itself, so that a later save made alone, by
// any program from any home folder or machine, takes those that no
// collection names any more once their programs are gone. Written only by
// a clean-up, which holds the folder's save lock, as a new file renamed
// into place. The note is outside content: a bounded part of it is read,
// only lines of the exact form count, a link or anything but a plain file
// under its name is neither read nor written nor removed. A note written
// here names only pictures in the folder, so no more of it is read than a
// line per file the folder's listing holds.
class CKeptPictures
{
public:
    static QString fileName();
    // The picture numbers noted in imageFolder, at most maxEntries of them
    // (the number of files the folder's listing holds): no more of the note
    // is read. None when there is no note.
    static QSet<int> read(const QString &imageFolder, int maxEntries);
    // The note becomes numbers (in place of what read gave, was): written
    // only when they differ, removed when they are none. False when it
    // could not be written.
    static bool write(const QString &imageFolder, const QSet<int> &numbers, const QSet<int> &was);
};

#endif // KEPTPICTURES_H
