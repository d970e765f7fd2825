#ifndef QDROPBOXACCOUNT_H
#define QDROPBOXACCOUNT_H

#include <QByteArray>

// The account's storage as the service reports it, in bytes.
class QDropboxAccount
{
public:
    // From the JSON text of an account answer; not valid without "quota_info".
    static QDropboxAccount fromJson(const QByteArray &json);

    bool isValid() const { return m_valid; }
    qint64 quota() const { return m_quota; }
    qint64 quotaNormal() const { return m_normal; }
    qint64 quotaShared() const { return m_shared; }
    // What is left for new files; never negative.
    qint64 freeBytes() const { return qMax<qint64>(0, m_quota - m_normal - m_shared); }

private:
    bool m_valid = false;
    qint64 m_quota = 0;
    qint64 m_normal = 0;
    qint64 m_shared = 0;
};

#endif // QDROPBOXACCOUNT_H
