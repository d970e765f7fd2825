#include "platform/sha1digest.h"

#include "platform/workpool.h"

#include <openssl/crypto.h>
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

CSha1Digest::~CSha1Digest()
{
    if (!m_context)
        return;
    m_context.reset();
    // The library keeps a little state for each thread that used it, freed
    // when the thread ends; the pool's threads end only after the library
    // was cleaned up at the program's end, too late for that. Nothing else
    // uses the library on them: their state goes with each digest.
    if (CWorkPool::instance().isPoolThread())
        OPENSSL_thread_stop();
}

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
