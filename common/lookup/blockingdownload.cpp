/*
 * Starts a GET and spins a local event loop until the reply finishes, the timer fires or the size
 * cap is hit. The outcome is then copied into the result and the reply released.
 */
#include "lookup/blockingdownload.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

CBlockingDownload::Result CBlockingDownload::get(QNetworkAccessManager *manager,
                                                 const QNetworkRequest &request, int timeoutMs,
                                                 qint64 maxBytes)
{
    Result result;
    // Events delivered during the wait may delete the reply; the guarded pointer then turns null.
    QPointer<QNetworkReply> reply = manager->get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);

    // Bytes are taken as they come so that a long reply never sits whole in
    // memory before it is cut.
    auto take = [&]() {
        if (!reply || result.capped)
            return;
        // Asks for one byte more than fits, to tell a full body from an overlong one: with
        // maxBytes 10 and 8 held it reads up to 3, and only an 11th byte sets capped.
        result.body += reply->read(maxBytes - result.body.size() + 1);
        if (result.body.size() > maxBytes) {
            result.body.truncate(int(maxBytes));
            result.capped = true;
            loop.quit();
        }
    };
    QObject::connect(reply.data(), &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply.data(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&]() {
        result.timedOut = true;
        loop.quit();
    });
    if (!reply->isFinished()) {
        timer.start(timeoutMs);
        loop.exec();
    }
    if (!reply)
        return result;

    // Takes the bytes still buffered at the end; this last read can set capped too.
    if (reply->isFinished() && !result.capped && !result.timedOut) {
        take();
        result.finished = !result.capped;
    }
    // Read before abort(), which would put its own cancel error here.
    result.error = reply->error();
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray location = reply->rawHeader("Location");
    if (!location.isEmpty())
        result.redirect = reply->url().resolved(QUrl::fromEncoded(location));
    if (!result.finished) {
        // abort() emits finished, which must not reach the local loop any more.
        reply->disconnect(&loop);
        reply->abort();
    }
    reply->deleteLater();
    return result;
}
