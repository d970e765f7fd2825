#include "entryform/websearchreply.h"

#include <QMetaObject>

#include <cstring>

#include "entryform/websearchnetwork.h"
#include "entryform/websearchsvgpictures.h"

namespace {
// What the network reply holds unread: without it a fast site's body
// arrives at once, past every limit, before the next check.
constexpr qint64 kReadBufferBytes = 256 * 1024;

// What the engine may ask of a reply, copied when the network reply has it.
const QNetworkRequest::Attribute kAttributes[] = {
    QNetworkRequest::HttpStatusCodeAttribute,    QNetworkRequest::HttpReasonPhraseAttribute,
    QNetworkRequest::RedirectionTargetAttribute, QNetworkRequest::ConnectionEncryptedAttribute,
    QNetworkRequest::SourceIsFromCacheAttribute, QNetworkRequest::HttpPipeliningWasUsedAttribute,
    QNetworkRequest::Http2WasUsedAttribute,      QNetworkRequest::OriginalContentLengthAttribute,
};
}

CWebSearchReply::CWebSearchReply(QNetworkReply *inner, CWebSearchNetwork *network)
    : QNetworkReply(network), m_inner(inner), m_network(network)
{
    inner->setReadBufferSize(kReadBufferBytes);
    setRequest(inner->request());
    setUrl(inner->url());
    setOperation(inner->operation());
    setOpenMode(QIODevice::ReadOnly);
    connect(inner, &QNetworkReply::metaDataChanged, this, &CWebSearchReply::takeMetaData);
    connect(inner, &QNetworkReply::readyRead, this, &CWebSearchReply::pull);
    connect(inner, &QNetworkReply::finished, this, &CWebSearchReply::innerFinished);
    connect(inner, &QNetworkReply::uploadProgress, this, &QNetworkReply::uploadProgress);
    connect(inner, &QNetworkReply::sslErrors, this, &QNetworkReply::sslErrors);
    connect(inner, &QNetworkReply::redirected, this, &QNetworkReply::redirected);
    m_network->replyStarted();
}

CWebSearchReply::~CWebSearchReply()
{
    if (!m_ended && m_network)
        m_network->replyEnded();
    // The network reply stays the manager's child (the manager deletes all
    // its replies, found at any depth, when it goes): it goes later.
    if (m_inner) {
        disconnect(m_inner, nullptr, this, nullptr);
        m_inner->abort();
        m_inner->deleteLater();
    }
}

bool CWebSearchReply::isPicture() const
{
    return header(QNetworkRequest::ContentTypeHeader)
        .toString()
        .startsWith(QLatin1String("image/"), Qt::CaseInsensitive);
}

void CWebSearchReply::takeMetaData()
{
    if (!m_inner || m_ended)
        return;
    setUrl(m_inner->url());
    for (const QNetworkReply::RawHeaderPair &pair : m_inner->rawHeaderPairs())
        setRawHeader(pair.first, pair.second);
    for (QNetworkRequest::Attribute attribute : kAttributes) {
        const QVariant value = m_inner->attribute(attribute);
        if (value.isValid())
            setAttribute(attribute, value);
    }
    m_metaData = true;
    QPointer<CWebSearchReply> alive(this);
    emit metaDataChanged();
    // A picture that promises more than a picture may be is not fetched.
    if (alive && !m_ended && isPicture() && m_network->pictureTooLarge(header(QNetworkRequest::ContentLengthHeader).toLongLong()))
        cutOff(CWebSearchNetwork::PictureCut);
}

void CWebSearchReply::pull()
{
    if (!m_inner || m_ended)
        return;
    // Data comes after the head, which the engine must have heard first.
    if (!m_metaData && m_inner->bytesAvailable() > 0)
        takeMetaData();
    QPointer<CWebSearchReply> alive(this);
    while (alive && !m_ended && m_inner && m_inner->bytesAvailable() > 0) {
        QByteArray piece = m_inner->read(m_inner->bytesAvailable());
        int cut = CWebSearchNetwork::NoCut;
        const qint64 taken = m_network->admit(isPicture(), m_received, piece.size(), &cut);
        piece.truncate(int(taken));
        m_received += piece.size();
        m_buffer += piece;
        if (!piece.isEmpty()) {
            emit downloadProgress(m_received, -1);
            if (!alive)
                return;
            emit readyRead();
        }
        if (alive && cut != CWebSearchNetwork::NoCut)
            cutOff(cut);
    }
}

void CWebSearchReply::innerFinished()
{
    if (!m_inner || m_ended)
        return;
    QPointer<CWebSearchReply> alive(this);
    pull();
    if (!alive || m_ended)
        return;
    // A reply that failed before any head (no connection) has none to tell.
    if (!m_metaData && m_inner->error() == QNetworkReply::NoError)
        takeMetaData();
    if (!alive || m_ended)
        return;
    if (m_inner->error() == QNetworkReply::NoError)
        CWebSearchSvgPictures::replyEnded(request().url(), url(), header(QNetworkRequest::ContentTypeHeader).toString(),
                                          attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                          attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
    end(m_inner->error(), m_inner->errorString());
}

void CWebSearchReply::cutOff(int cut)
{
    if (m_inner) {
        disconnect(m_inner, nullptr, this, nullptr);
        m_inner->abort();
    }
    // Told before the engine hears of the end, which may open another page.
    m_network->tellCut(cut);
    if (cut == CWebSearchNetwork::PictureCut || isPicture())
        end(QNetworkReply::OperationCanceledError, QStringLiteral("The picture is larger than the browser takes."));
    else
        end(QNetworkReply::NoError, QString());
}

void CWebSearchReply::end(QNetworkReply::NetworkError code, const QString &text)
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_network)
        m_network->replyEnded();
    QPointer<CWebSearchReply> alive(this);
    if (code != QNetworkReply::NoError) {
        setError(code, text);
        emit errorOccurred(code);
        // The engine listens to the older name of the signal.
        if (alive)
            QMetaObject::invokeMethod(this, "error", Qt::DirectConnection, Q_ARG(QNetworkReply::NetworkError, code));
    }
    if (!alive)
        return;
    setFinished(true);
    emit finished();
}

void CWebSearchReply::abort()
{
    if (m_inner) {
        disconnect(m_inner, nullptr, this, nullptr);
        m_inner->abort();
    }
    end(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
}

void CWebSearchReply::close()
{
    abort();
    QNetworkReply::close();
}

qint64 CWebSearchReply::bytesAvailable() const
{
    return m_buffer.size() - m_readFrom + QNetworkReply::bytesAvailable();
}

qint64 CWebSearchReply::readData(char *data, qint64 maxSize)
{
    const qint64 unread = m_buffer.size() - m_readFrom;
    if (unread <= 0)
        return m_ended ? -1 : 0;
    const qint64 n = qMin(maxSize, unread);
    std::memcpy(data, m_buffer.constData() + m_readFrom, size_t(n));
    m_readFrom += int(n);
    // What was read goes once it is most of the buffer, not with every read.
    if (m_readFrom == m_buffer.size()) {
        m_buffer.clear();
        m_readFrom = 0;
    } else if (m_readFrom > kReadBufferBytes && m_readFrom > m_buffer.size() / 2) {
        m_buffer.remove(0, m_readFrom);
        m_readFrom = 0;
    }
    return n;
}

void CWebSearchReply::ignoreSslErrorsImplementation(const QList<QSslError> &errors)
{
    if (m_inner)
        m_inner->ignoreSslErrors(errors);
}
