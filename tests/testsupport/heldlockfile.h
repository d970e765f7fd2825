#ifndef HELDLOCKFILE_H
#define HELDLOCKFILE_H

#include <QString>

// Holds an operating-system lock (flock) on a file, as a running program
// holds its collection's lock file; the file is made when missing. Let go
// when the object ends.
class CHeldLockFile
{
public:
    explicit CHeldLockFile(const QString &path);
    ~CHeldLockFile();
    CHeldLockFile(const CHeldLockFile &) = delete;
    CHeldLockFile &operator=(const CHeldLockFile &) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

#endif // HELDLOCKFILE_H
