#ifndef DOWNLOAD_H
#define DOWNLOAD_H

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

#include "net/downloadlimits.h"

class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;
class CPartFile;
class QFile;

// One GET of outside content, bounded by its limits: the address rules, a
// size cap checked as the bytes arrive, an idle time-out that restarts with
// every byte (silence measured on the program's steady clock, CSystemSources)
// and a deadline for the whole request. The body goes to memory
// (never more than the cap) or, for files, straight into a temporary file
// beside the target, which takes the target's place only when the reply is
// complete and passes the caller's check. The temporary file is a part of
// this run (CPartFile): what a stopped run leaves there goes at a later start.
//
// start() returns at once and finished() follows; wait() runs a local event
// loop until then (the window keeps working meanwhile). Every download of
// the program goes through this class.
class CDownload : public QObject
{
    Q_OBJECT
public:
    enum Outcome {
        Pending,     // not started, or still running
        Complete,    // the whole body arrived with a good status
        Refused,     // the address (or a redirect's) broke the rules: nothing sent
        Unreachable, // no answer at all: offline, refused, unknown host
        Idle,        // no byte arrived for the idle time
        Deadline,    // the whole request took longer than allowed
        TooLarge,    // the body grew past the cap
        HttpError,   // a status of 400 or more, or a redirect not followed
        Failed,      // the transfer broke off after the answer began
        Rejected,    // file target: empty, or refused by the caller's check
        NotStored,   // file target: could not be written or put in place
        Cancelled
    };

    struct Result
    {
        Outcome outcome = Pending;
        int status = 0;       // HTTP status, 0 without an answer
        QString statusText;   // the server's reason phrase
        QUrl url;             // the address asked last
        QUrl redirect;        // a redirect's target that was not followed
        QByteArray body;      // memory target: what arrived, at most the cap
        qint64 received = 0;  // body bytes of the last answer
        QString errorText;    // the transfer's own words, for the log

        bool ok() const { return outcome == Complete; }
        bool timedOut() const { return outcome == Idle || outcome == Deadline; }
        // What went wrong, translated, for a message or the status line;
        // empty for a complete download.
        QString reason() const;
    };

    // Without a manager the download makes its own.
    explicit CDownload(QNetworkAccessManager *manager, const CDownloadLimits &limits,
                       QObject *parent = nullptr);
    ~CDownload() override;

    // Streams the body into a part beside path (its folder must exist); a
    // complete, non-empty reply that check accepts (given the part's path)
    // is then renamed over path in one step. Call before start().
    void setTargetFile(const QString &path, std::function<bool(const QString &)> check = {});

    void start(const QNetworkRequest &request);
    void start(const QUrl &url) { start(QNetworkRequest(url)); }
    // Waits in a local event loop until the download has ended.
    const Result &wait();

    bool isFinished() const { return m_result.outcome != Pending; }
    const Result &result() const { return m_result; }
    const CDownloadLimits &limits() const { return m_limits; }

    // "The site could not be reached.", translated.
    static QString unreachableText();
    // Whether a finished reply never reached a server that answered:
    // offline, refused, unknown host (as opposed to an error status).
    static bool isConnectionFailure(const QNetworkReply *reply);

    // What went wrong with a finished reply of any request, translated, as
    // reason() says it; empty for a good reply.
    static QString failureText(const QNetworkReply *reply);

    // One blocking GET into memory.
    static Result get(QNetworkAccessManager *manager, const QNetworkRequest &request,
                      const CDownloadLimits &limits);

public slots:
    // Ends the download at once (Cancelled); nothing is stored.
    void cancel();

signals:
    void progress(qint64 received, qint64 total);
    void finished();

private:
    void send(const QNetworkRequest &request);
    void take();
    // Counts the silence from now.
    void restartIdle();
    void idleTimerFired();
    void replyFinished();
    void end(Outcome outcome);
    void dropReply();
    bool allowed(const QUrl &url) const;
    Outcome storeFile();

    QNetworkAccessManager *m_manager;
    std::unique_ptr<QNetworkAccessManager> m_ownManager;
    CDownloadLimits m_limits;
    QNetworkRequest m_request;
    QPointer<QNetworkReply> m_reply;
    QTimer m_idle;
    qint64 m_lastActivity = 0; // on the steady clock
    QTimer m_deadline;
    int m_redirects = 0;
    QString m_targetPath;
    std::function<bool(const QString &)> m_check;
    std::unique_ptr<CPartFile> m_part;
    std::unique_ptr<QFile> m_file;
    QEventLoop *m_loop = nullptr;
    Result m_result;
};

#endif // DOWNLOAD_H
