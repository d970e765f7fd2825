#ifndef QDROPBOX_H
#define QDROPBOX_H

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "sync/qdropboxaccount.h"
#include "sync/qdropboxfileinfo.h"

class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;

// The client of the cloud storage service (REST version 1, OAuth 1.0 with
// PLAINTEXT signatures), against a configurable base address: the token
// exchanges, metadata and account requests, and the signed addresses the
// cloud file builds its requests from. The waiting calls run a local event
// loop until the reply has come or abortConnection() ends the wait.
//
// Addresses, tokens and signatures are credentials: nothing here logs them.
class QDropbox : public QObject
{
    Q_OBJECT
public:
    enum OAuthMethod { Plaintext = 0 };
    typedef QList<QPair<QString, QString>> Items;

    QDropbox(const QString &appKey, const QString &appSecret, OAuthMethod method,
             const QUrl &baseUrl, QObject *parent = nullptr);

    void setToken(const QString &token) { m_token = token; }
    void setTokenSecret(const QString &secret) { m_tokenSecret = secret; }
    QString token() const { return m_token; }
    QString tokenSecret() const { return m_tokenSecret; }
    QString appKey() const { return m_appKey; }
    QString apiVersion() const { return QStringLiteral("1.0"); }
    QString signatureMethodString() const { return QStringLiteral("PLAINTEXT"); }
    QUrl baseUrl() const { return m_baseUrl; }

    // length random letters and digits.
    QString generateNonce(int length) const;
    // The "oauth_signature" value for a request (PLAINTEXT: the secrets
    // joined by "&", each percent-encoded; address and method do not enter).
    QString oAuthSign(const QUrl &url, const QString &method) const;
    // The address of path below the base, with the items `before`, the OAuth
    // items in their fixed order (the nonce and time stamp only with
    // withNonce, the token only when there is one), the items `after` and
    // last the signature.
    QUrl signedUrl(const QString &path, const Items &before, const Items &after,
                   bool withNonce = true) const;

    // Starts the request-token exchange; its end emits requestTokenFinished
    // and the client keeps the request token as its token pair. With
    // blocking the call waits for it.
    void requestToken(bool blocking = false);
    // The page on which the user allows the request token.
    QUrl authorizeLink() const;
    // Trades the allowed request token for the access pair, then token()
    // and tokenSecret() hold it. False (pair unchanged) on any failure.
    bool requestAccessTokenAndWait();
    // The metadata of a cloud path ("dropbox/..."); not valid when the
    // request failed or was aborted.
    QDropboxFileInfo requestMetadataAndWait(const QString &path);
    QDropboxAccount requestAccountInfoAndWait();

    // Forgets the token pair; the service is not contacted.
    void logOut();
    // Aborts the running requests and ends the wait; isAborted() until the
    // next request.
    void abortConnection();
    bool isAborted() const { return m_aborted; }
    // HTTP status of the last request (0 without one: no answer, refused
    // connection, abort); lastFailed() tells whether it counted as failure.
    int lastStatus() const { return m_lastStatus; }
    bool lastFailed() const { return m_lastFailed; }
    // What went wrong with the last request, translated (empty when it
    // went well or was aborted).
    QString lastError() const { return m_lastError; }

signals:
    // The service refused the token (401).
    void tokenExpired();
    void requestTokenFinished(QString token, QString secret);
    void metadataReceived(QString json);

private:
    // Sends and waits; false on a reply error, a status of 400 or more, or
    // an abort. A 401 emits tokenExpired().
    bool run(QNetworkReply *reply, QByteArray *body);
    QNetworkReply *post(const QUrl &url);
    // path below the base address, without a query.
    QUrl serviceUrl(const QString &path) const;
    // Reads "oauth_token" and "oauth_token_secret" of a form answer.
    static bool readTokenPair(const QByteArray &body, QString *token, QString *secret);
    // The status and body of a finished reply; false as run() tells.
    bool finishReply(QNetworkReply *reply, QByteArray *body);
    void takeRequestToken(const QByteArray &body);

    QString m_appKey;
    QString m_appSecret;
    QUrl m_baseUrl;
    QString m_token;
    QString m_tokenSecret;
    QNetworkAccessManager *m_network;
    QEventLoop *m_loop = nullptr;
    QPointer<QNetworkReply> m_reply;
    QPointer<QNetworkReply> m_tokenReply;
    bool m_aborted = false;
    int m_lastStatus = 0;
    bool m_lastFailed = false;
    QString m_lastError;
};

#endif // QDROPBOX_H
