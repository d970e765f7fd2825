#ifndef UNNAMEDPICTURES_H
#define UNNAMEDPICTURES_H

#include <QHash>
#include <QString>

// The running account's note of when each picture of a picture folder was
// first found named by no collection file: the hidden file
// ".pkunnamed-<user id>" in the folder, one per account. A clean-up that is
// not made alone lets a picture go only once it has gone unnamed for
// kWaitMs by this note (another program may still show it until then).
//
// The folder may be written by other accounts, so the note is outside
// input, and it can only ever delay a deletion: it counts only while it is
// a plain file the running account owns, with one link, that no one else
// may write, holding exactly the form written ("unnamed-since 1" and one
// "img0000001a.jpg <16 hexadecimal digits of UTC milliseconds>" line per
// picture), no longer than a line per file the folder's listing holds (and
// a margin for pictures noted since). A note that is missing, damaged,
// foreign or dated after now counts as none: every picture counts as first
// found unnamed now. It is written only by a clean-up (which holds the save
// lock of the collections' folder), as a new file renamed into place (never
// through another name of it), and only when it changed.
class CUnnamedPictures
{
public:
    // How long a picture stays unnamed before a clean-up not made alone
    // lets it go: a week.
    static const qint64 kWaitMs = 7LL * 24 * 60 * 60 * 1000;
    // Pictures another clean-up (of this account, from another home or
    // machine) may have noted after the listing the read is bounded by.
    static const int kNotedSinceListing = 4096;

    // The note's name in a folder, for the running account.
    static QString fileName();

    struct SNote
    {
        // Something has the note's name (whatever it holds).
        bool present = false;
        // It is this account's note of the exact form, dated no later than
        // now: since holds what it says.
        bool trusted = false;
        QHash<int, qint64> since; // picture id -> first found unnamed (UTC ms)
    };
    // The note of imageFolder, read no further than maxEntries lines; now
    // is the clock's time (UTC ms).
    static SNote read(const QString &imageFolder, int maxEntries, qint64 now);
    // The note becomes since (was: what read gave): written only when it
    // differs from a trusted note, removed when since is empty and the
    // account's own file has the name. False when it could not be written
    // (another account's file has the name in a folder that keeps it, the
    // folder refuses new files): the pictures then wait longer, never less.
    static bool write(const QString &imageFolder, const QHash<int, qint64> &since, const SNote &was);

    // The form written, and the note it gives back (false for anything
    // else).
    static QByteArray format(const QHash<int, qint64> &since);
    static bool parse(const QByteArray &bytes, QHash<int, qint64> &since);
};

#endif // UNNAMEDPICTURES_H
