/*
 * Reads the storage figures out of an account answer; text that is no JSON, or has no "quota_info"
 * object, gives an account that is not valid.
 */
#include "sync/qdropboxaccount.h"

#include <QJsonDocument>
#include <QJsonObject>

QDropboxAccount QDropboxAccount::fromJson(const QByteArray &json)
{
    QDropboxAccount account;
    const QJsonObject object = QJsonDocument::fromJson(json.trimmed()).object();
    const QJsonValue info = object.value(QStringLiteral("quota_info"));
    if (!info.isObject())
        return account;
    const QJsonObject quota = info.toObject();
    account.m_valid = true;
    // A missing figure counts as 0.
    account.m_quota = qint64(quota.value(QStringLiteral("quota")).toDouble());
    account.m_normal = qint64(quota.value(QStringLiteral("normal")).toDouble());
    account.m_shared = qint64(quota.value(QStringLiteral("shared")).toDouble());
    return account;
}
