#include "platform/filefingerprint.h"

#include <QCryptographicHash>
#include <QFile>
#include <QIODevice>

namespace {
const qint64 kChunkBytes = 1 << 20;

QByteArray digestFrom(QIODevice *device)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QByteArray chunk(int(kChunkBytes), Qt::Uninitialized);
    for (;;) {
        const qint64 n = device->read(chunk.data(), kChunkBytes);
        if (n < 0)
            return QByteArray();
        if (n == 0)
            break;
        hash.addData(chunk.constData(), int(n));
    }
    return hash.result();
}
} // namespace

QByteArray CFileFingerprint::ofFile(const QString &path, CFileIdentity *seen)
{
    if (seen)
        *seen = CFileIdentity();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QByteArray();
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
    if (!now.exists || !known.exists || content.isEmpty() || now.size != known.size)
        return false;
    CFileIdentity read;
    const QByteArray bytes = ofFile(path, &read);
    if (seen)
        *seen = read;
    return !bytes.isEmpty() && bytes == content;
}
