#ifndef NAMEDAGAINPICTURES_H
#define NAMEDAGAINPICTURES_H

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include "collection/unnamedpictures.h"

// A picture that a save names again (the version it replaces did not name
// it) may still have an entry in another account's note of unnamed pictures
// (CUnnamedPictures), made before, by a clean-up that will not see it named:
// without a word that entry would count its week from then, and a later
// clean-up would take the picture at once once it is unnamed again, while a
// program that opened in between still shows it. So the save freshens the
// picture before its file takes the collection's name: the file's change
// time restarts every such week (a note entry counts only for the file as
// it was noted). A picture this account may not change (another account's
// file) is noted instead in the account's own note ".pknamed-<user id>"
// beside the pictures, in the form of the unnamed note ("named-again 1" and
// a line per picture: the file and when it was named again), which every
// account's clean-up reads: an entry noted unnamed before a picture was
// named again counts for nothing.
//
// Another account's note can only ever keep a picture longer. It counts only
// as a plain file of one link owned by the account its name gives, that no
// one else may write, of the exact form and no longer than a line per file
// the folder holds (and a margin); one dated after now says "named now".
class CNamedAgainPictures
{
public:
    // The running account's note's name.
    static QString fileName();

    // Freshens the pictures ids of imageFolder (those that are plain
    // files); the ones this account may not change are noted in its note,
    // dated now, with the entries of files no longer there dropped.
    static void freshen(const QString &imageFolder, const QList<int> &ids, qint64 now);

    // What the notes of every account in imageFolder say: picture id ->
    // each file named again, with when. Read no further than maxEntries
    // lines each.
    using Named = QHash<int, QVector<CUnnamedPictures::SEntry>>;
    static Named read(const QString &imageFolder, int maxEntries, qint64 now);
    // Whether noted (the entry of picture id in an unnamed note) was named
    // again since it was noted: its very file, at or after noted.since.
    static bool namedSince(const Named &named, int id, const CUnnamedPictures::SEntry &noted);

    // The note's form (the test of its reader writes one).
    static QByteArray format(const CUnnamedPictures::Entries &entries);
    static bool parse(const QByteArray &bytes, CUnnamedPictures::Entries &entries);
};

#endif // NAMEDAGAINPICTURES_H
