#ifndef DOWNLOADER_H
#define DOWNLOADER_H

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

class QEventLoop;
class QNetworkReply;

// Fetches files from the maker's services one after another, each in a local
// event loop so the window stays responsive. Every request has its own
// time-out, restarted whenever bytes arrive; a reply is refused on a network
// error, an HTTP status of 400 or more, an empty body or a body over the
// size cap. cancel() aborts the request in flight and refuses every later one.
class CDownloader : public QObject
{
    Q_OBJECT
public:
    explicit CDownloader(QObject *parent = nullptr);

    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    void setRawHeader(const QByteArray &name, const QByteArray &value);
    // Only addresses that pass isSecureAddress are fetched.
    void setSecureOnly(bool on) { m_secureOnly = on; }

    // Fetches url into body; false with error filled when the reply is refused.
    bool get(const QUrl &url, QByteArray &body, QString *error = nullptr);

    bool isCancelled() const { return m_cancelled; }
    // https anywhere, or http to this machine (the loopback address).
    static bool isSecureAddress(const QUrl &url);

public slots:
    void cancel();

signals:
    void progress(qint64 received, qint64 total);

private:
    QNetworkAccessManager m_nam;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QNetworkReply *m_reply = nullptr;
    QEventLoop *m_loop = nullptr;
    int m_timeoutMs = 30000;
    qint64 m_maxBytes = 256 * 1024 * 1024;
    bool m_secureOnly = false;
    bool m_cancelled = false;
};

#endif // DOWNLOADER_H
