#include "lookup/schemefiltermanager.h"

#include <QNetworkRequest>
#include <QtDebug>

CSchemeFilterManager::CSchemeFilterManager(const QStringList &schemes, QObject *parent)
    : QNetworkAccessManager(parent)
{
    for (const QString &scheme : schemes)
        m_schemes << scheme.toLower();
}

QStringList CSchemeFilterManager::webSchemes()
{
    return {QStringLiteral("http"), QStringLiteral("https")};
}

bool CSchemeFilterManager::allows(const QUrl &url) const
{
    return url.isValid() && m_schemes.contains(url.scheme().toLower());
}

QNetworkReply *CSchemeFilterManager::createRequest(Operation op, const QNetworkRequest &request,
                                                   QIODevice *outgoingData)
{
    if (allows(request.url()))
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    qDebug().noquote() << "Refused request:" << request.url().scheme();
    // A request without a URL fails at once with "protocol unknown" and
    // carries no content, which is exactly the refusal callers should see.
    QNetworkRequest refused(request);
    refused.setUrl(QUrl());
    return QNetworkAccessManager::createRequest(op, refused, nullptr);
}
