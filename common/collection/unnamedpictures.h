#ifndef UNNAMEDPICTURES_H
#define UNNAMEDPICTURES_H

#include <QHash>
#include <QString>

// The running account's note of when each picture of a picture folder was
// first found named by no collection file: the hidden file
// ".pkunnamed-<user id>" in the folder, one per account. A clean-up lets a
// picture go only once its entry has been kept for kWaitMs and its file's
// change time is as old (another program may still show it until then).
// An entry counts for one file only: the picture's number with the device,
// inode and change time its file had when it was noted. A file put under
// that number later, or one touched since (a placement that shares a
// picture freshens it), starts its week again.
//
// The folder may be written by other accounts, so the note is outside
// input, and it can only ever delay a deletion: it counts only while it is
// a plain file the running account owns, with one link, that no one else
// may write, holding exactly the form written ("unnamed-since 2" and one
// "img0000001a.jpg <device> <inode> <change time, ns> <first found, UTC ms>"
// line per picture, each value in 16 hexadecimal digits), no longer than a
// line per file the folder's listing holds (and a margin for pictures noted
// since). A note that is missing, damaged, foreign, of an earlier form or
// dated after now counts as none: every picture counts as first found
// unnamed now. It is written only by a clean-up (which holds the save lock
// of the collections' folder), as a new file renamed into place (never
// through another name of it), and only when it changed.
class CUnnamedPictures
{
public:
    // How long a picture stays unnamed before a clean-up lets it go: a week.
    static const qint64 kWaitMs = 7LL * 24 * 60 * 60 * 1000;
    // Pictures another clean-up (of this account, from another home or
    // machine) may have noted after the listing the read is bounded by.
    static const int kNotedSinceListing = 4096;

    // The note's name in a folder, for the running account.
    static QString fileName();

    // One picture's entry: the file it is for, and since when it is unnamed.
    struct SEntry
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 changedNs = 0; // the file's change time, ns since 1970 UTC
        qint64 since = 0;     // first found unnamed, UTC ms
        bool sameFile(const SEntry &other) const
        {
            return device == other.device && inode == other.inode && changedNs == other.changedNs;
        }
        bool operator==(const SEntry &other) const { return sameFile(other) && since == other.since; }
        bool operator!=(const SEntry &other) const { return !(*this == other); }
    };
    using Entries = QHash<int, SEntry>; // picture id -> entry

    struct SNote
    {
        // Something has the note's name (whatever it holds).
        bool present = false;
        // It is this account's note of the exact form, dated no later than
        // now: entries holds what it says.
        bool trusted = false;
        Entries entries;
    };
    // The note of imageFolder, read no further than maxEntries lines; now
    // is the clock's time (UTC ms).
    static SNote read(const QString &imageFolder, int maxEntries, qint64 now);
    // The note becomes entries (was: what read gave): written only when it
    // differs from a trusted note, removed when entries is empty and the
    // account's own file has the name. False when it could not be written
    // (another account's file has the name in a folder that keeps it, the
    // folder refuses new files): the pictures then wait longer, never less.
    static bool write(const QString &imageFolder, const Entries &entries, const SNote &was);

    // The file now under the picture name (a plain file, not followed
    // through a link) as an entry first found unnamed at since; false when
    // no plain file has the name.
    static bool entryOf(const QString &imageFolder, const QString &name, qint64 since, SEntry &entry);
    // Whether a picture with this entry may go at now: its entry kept and
    // its file unchanged for kWaitMs.
    static bool weekOver(const SEntry &entry, qint64 now);

    // The form written, and the note it gives back (false for anything
    // else).
    static QByteArray format(const Entries &entries);
    static bool parse(const QByteArray &bytes, Entries &entries);
};

#endif // UNNAMEDPICTURES_H
