#ifndef FAKECLOUDSERVER_H
#define FAKECLOUDSERVER_H

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// A cloud storage service on 127.0.0.1 that speaks the REST version 1 calls
// the cloud client makes, with OAuth 1.0 PLAINTEXT: token exchanges, the
// authorisation page, metadata, account quota, downloads, chunked and
// whole-file uploads, delete and create folder. Files live in memory (or,
// for big transfers, are served from a local file).
//
// Every request is checked: the OAuth items must come in their fixed order
// with the signature last, the consumer key and the PLAINTEXT signature must
// match, and resources need the access token. A fault is answered 401 and
// noted in oauthFaults. Faults can be injected: a status for the next
// requests, a stall (no answer), one-byte pieces and a close mid-body.
class CFakeCloudServer : public QObject
{
    Q_OBJECT
public:
    enum Delivery { Whole, OneBytePieces, CloseMidBody, Stall };

    CFakeCloudServer(const QString &appKey, const QString &appSecret, QObject *parent = nullptr);
    ~CFakeCloudServer() override;

    // "http://127.0.0.1:port".
    QString base() const;

    // Cloud paths "dropbox/..." to their bytes.
    QMap<QString, QByteArray> files;
    // Cloud paths served from a local file (no copy in memory).
    QMap<QString, QString> diskFiles;
    QSet<QString> folders;
    QDateTime modified = QDateTime(QDate(2026, 12, 1), QTime(10, 20, 30), Qt::UTC);
    qint64 quota = 1000000000;

    QString requestToken = QStringLiteral("req+tok/1");
    QString requestSecret = QStringLiteral("req&secret=1");
    QString accessToken = QStringLiteral("acc tok 2");
    QString accessSecret = QStringLiteral("acc&secret/2");
    bool authorized = false;

    // The next failCount requests (-1: all) whose path contains failPath are
    // answered with failStatus.
    int failStatus = 0;
    int failCount = 0;
    QString failPath;
    Delivery delivery = Whole;

    // "METHOD target" of every request, in order.
    QStringList requests;
    // Raw request targets, for the signature oracle.
    QStringList targets;
    QStringList oauthFaults;

    qint64 usedBytes() const;

private:
    struct sRequest
    {
        QByteArray method;
        QByteArray target;
        QByteArray body;
    };
    struct sStream;

    void onReadyRead(QTcpSocket *socket);
    void handle(QTcpSocket *socket, const sRequest &request);
    // Empty when the OAuth items are in order and signed; otherwise the fault.
    QString checkOAuth(const QList<QPair<QString, QString>> &items, bool needNonce, bool needToken,
                       QString *token) const;
    void reply(QTcpSocket *socket, int status, const QByteArray &body,
               const QByteArray &type = "application/json");
    void sendFile(QTcpSocket *socket, const QString &path);
    void pump(QTcpSocket *socket);
    QByteArray metadataJson(const QString &path, bool *found) const;
    QByteArray entryJson(const QString &path, bool dir, qint64 bytes) const;

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QTcpSocket *, sStream *> m_streams;
    QMap<QString, QByteArray> m_uploads;
    int m_nextUpload = 1;
};

#endif // FAKECLOUDSERVER_H
