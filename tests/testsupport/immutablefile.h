#ifndef IMMUTABLEFILE_H
#define IMMUTABLEFILE_H

#include <QString>

// A file nobody may write, rename or remove while the flag is set, not even
// root: the tests run as root, and a file the program cannot write is made
// so this way.

// Sets or clears the immutable flag of the file at path (a link is not
// followed); false where the file system or the rights do not allow it.
bool pkSetImmutable(const QString &path, bool on);

// Sets the flag for as long as it lives (set() tells whether it could),
// and clears it again at its end, so that the test's folder can go.
class CImmutableFile
{
public:
    CImmutableFile() = default;
    ~CImmutableFile();
    CImmutableFile(const CImmutableFile &) = delete;
    CImmutableFile &operator=(const CImmutableFile &) = delete;
    bool set(const QString &path);

private:
    QString m_path;
};

#endif // IMMUTABLEFILE_H
