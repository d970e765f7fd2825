#ifndef PICTUREFOLDERUSE_H
#define PICTUREFOLDERUSE_H

#include <QByteArray>
#include <QString>
#include <QVector>

// What the programs that use one picture folder ("b/", shared by "b.qvd",
// "b.other.qvd" and their kept versions, on this host or on others that
// share the folder) agree on, through two hidden files in the folder and
// open-file-description locks on them (locks a network file system
// honours, unlike a flock of a folder):
// - ".pknumbers", the note of the numbers the folder has given: the
//   highest picture number ever handed out there ("last-given 0000001a\n"),
//   so that no number is handed out twice: a picture deleted under one
//   program can never come back as another item's picture in a second one.
//   A new picture's number is taken under the numbers' lock (nextNumber);
//   the clean-up after a save puts every number it knows into the note, on
//   the disk, before it deletes a picture (noteGiven). Without the note (a
//   folder of an earlier version, a restored backup) the numbers are
//   counted from the pictures there; so they are while the note names the
//   last number (0x7fffffff) or cannot be written, and the clean-up then
//   deletes nothing (noteGiven is false), so that the pictures, and with
//   them the count, only grow. The note is written over in place only
//   while it is a plain file with one link; one with more links (a hard
//   link to a user's file, a snapshot made with "cp -al") is replaced by a
//   new note, written under a part's name and renamed into place, so that
//   the other name keeps its file as it was.
// - ".pknumbers-lock", which holds nothing and is never written nor
//   replaced: the locks. Its first byte is the numbers' lock; on its second
//   every program with one of the folder's collections open holds a shared
//   lock (an object of this class does), so that another program can tell
//   whether it is alone with the folder before a collection is replaced
//   (othersUse; no deletion depends on it). Earlier versions kept
//   both locks on the note itself: they are taken there too, and a use
//   held there counts.
// A number is taken in a moment: a numbers' lock held longer belongs to a
// program that stands still (stopped, or on a hung network mount), and the
// numbers are taken without it (said once, see takeNotices); the wait for
// it never holds the window's thread (it runs on a worker while the
// window's events go on, input held back).
// Both files are outside content: at most 64 bytes of the note are read
// and only the exact form written is taken, from the running account's own
// note that no other account may write, and only while it is not far above
// the folder's pictures (anything else counts as no note: the pictures
// tell what was given); the locks' file is made 0600, so that no other
// account can hold the numbers' lock; a link or anything but a plain file under either name is never
// opened, written or removed. Picture listings pass hidden names over; a
// copy of the folder may take the files along (a number higher than needed
// does no harm).
// Thread-safe; one open file of each per folder serves the whole process.
class CPictureFolderUse
{
public:
    // Holds the folder's use while the object lives; nothing while the
    // folder does not exist or its files cannot be opened (refresh tries
    // again).
    explicit CPictureFolderUse(const QString &imageFolder);
    ~CPictureFolderUse();
    CPictureFolderUse(const CPictureFolderUse &) = delete;
    CPictureFolderUse &operator=(const CPictureFolderUse &) = delete;

    QString folder() const { return m_key; }
    // Whether the object holds the use of that folder (however written).
    bool isFor(const QString &imageFolder) const;
    // Takes the use again where the folder or its files are new (made since,
    // or removed and made again).
    void refresh();

    enum EOthers {
        kAlone,  // no other program has one of the folder's collections open
        kOthers, // another program has
        kUnknown // cannot be told here (no locks, or the files cannot be read)
    };
    // This process's own use does not count, also where it holds the
    // folder under another name.
    static EOthers othersUse(const QString &imageFolder);

    // The number of a new picture in imageFolder: above every number the
    // folder gave and at least floor, counted as given from now on. Only
    // the running account's own note, which no one else may write, tells
    // what was given, and only while its word is not far above the
    // folder's pictures; otherwise the pictures there tell. Where the
    // numbers above are used up (0x7fffffff was given), a free number
    // below; -1 only when no number is free.
    static int nextNumber(const QString &imageFolder, int floor);
    // The first of count numbers for new pictures in imageFolder, all above
    // every number the folder gave and at least floor, counted as given from
    // now on (with every number below them); -1 when the numbers are used
    // up. givenBefore, when given, gets the highest number the folder had
    // given until then: a number above it, below the first, is free to take
    // too.
    static int reserveNumbers(const QString &imageFolder, int floor, int count,
                              int *givenBefore = nullptr);
    // Every number up to highest counts as given, on the disk before this
    // returns true; false when the note cannot say so (it cannot be
    // written, or names the last number).
    static bool noteGiven(const QString &imageFolder, int highest);

    // The highest number imageFolder ever gave, as far as it tells: its
    // note's word or its highest picture, whichever is higher; 0 for a
    // folder without either (or none at all). Read under the numbers' lock.
    static int highestGiven(const QString &imageFolder);

    // The note's and the locks' file names in the folder.
    static QString fileName();
    static QString lockFileName();
    // The highest number the note's first bytes name; -1 when they are not
    // the form format writes.
    static int parse(const QByteArray &bytes);
    static QByteArray format(int highest);

    // What a program tells its user, each kind once per run.
    enum ENotice {
        kNumbersWithoutLock,  // another program held the numbers' lock past the wait
        kNoteNotPlainFile,    // the note is a link, a pipe, a folder: the clean-up deletes nothing
        kNoteNotWritable,     // the note cannot be written (error): the clean-up deletes nothing
        kNoteAtEnd,           // the note names the last number: the clean-up deletes nothing
        kLockFileNotPlainFile, // the locks' file is a link, a pipe, a folder
        // The note names a number far above the folder's pictures: its word
        // is not taken, the numbers come from the pictures, and the
        // clean-up deletes nothing.
        kNoteNotPlausible,
        // The note is another account's (or others may write it): the same.
        kNoteNotOwn
    };
    struct SNotice
    {
        ENotice kind = kNumbersWithoutLock;
        QString path;  // the file, or the folder
        int error = 0; // the system's error number, where there is one
    };
    // The notices not taken yet; a kind given once is not given again.
    static QVector<SNotice> takeNotices();
    // Whether a notice waits to be taken.
    static bool noticesPending();
    // Test seam: every kind may be given again (a test that stands for a
    // run of its own).
    static void forgetNotices();

private:
    QString m_key;
};

#endif // PICTUREFOLDERUSE_H
