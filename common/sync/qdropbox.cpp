/*
 * Sends signed requests to the cloud service and keeps the one token pair that signs them. The
 * waiting calls go through run, which spins a local event loop, while a non-blocking requestToken
 * ends in a lambda; both finish in finishReply, which records the outcome and reports a 401.
 * Authorisation has an order: requestToken, the user's consent on the authorizeLink page, then
 * requestAccessTokenAndWait, which signs with the request token and replaces it by the access
 * pair.
 */
#include "sync/qdropbox.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include "net/download.h"
#include "platform/systemsources.h"
#include "settings/translate.h"

QDropbox::QDropbox(const QString &appKey, const QString &appSecret, OAuthMethod,
                   const QUrl &baseUrl, QObject *parent)
    : QObject(parent), m_appKey(appKey), m_appSecret(appSecret), m_baseUrl(baseUrl),
      m_network(new QNetworkAccessManager(this))
{
}

QString QDropbox::generateNonce(int length) const
{
    // The table holds 26 + 26 + 10 = 62 characters, the divisor of the remainder below; change the
    // two together.
    static const char digits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString nonce;
    nonce.reserve(length);
    for (int i = 0; i < length; ++i)
        nonce += QLatin1Char(digits[CSystemSources::nextRandom() % 62]);
    return nonce;
}

// The "&" stays when there is no token secret yet: an app secret "ab" alone gives "ab&". signedUrl
// encodes the result once more, so it travels as "ab%26".
QString QDropbox::oAuthSign(const QUrl &, const QString &) const
{
    return QString::fromLatin1(QUrl::toPercentEncoding(m_appSecret)) + QLatin1Char('&')
           + QString::fromLatin1(QUrl::toPercentEncoding(m_tokenSecret));
}

QUrl QDropbox::serviceUrl(const QString &path) const
{
    QUrl url = m_baseUrl;
    QString basePath = url.path();
    // The paths passed in begin with a slash, so a base path "/api/" is cut to "/api" and gives
    // "/api/1/account/info" without a double slash.
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    return url;
}

QUrl QDropbox::signedUrl(const QString &path, const Items &before, const Items &after,
                         bool withNonce) const
{
    QUrl url = serviceUrl(path);
    Items items = before;
    items << qMakePair(QStringLiteral("oauth_consumer_key"), m_appKey);
    if (withNonce)
        items << qMakePair(QStringLiteral("oauth_nonce"), generateNonce(128));
    items << qMakePair(QStringLiteral("oauth_signature_method"), signatureMethodString());
    if (withNonce)
        items << qMakePair(QStringLiteral("oauth_timestamp"),
                           QString::number(CSystemSources::currentMSecsSinceEpoch() / 1000));
    // While no token is held the item is left out, as in the request for a request token.
    if (!m_token.isEmpty())
        items << qMakePair(QStringLiteral("oauth_token"), m_token);
    items << qMakePair(QStringLiteral("oauth_version"), apiVersion());
    items << after;
    // Every value is fully percent-encoded ("&", "=", "+" included) so the
    // service reads back exactly what was signed.
    QStringList parts;
    for (const auto &item : qAsConst(items))
        parts << QString::fromLatin1(QUrl::toPercentEncoding(item.first)) + QLatin1Char('=')
                     + QString::fromLatin1(QUrl::toPercentEncoding(item.second));
    parts << QStringLiteral("oauth_signature=")
                 + QString::fromLatin1(QUrl::toPercentEncoding(oAuthSign(url, QStringLiteral("GET"))));
    url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

QNetworkReply *QDropbox::post(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    return m_network->post(request, QByteArray());
}

bool QDropbox::run(QNetworkReply *reply, QByteArray *body)
{
    m_aborted = false;
    m_reply = reply;
    // A reply that has already finished will not signal again, so waiting for it would never end.
    if (!reply->isFinished()) {
        QEventLoop loop;
        m_loop = &loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        m_loop = nullptr;
    }
    m_reply = nullptr;
    // abortConnection can quit the loop while the reply still runs; finishReply needs a finished
    // one.
    if (!reply->isFinished())
        reply->abort();
    return finishReply(reply, body);
}

bool QDropbox::finishReply(QNetworkReply *reply, QByteArray *body)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool aborted = m_aborted || reply->error() == QNetworkReply::OperationCanceledError;
    // Without an HTTP answer the attribute is empty and status is 0. An abort counts as a failure
    // too, but with status 0 and no error text, while a refused connection has status 0 and a
    // text.
    m_lastStatus = aborted ? 0 : status;
    m_lastFailed = aborted || reply->error() != QNetworkReply::NoError || status >= 400;
    m_lastError = m_lastFailed && !aborted ? CDownload::failureText(reply) : QString();
    if (!aborted && body)
        *body = reply->readAll();
    // Deletion is deferred because requestToken's lambda calls this from inside the reply's own
    // finished signal.
    reply->deleteLater();
    // Emitted after the status fields are set and before a waiting call returns, so a directly
    // connected slot already sees lastStatus() 401.
    if (!aborted && status == 401)
        emit tokenExpired();
    return !m_lastFailed;
}

// Both outputs are written even when the answer is incomplete, so callers pass local strings and
// copy them to the members only on true.
bool QDropbox::readTokenPair(const QByteArray &body, QString *token, QString *secret)
{
    const QUrlQuery form(QString::fromUtf8(body.trimmed()));
    *token = form.queryItemValue(QStringLiteral("oauth_token"), QUrl::FullyDecoded);
    *secret = form.queryItemValue(QStringLiteral("oauth_token_secret"), QUrl::FullyDecoded);
    return !token->isEmpty() && !secret->isEmpty();
}

// The old pair is dropped before sending, so a failed exchange leaves the client without a token.
void QDropbox::requestToken(bool blocking)
{
    m_aborted = false;
    // A request token is asked for without a token.
    m_token.clear();
    m_tokenSecret.clear();
    QNetworkReply *reply = post(signedUrl(QStringLiteral("/1/oauth/request_token"), Items(), Items()));
    if (blocking) {
        QByteArray body;
        if (run(reply, &body))
            takeRequestToken(body);
        return;
    }
    m_tokenReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // A later requestToken may have stored its own reply by now; that one must stay reachable
        // for abortConnection.
        if (m_tokenReply == reply)
            m_tokenReply = nullptr;
        QByteArray body;
        if (finishReply(reply, &body))
            takeRequestToken(body);
    });
}

void QDropbox::takeRequestToken(const QByteArray &body)
{
    QString token;
    QString secret;
    if (!readTokenPair(body, &token, &secret)) {
        m_lastFailed = true;
        m_lastError = CTranslate::t(QStringLiteral("The cloud service's reply was not understood."));
        return;
    }
    // Stored before the signal, so a slot can call authorizeLink at once.
    m_token = token;
    m_tokenSecret = secret;
    emit requestTokenFinished(token, secret);
}

QUrl QDropbox::authorizeLink() const
{
    QUrl url = serviceUrl(QStringLiteral("/1/oauth/authorize"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("oauth_token"),
                       QString::fromLatin1(QUrl::toPercentEncoding(m_token)));
    url.setQuery(query);
    return url;
}

bool QDropbox::requestAccessTokenAndWait()
{
    QByteArray body;
    if (!run(post(signedUrl(QStringLiteral("/1/oauth/access_token"), Items(), Items())), &body))
        return false;
    QString token;
    QString secret;
    if (!readTokenPair(body, &token, &secret)) {
        m_lastFailed = true;
        m_lastError = CTranslate::t(QStringLiteral("The cloud service's reply was not understood."));
        return false;
    }
    m_token = token;
    m_tokenSecret = secret;
    return true;
}

QDropboxFileInfo QDropbox::requestMetadataAndWait(const QString &path)
{
    QByteArray body;
    QString cloudPath = path;
    if (!cloudPath.startsWith(QLatin1Char('/')))
        cloudPath.prepend(QLatin1Char('/'));
    const QUrl url = signedUrl(QStringLiteral("/1/metadata") + cloudPath, Items(), Items());
    if (!run(m_network->get(QNetworkRequest(url)), &body))
        return QDropboxFileInfo();
    const QDropboxFileInfo info = QDropboxFileInfo::fromJson(body);
    if (info.isValid())
        emit metadataReceived(QString::fromUtf8(body));
    return info;
}

// A failed request gives an account whose freeBytes() is 0, just like a full one; check isValid()
// first.
QDropboxAccount QDropbox::requestAccountInfoAndWait()
{
    QByteArray body;
    const QUrl url = signedUrl(QStringLiteral("/1/account/info"), Items(), Items());
    if (!run(m_network->get(QNetworkRequest(url)), &body))
        return QDropboxAccount();
    return QDropboxAccount::fromJson(body);
}

void QDropbox::logOut()
{
    m_token.clear();
    m_tokenSecret.clear();
}

void QDropbox::abortConnection()
{
    // Set first: abort() can emit finished at once, and finishReply reads this flag to tell an
    // abort from other failures.
    m_aborted = true;
    if (m_reply)
        m_reply->abort();
    if (m_tokenReply)
        m_tokenReply->abort();
    if (m_loop)
        m_loop->quit();
}
