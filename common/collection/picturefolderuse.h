#ifndef PICTUREFOLDERUSE_H
#define PICTUREFOLDERUSE_H

#include <QByteArray>
#include <QString>

// What the programs that use one picture folder ("b/", shared by "b.qvd",
// "b.other.qvd" and their kept versions, on this host or on others that
// share the folder) agree on, through the folder's hidden file ".pknumbers"
// and open-file-description locks on it (locks a network file system
// honours, unlike a flock of a folder):
// - The numbers the folder has given. The file holds the highest picture
//   number ever handed out there ("last-given 0000001a\n", written over in
//   place), so that no number is handed out twice: a picture deleted under
//   one program can never come back as another item's picture in a second
//   one. A new picture's number is taken under the lock of the file's first
//   byte (nextNumber); the clean-up after a save puts every number it knows
//   into the file, on the disk, before it deletes a picture (noteGiven).
//   Without the file (a folder of an earlier version, a restored backup)
//   the numbers are counted from the pictures there.
// - Who uses the folder. While a program has one of the folder's
//   collections open it holds a shared lock on the file's second byte (an
//   object of this class does), so that another program can tell whether it
//   is alone with the folder (othersUse).
// The file is outside content: at most 64 bytes of it are read and only the
// exact form written is taken (anything else counts as no file); a link or
// anything but a plain file under its name is never opened, and it is never
// removed. Picture listings pass hidden names over; a copy of the folder
// may take it along (a number higher than needed does no harm).
// Thread-safe; one open file per folder serves the whole process.
class CPictureFolderUse
{
public:
    // Holds the folder's use while the object lives; nothing while the
    // folder does not exist or its file cannot be opened (refresh tries
    // again).
    explicit CPictureFolderUse(const QString &imageFolder);
    ~CPictureFolderUse();
    CPictureFolderUse(const CPictureFolderUse &) = delete;
    CPictureFolderUse &operator=(const CPictureFolderUse &) = delete;

    QString folder() const { return m_key; }
    // Whether the object holds the use of that folder (however written).
    bool isFor(const QString &imageFolder) const;
    // Takes the use again where the folder or its file is new (made since,
    // or replaced by a swap of the pair).
    void refresh();

    enum EOthers {
        kAlone,  // no other program has one of the folder's collections open
        kOthers, // another program has
        kUnknown // cannot be told here (no locks, or the file cannot be read)
    };
    static EOthers othersUse(const QString &imageFolder);

    // The number of a new picture in imageFolder: above every number the
    // folder gave and at least floor, counted as given from now on. -1
    // when the numbers are used up (0x7fffffff was given).
    static int nextNumber(const QString &imageFolder, int floor);
    // Every number up to highest counts as given, on the disk before this
    // returns true; false when that could not be written.
    static bool noteGiven(const QString &imageFolder, int highest);

    // The highest number imageFolder ever gave, as far as it tells: its
    // file's word or its highest picture, whichever is higher; 0 for a
    // folder without either (or none at all). Read under the numbers' lock.
    static int highestGiven(const QString &imageFolder);

    // The file's name in the folder.
    static QString fileName();
    // The highest number the file's first bytes name; -1 when they are not
    // the form format writes.
    static int parse(const QByteArray &bytes);
    static QByteArray format(int highest);

private:
    QString m_key;
};

#endif // PICTUREFOLDERUSE_H
