#ifndef SMALLDISK_H
#define SMALLDISK_H

#include <QByteArray>
#include <QString>

// A small tmpfs mounted over a folder for the life of the object, so that a
// test can make writes fail part-way (a full disk) without touching the real
// one. Mounting needs the rights to do it; where the test cannot mount,
// mount() says false (mounted() after the mounting constructor) and the test
// skips with a message.
class CSmallDisk
{
public:
    CSmallDisk() = default;
    // Makes folder (with its parents) and mounts kilobytes of tmpfs there.
    CSmallDisk(const QString &folder, int kilobytes) { mount(folder, kilobytes); }
    ~CSmallDisk();
    CSmallDisk(const CSmallDisk &) = delete;
    CSmallDisk &operator=(const CSmallDisk &) = delete;

    // Mounts a tmpfs of kilobytes over folder (made when missing).
    bool mount(const QString &folder, int kilobytes);
    // Takes every free byte of the mounted disk with a filler file, so that
    // the next write fails: the files already there stay readable. With
    // leave, about that many bytes (whole blocks) stay free afterwards.
    bool fill(qint64 leave = 0);
    // The same for the disk that holds folder (another process may fill a
    // disk the test mounted).
    static bool fillFolder(const QString &folder, qint64 leave = 0);
    // Mounts the disk again read-only (writable with false): every new
    // file or name fails then as on a read-only folder, even for root.
    bool setReadOnly(bool readOnly);
    void unmount();
    bool mounted() const { return !m_folder.isEmpty(); }
    QString folder() const { return m_folder; }
    QString path() const { return m_folder; }

private:
    QString m_folder;
};

// Skips the running test when the small disk could not be mounted.
#define PK_SMALL_DISK_OR_SKIP(disk)                                                                \
    do {                                                                                           \
        if (!(disk).mounted())                                                                     \
            QSKIP("a small tmpfs cannot be mounted here (needs root)");                            \
    } while (false)

#endif // SMALLDISK_H
