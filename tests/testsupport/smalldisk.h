#ifndef SMALLDISK_H
#define SMALLDISK_H

#include <QString>

// A small tmpfs mounted at a folder for the life of the object, so that a
// test can make writes fail part way the way a full disk does. Mounting
// needs the rights to do so; where it fails the test skips with a message.
class CSmallDisk
{
public:
    // Makes folder (with its parents) and mounts kilobytes of tmpfs there.
    CSmallDisk(const QString &folder, int kilobytes);
    ~CSmallDisk();
    bool mounted() const { return m_mounted; }
    QString path() const { return m_folder; }

private:
    QString m_folder;
    bool m_mounted = false;
};

// Mounts a small disk at folder into disk, or skips the running test.
#define PK_SMALL_DISK_OR_SKIP(disk)                                        \
    do {                                                                   \
        if (!(disk).mounted())                                             \
            QSKIP("a small tmpfs cannot be mounted here (needs root)");    \
    } while (false)

#endif // SMALLDISK_H
