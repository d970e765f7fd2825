/*
 * Hashes a file's bytes, reached by path, device or descriptor, and uses the hash to tell whether
 * a path still holds a known version. That check compares identities first and reads bytes only
 * when these leave the question open. A failed read gives an empty array, never the hash of the
 * part read so far.
 */
#include "platform/filefingerprint.h"

#include "platform/sha1digest.h"

#include <QFile>
#include <QIODevice>

#include <memory>

#ifdef Q_OS_UNIX
#include <cerrno>

#include <unistd.h>
#endif

namespace {
const qint64 kChunkBytes = 1 << 20;
const size_t kOpenFileChunkBytes = 64 * 1024;

QByteArray digestFrom(QIODevice *device)
{
    CSha1Digest hash;
    QByteArray chunk(int(kChunkBytes), Qt::Uninitialized);
    for (;;) {
        const qint64 n = device->read(chunk.data(), kChunkBytes);
        if (n < 0)
            return QByteArray();
        if (n == 0)
            break;
        hash.addData(chunk.constData(), n);
    }
    return hash.result();
}
} // namespace

QByteArray CFileFingerprint::ofOpenFile(int handle, const std::atomic<bool> *stop)
{
#ifdef Q_OS_UNIX
    if (handle < 0)
        return QByteArray();
    CSha1Digest hash;
    // A small block read into again and again: a large one would be fresh
    // memory at every open, each of its pages faulted in as it is first
    // written, dearer than the extra reads.
    std::unique_ptr<char[]> chunk(new char[kOpenFileChunkBytes]);
    // pread takes the offset kept here, so a short read just moves it on: after 65536 and then 100
    // bytes, the next read starts at 65636.
    for (qint64 at = 0;;) {
        if (stop && stop->load())
            return QByteArray();
        const ssize_t n = ::pread(handle, chunk.get(), kOpenFileChunkBytes, off_t(at));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return QByteArray();
        }
        if (n == 0)
            break;
        hash.addData(chunk.get(), n);
        at += n;
    }
    return hash.result();
#else
    Q_UNUSED(handle)
    Q_UNUSED(stop)
    return QByteArray();
#endif
}

QByteArray CFileFingerprint::ofFile(const QString &path, CFileIdentity *seen)
{
    if (seen)
        *seen = CFileIdentity();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QByteArray();
    // Asked of the open descriptor, not the path: a rename over the path meanwhile cannot pair one
    // file's identity with another's bytes.
    if (seen)
        *seen = CFileIdentity::ofOpen(file.handle());
    return digestFrom(&file);
}

QByteArray CFileFingerprint::ofDevice(QIODevice *device)
{
    if (!device || !device->isOpen() || !device->seek(0))
        return QByteArray();
    return digestFrom(device);
}

bool CFileFingerprint::isVersion(const QString &path, const CFileIdentity &known,
                                 const QByteArray &content, CFileIdentity *seen)
{
    const CFileIdentity now = CFileIdentity::of(path);
    if (seen)
        *seen = now;
    if (now == known)
        return true;
    // Settles the cheap cases before a full read: 500 bytes known and 501 now is another version.
    if (!now.exists || !known.exists || content.isEmpty() || now.size != known.size)
        return false;
    CFileIdentity read;
    const QByteArray bytes = ofFile(path, &read);
    // The path may name another file since the first look, so seen follows the one hashed.
    if (seen)
        *seen = read;
    return !bytes.isEmpty() && bytes == content;
}
