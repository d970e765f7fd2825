#ifndef SHA1DIGEST_H
#define SHA1DIGEST_H

#include <QByteArray>
#include <QCryptographicHash>
#include <QtGlobal>

#include <memory>

// The SHA-1 digest of bytes handed in pieces, taken by the system's
// cryptography library: it uses the processor's own instructions for it
// where there are any, several times the speed of the toolkit's portable
// code, and every open and save of a collection takes the digest of the
// whole file. The digests are the same as the toolkit's; where the library
// cannot give one, the toolkit's code takes it.
class CSha1Digest
{
public:
    CSha1Digest();
    ~CSha1Digest();
    CSha1Digest(const CSha1Digest &) = delete;
    CSha1Digest &operator=(const CSha1Digest &) = delete;

    void addData(const char *data, qint64 size);
    // The 20 bytes of the digest of everything added before the first call;
    // empty when the library failed on the way (no digest rather than a
    // wrong one).
    QByteArray result();

    // Whether the cryptography library takes the digest (tests).
    bool isFromLibrary() const { return m_context != nullptr; }

private:
    struct SContextFree
    {
        void operator()(void *context) const;
    };
    std::unique_ptr<void, SContextFree> m_context;
    std::unique_ptr<QCryptographicHash> m_portable;
    bool m_failed = false;
    bool m_finished = false;
    QByteArray m_result;
};

#endif // SHA1DIGEST_H
