/*
 * Wraps each network reply in a CWebSearchReply and decides, piece by piece, how many bytes it may
 * still take, against its own limit and the count m_taken that all replies share until
 * restartBudget().
 */
#include "entryform/websearchnetwork.h"

#include "entryform/websearchreply.h"

CWebSearchNetwork::CWebSearchNetwork(QObject *parent) : QNetworkAccessManager(parent) {}

CWebSearchNetwork::~CWebSearchNetwork()
{
    // The base class deletes the replies, after this part of it is gone.
    for (CWebSearchReply *reply : findChildren<CWebSearchReply *>(QString(), Qt::FindDirectChildrenOnly))
        reply->networkGone();
}

QNetworkReply *CWebSearchNetwork::createRequest(Operation op, const QNetworkRequest &request,
                                                QIODevice *outgoingData)
{
    QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
    if (!reply)
        return reply;
    return new CWebSearchReply(reply, this);
}

qint64 CWebSearchNetwork::admit(bool picture, qint64 received, qint64 size, int *cut)
{
    const qint64 ownRoom = qMax<qint64>(0, (picture ? maxPictureBytes : maxDocumentBytes) - received);
    const qint64 pageRoom = qMax<qint64>(0, maxPageBytes - m_taken);
    const qint64 taken = qMin(size, qMin(ownRoom, pageRoom));
    *cut = NoCut;
    if (taken < size) {
        // On a tie the reply's own limit is named: with 4 bytes of room in both, a piece of 10
        // yields 4 and never PageCut.
        if (pageRoom < ownRoom)
            *cut = PageCut;
        else
            *cut = picture ? PictureCut : DocumentCut;
    }
    // Charged at once, so asking twice about one piece would count it twice.
    m_taken += taken;
    return taken;
}
