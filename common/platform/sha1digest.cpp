#include "platform/sha1digest.h"

#include <openssl/evp.h>

#include <climits>

void CSha1Digest::SContextFree::operator()(void *context) const
{
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX *>(context));
}

CSha1Digest::CSha1Digest()
{
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    if (context && EVP_DigestInit_ex(context, EVP_sha1(), nullptr) == 1)
        m_context.reset(context);
    else
        EVP_MD_CTX_free(context);
    if (!m_context)
        m_portable.reset(new QCryptographicHash(QCryptographicHash::Sha1));
}

CSha1Digest::~CSha1Digest() = default;

void CSha1Digest::addData(const char *data, qint64 size)
{
    if (size <= 0 || m_failed || m_finished)
        return;
    if (m_portable) {
        // The toolkit takes an int's worth at a time.
        for (qint64 at = 0; at < size; at += INT_MAX)
            m_portable->addData(data + at, int(qMin<qint64>(INT_MAX, size - at)));
        return;
    }
    if (EVP_DigestUpdate(static_cast<EVP_MD_CTX *>(m_context.get()), data, size_t(size)) != 1)
        m_failed = true;
}

QByteArray CSha1Digest::result()
{
    if (m_finished)
        return m_result;
    m_finished = true;
    if (m_portable) {
        m_result = m_portable->result();
        return m_result;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!m_failed
        && EVP_DigestFinal_ex(static_cast<EVP_MD_CTX *>(m_context.get()), digest, &length) == 1)
        m_result = QByteArray(reinterpret_cast<const char *>(digest), int(length));
    return m_result;
}
