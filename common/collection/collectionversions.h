#ifndef COLLECTIONVERSIONS_H
#define COLLECTIONVERSIONS_H

#include "platform/fileidentity.h"

#include <QByteArray>
#include <QSet>
#include <QString>

// What this program knows of its collection's file on disk: the file it last
// read or saved there and the digest of its bytes (CFileFingerprint), so
// that a save notices when another program saved the collection since (a
// file with the same bytes is the same version, whatever its metadata).
class CCollectionVersions
{
public:
    // Nothing known (no collection, or one never read from or saved to a file).
    void clear();
    // path was read: read is the file as the reader had it open; content
    // is the digest of the bytes read (empty: unknown).
    void noteRead(const QString &path, const CFileIdentity &read, const QByteArray &content = QByteArray());
    // A save put placed (whose bytes have the digest content) at path.
    void noteSaved(const QString &path, const CFileIdentity &placed, const QByteArray &content = QByteArray());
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
    // The picture ids the version last read or saved at path names, noted
    // after noteRead or noteSaved (which forget them); null for another
    // path or when not noted.
    void noteNamed(const QSet<int> &ids);
    const QSet<int> *named(const QString &path) const;

private:
    QString m_path;
    CFileIdentity m_last;
    QByteArray m_content;
    QSet<int> m_named;
    bool m_namedKnown = false;
    // The file last found at m_path holding another version (its bytes are
    // not read again while it stays).
    CFileIdentity m_other;
};

#endif // COLLECTIONVERSIONS_H
