#ifndef FILEIDENTITY_H
#define FILEIDENTITY_H

#include <QString>

// Which file a name stood for at a moment: device, inode, size,
// modification time and change time. Every save puts a new file in place by
// a rename, so a file another program saved since has another identity; a
// file rewritten in place has another change time, which no user tool sets
// back (unlike the modification time, which "touch -r" and copying tools
// restore): two identities that agree are the same file, unchanged. A
// rename, a new or a removed link changes the change time too, so an
// identity of a file this program renamed or linked is taken after that
// step.
class CFileIdentity
{
public:
    bool exists = false; // false: nothing (or no readable entry) had the name
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0; // the inode's change time

    // The file at path, links followed, as the open that reads it sees it.
    static CFileIdentity of(const QString &path);
    // The file an open descriptor reads.
    static CFileIdentity ofOpen(int fd);
    // The entry path names itself: a link is not followed (a rename keeps
    // an entry's device and inode, whatever it is).
    static CFileIdentity ofEntry(const QString &path);

    bool operator==(const CFileIdentity &other) const;
    bool operator!=(const CFileIdentity &other) const { return !(*this == other); }
};

#endif // FILEIDENTITY_H
