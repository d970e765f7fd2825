#ifndef COLLECTIONVERSIONS_H
#define COLLECTIONVERSIONS_H

#include "platform/fileidentity.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// What this program knows of its collection's file on disk: the file it last
// read or saved there and the digest of its bytes (CFileFingerprint), so
// that a save notices when another program saved the collection since (a
// file with the same bytes is the same version, whatever its metadata), and
// the versions it read or saved itself, so that
// the clean-up after a save removes only pictures that those named (what
// only another program's version names may still be in that program's
// hands).
class CCollectionVersions
{
public:
    // Nothing known (no collection, or one never read from or saved to a file).
    void clear();
    // path was read: read is the file as the reader had it open; previous
    // is its kept previous version, given when no other program has the
    // collection open (the versions on disk are then all this program's);
    // content is the digest of the bytes read (empty: unknown).
    void noteRead(const QString &path, const CFileIdentity &read,
                  const CFileIdentity &previous = CFileIdentity(),
                  const QByteArray &content = QByteArray());
    // A save put placed (whose bytes have the digest content) in place of
    // replaced at path and kept replaced as kept (the same file, or a copy
    // of it).
    void noteSaved(const QString &path, const CFileIdentity &replaced, const CFileIdentity &placed,
                   const CFileIdentity &kept, const QByteArray &content = QByteArray());
    // Whether the file now at path is not the version this program last
    // read or saved there: another program saved it since. False for
    // another path, when nothing is known, and when no file has the name any
    // more. A file with other metadata but the same bytes is that version,
    // and is known by its new metadata from then on; a file's bytes are
    // read only when its size agrees, and once.
    bool changedSince(const QString &path, const CFileIdentity &now);
    // The digest of the bytes of the version last read or saved at path;
    // empty for another path or when unknown.
    QByteArray content(const QString &path) const;
    // The versions of path this program read or saved (none for another path).
    QVector<CFileIdentity> own(const QString &path) const;

private:
    void addOwn(const CFileIdentity &version);

    QString m_path;
    CFileIdentity m_last;
    QByteArray m_content;
    // The file last found at m_path holding another version (its bytes are
    // not read again while it stays).
    CFileIdentity m_other;
    QVector<CFileIdentity> m_own;
};

#endif // COLLECTIONVERSIONS_H
