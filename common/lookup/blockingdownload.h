#ifndef BLOCKINGDOWNLOAD_H
#define BLOCKINGDOWNLOAD_H

#include <QByteArray>
#include <QNetworkReply>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkRequest;

// One GET that the caller waits for in a local event loop, bounded in time
// and in size. Other events go on being delivered while it waits.
class CBlockingDownload
{
public:
    struct Result
    {
        bool finished = false;  // the whole reply arrived (within time and size)
        bool timedOut = false;
        bool capped = false;    // the reply was longer than allowed; body holds the start
        QNetworkReply::NetworkError error = QNetworkReply::UnknownNetworkError;
        int status = 0;         // HTTP status, 0 when there was none
        QUrl redirect;          // the Location of the reply, resolved against its URL
        QByteArray body;

        bool ok() const { return finished && error == QNetworkReply::NoError; }
    };

    // The reply is aborted on time-out, and when it grows past maxBytes.
    static Result get(QNetworkAccessManager *manager, const QNetworkRequest &request,
                      int timeoutMs, qint64 maxBytes);
};

#endif // BLOCKINGDOWNLOAD_H
