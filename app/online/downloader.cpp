/*
 * Turns an asynchronous GET into a blocking call: get() sends the request, runs a nested event
 * loop until the reply finishes, stalls, outgrows the cap or is cancelled, and then decides
 * whether the body is handed over. m_reply and m_loop point at the transfer under way so that
 * cancel() can reach it, which leaves room for one get() at a time. Nothing here resets
 * m_cancelled, so a cancel lasts as long as the object.
 */
#include "online/downloader.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

CDownloader::CDownloader(QObject *parent)
    : QObject(parent)
{
}

void CDownloader::setRawHeader(const QByteArray &name, const QByteArray &value)
{
    m_headers.append(qMakePair(name, value));
}

bool CDownloader::isSecureAddress(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

void CDownloader::cancel()
{
    // Set before abort(), which gives the reply an error of its own; get() tests this flag first
    // and so reports the cancel.
    m_cancelled = true;
    if (m_reply)
        m_reply->abort();
    if (m_loop)
        m_loop->quit();
}

bool CDownloader::get(const QUrl &url, QByteArray &body, QString *error)
{
    body.clear();
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (m_cancelled)
        return fail(QStringLiteral("cancelled"));
    if (!url.isValid() || (m_secureOnly && !isSecureAddress(url)))
        return fail(QStringLiteral("address refused: ") + url.toString());

    QNetworkRequest request(url);
    for (const auto &header : qAsConst(m_headers))
        request.setRawHeader(header.first, header.second);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    bool tooLarge = false;
    QNetworkReply *reply = m_nam.get(request);
    m_reply = reply;
    m_loop = &loop;

    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, [&]() {
        timedOut = true;
        reply->abort();
        loop.quit();
    });
    // A slow but moving transfer is not stalled: every arrival restarts the clock.
    connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        timer.start(m_timeoutMs);
        // total is -1 while the length is unknown, so received is tested too; an announced length
        // over the cap ends the transfer early.
        if (received > m_maxBytes || total > m_maxBytes) {
            tooLarge = true;
            reply->abort();
            loop.quit();
            return;
        }
        emit progress(received, total);
    });
    timer.start(m_timeoutMs);
    // A quit() that comes before exec() is lost, so a reply that has already finished must not be
    // waited for.
    if (!reply->isFinished())
        loop.exec();
    timer.stop();
    // The loop lives in this call's stack frame, so a later cancel() must not find it.
    m_loop = nullptr;
    m_reply = nullptr;

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool finished = reply->isFinished();
    const QNetworkReply::NetworkError networkError = reply->error();
    if (finished && networkError == QNetworkReply::NoError && !tooLarge && !timedOut && !m_cancelled)
        body = reply->readAll();
    const QString errorText = reply->errorString();
    reply->abort();
    reply->deleteLater();

    // An aborted reply carries a network error as well, so the causes flagged here are reported
    // before that error is looked at.
    if (m_cancelled)
        return fail(QStringLiteral("cancelled"));
    if (timedOut)
        return fail(QStringLiteral("timed out"));
    if (tooLarge || body.size() > m_maxBytes) {
        body.clear();
        return fail(QStringLiteral("too large"));
    }
    if (networkError != QNetworkReply::NoError)
        return fail(errorText);
    if (status >= 400) {
        body.clear();
        return fail(QStringLiteral("HTTP status %1").arg(status));
    }
    if (body.isEmpty())
        return fail(QStringLiteral("empty reply"));
    return true;
}
