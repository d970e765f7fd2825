#ifndef FILEFINGERPRINT_H
#define FILEFINGERPRINT_H

#include "platform/fileidentity.h"

#include <QByteArray>
#include <QString>

#include <atomic>

class QIODevice;

// A digest of a file's bytes (SHA-1, see CSha1Digest), so that a file with
// other metadata (a touch, a copy put back) is still known as the version it
// holds. Reading a whole file costs time: it is taken once of what is read or
// saved, and a file is read again only when its identity changed but its
// size did not (a size change alone proves another version).
class CFileFingerprint
{
public:
    // The digest of the file at path; empty when it cannot be read. seen,
    // when given, gets the file that was read, as its open saw it.
    static QByteArray ofFile(const QString &path, CFileIdentity *seen = nullptr);
    // The digest of an open device's bytes from its start; empty when they
    // cannot be read.
    static QByteArray ofDevice(QIODevice *device);
    // The digest of the bytes of a file open as handle, from its start,
    // read without moving the handle's position (so that others may read
    // through it meanwhile); empty when they cannot be read, or once stop
    // (when given) is set.
    static QByteArray ofOpenFile(int handle, const std::atomic<bool> *stop = nullptr);
    // Whether the file now at path is the version known: the same file
    // unchanged, or one with the same bytes (content: the digest of
    // known's bytes; empty when unknown, and then only the same file
    // counts). seen, when given, gets the file looked at.
    static bool isVersion(const QString &path, const CFileIdentity &known, const QByteArray &content,
                          CFileIdentity *seen = nullptr);
};

#endif // FILEFINGERPRINT_H
