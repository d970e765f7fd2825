#include "entryform/websearchnetwork.h"

#include <QNetworkReply>

#include <memory>

namespace {
// The most a reply holds unread: without it the engine takes in all that a
// fast site sent at once, past every limit, before the next check.
constexpr qint64 kReadBufferBytes = 256 * 1024;
}

CWebSearchNetwork::CWebSearchNetwork(QObject *parent) : QNetworkAccessManager(parent) {}

QNetworkReply *CWebSearchNetwork::createRequest(Operation op, const QNetworkRequest &request,
                                                QIODevice *outgoingData)
{
    QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
    if (!reply)
        return reply;
    reply->setReadBufferSize(kReadBufferBytes);
    auto counted = std::make_shared<qint64>(0);
    // The reply is the sender: the connection goes with it.
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply, counted](qint64 received, qint64 total) {
        if (!reply->isRunning())
            return;
        m_taken += qMax<qint64>(0, received - *counted);
        *counted = received;
        const bool picture = reply->header(QNetworkRequest::ContentTypeHeader)
                                 .toString()
                                 .startsWith(QLatin1String("image/"), Qt::CaseInsensitive);
        const qint64 limit = picture ? maxPictureBytes : maxDocumentBytes;
        // A promised length over the limit is refused before it arrives.
        if (received > limit || total > limit || m_taken > maxPageBytes)
            reply->abort();
    });
    return reply;
}
