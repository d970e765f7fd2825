/*
 * Runs one GET under limits on address, size, silence and total time, into memory or a file.
 * start() checks the address, prepares the part file and sends; from then on the reply's signals
 * and two timers drive the work. A finished reply leads either to another send for a redirect or
 * to a final outcome. Every outcome is set in end(), and the handlers treat anything but Pending
 * in the shared result as a sign to stop.
 */
#include "net/download.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QFile>

#include "net/webaddress.h"
#include "platform/partfile.h"
#include "platform/systemsources.h"
#include "settings/translate.h"

namespace {
// What Qt may hold of a reply before it is read; the body itself goes to
// its target as it arrives.
const qint64 kReadBuffer = 1024 * 1024;
const qint64 kChunk = 64 * 1024;

// Other 3xx codes, such as 304, are left out, so a Location header sent with them is not followed.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Errors of the connection itself (Qt numbers them below 100), as opposed
// to what a server answered.
bool isConnectionError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error != QNetworkReply::OperationCanceledError
           && int(error) < 100;
}
} // namespace

QString CDownload::Result::reason() const
{
    switch (outcome) {
    case Pending:
    case Complete:
        return QString();
    case Refused:
        return CTranslate::t(QStringLiteral("The address is not allowed."));
    case Unreachable:
        return unreachableText();
    case Idle:
        return CTranslate::t(QStringLiteral("The site stopped answering."));
    case Deadline:
        return CTranslate::t(QStringLiteral("The download took too long."));
    case TooLarge:
        return CTranslate::t(QStringLiteral("The download was larger than allowed."));
    case HttpError:
        // Status 404 with the phrase "Not Found" gives "The server answered: 404 Not Found"; the
        // server's own phrase stays untranslated.
        if (status > 0)
            return CTranslate::t(QStringLiteral("The server answered:")) + QLatin1Char(' ')
                   + QString::number(status)
                   + (statusText.isEmpty() ? QString() : QLatin1Char(' ') + statusText);
        return CTranslate::t(QStringLiteral("The server sent no usable answer."));
    case Failed:
        return CTranslate::t(QStringLiteral("The download broke off."));
    case Rejected:
        return CTranslate::t(QStringLiteral("The download is not what was expected."));
    case NotStored:
        return CTranslate::t(QStringLiteral("The download could not be stored."));
    case Cancelled:
        return CTranslate::t(QStringLiteral("Cancelled"));
    }
    return QString();
}

CDownload::CDownload(QNetworkAccessManager *manager, const CDownloadLimits &limits, QObject *parent)
    : QObject(parent), m_manager(manager), m_limits(limits)
{
    // A manager passed in stays the caller's; one made here is owned and goes with the download.
    if (!m_manager) {
        m_ownManager.reset(new QNetworkAccessManager);
        m_manager = m_ownManager.get();
    }
    // The idle timer is the download's child "idle": a test that holds the
    // steady clock waits for it to look.
    m_idle.setParent(this);
    m_idle.setObjectName(QStringLiteral("idle"));
    m_idle.setSingleShot(true);
    m_deadline.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, &CDownload::idleTimerFired);
    connect(&m_deadline, &QTimer::timeout, this, [this]() { end(Deadline); });
}

// Destroying a running download is silent: end() is not called, so finished() is not emitted. The
// members then go in reverse order of declaration, the file before its part, and the idle timer
// before the QObject base would delete it as a child.
CDownload::~CDownload()
{
    m_check = nullptr;
    dropReply();
}

// An empty path leaves the download with its memory target.
void CDownload::setTargetFile(const QString &path, std::function<bool(const QString &)> check)
{
    m_targetPath = path;
    m_check = std::move(check);
}

bool CDownload::allowed(const QUrl &url) const
{
    return m_limits.secureOnly ? CWebAddress::isSecure(url) : CWebAddress::isWeb(url);
}

void CDownload::start(const QNetworkRequest &request)
{
    // A download runs once: a second start() is ignored, as is one after cancel().
    if (m_reply || isFinished())
        return;
    // Kept because a redirect sends it again with a new address.
    m_request = request;
    // Redirects are followed here, under the same rules as the first address.
    m_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_result.url = request.url();
    if (!allowed(request.url())) {
        end(Refused);
        return;
    }
    if (!m_targetPath.isEmpty()) {
        // Named and recorded as a part of this run, so that what a stopped
        // run leaves is removed at a later start.
        m_part.reset(new CPartFile(m_targetPath));
        m_file.reset(new QFile(m_part->path()));
        if (!m_part->isReady() || !m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            end(NotStored);
            return;
        }
    }
    // Started here and not in send(), so one deadline spans all redirects. Zero or less becomes 1
    // ms and does not switch the deadline off.
    m_deadline.start(qMax(1, m_limits.deadlineMs));
    send(m_request);
}

// Runs once for the first address and once for each redirect followed. Everything counted or
// stored for the previous answer is reset, so the size cap applies to each answer by itself.
void CDownload::send(const QNetworkRequest &request)
{
    m_result.url = request.url();
    m_result.body.clear();
    m_result.received = 0;
    m_result.status = 0;
    m_result.statusText.clear();
    if (m_file) {
        // The body of a redirect may already be in the part; without this it would stand in front
        // of the real content.
        m_file->resize(0);
        m_file->seek(0);
    }
    QNetworkReply *reply = m_manager->get(request);
    m_reply = reply;
    // With a bounded buffer Qt stops reading from the connection until take() makes room, so a
    // fast server cannot fill memory.
    reply->setReadBufferSize(kReadBuffer);
    connect(reply, &QNetworkReply::readyRead, this, &CDownload::take);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply]() {
        m_result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        m_result.statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        restartIdle();
    });
    // An unknown length arrives as -1 and passes the size test; take() then enforces the cap on
    // the actual bytes.
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // A file target refuses a body announced too large before it comes;
        // a memory target keeps the start of it.
        if (m_file && total > m_limits.maxBytes) {
            end(TooLarge);
            return;
        }
        emit progress(received, total);
    });
    connect(reply, &QNetworkReply::finished, this, &CDownload::replyFinished);
    restartIdle();
}

// Empties the reply's buffer, since bytes left there bring no new readyRead. With a cap of 100000,
// a first chunk of 65536 leaves room for 34464; a second full chunk is cut to that and ends the
// download as TooLarge. A body of exactly the cap is accepted.
void CDownload::take()
{
    if (!m_reply || isFinished())
        return;
    bool arrived = false;
    for (;;) {
        const QByteArray chunk = m_reply->read(kChunk);
        if (chunk.isEmpty())
            break;
        arrived = true;
        const qint64 room = m_limits.maxBytes - m_result.received;
        const QByteArray kept = chunk.size() > room ? chunk.left(int(qMax<qint64>(0, room))) : chunk;
        if (m_file) {
            // A short write, as on a full disk, ends the download before the part can pass for
            // whole.
            if (m_file->write(kept) != kept.size()) {
                end(NotStored);
                return;
            }
        } else {
            m_result.body += kept;
        }
        m_result.received += kept.size();
        if (kept.size() < chunk.size()) {
            end(TooLarge);
            return;
        }
    }
    // Silence is counted from the last byte.
    if (arrived)
        restartIdle();
}

void CDownload::restartIdle()
{
    // An idle limit of zero or less switches this time-out off; the deadline still applies.
    if (m_limits.idleMs <= 0)
        return;
    m_lastActivity = CSystemSources::steadyMSecs();
    m_idle.start(m_limits.idleMs);
}

void CDownload::idleTimerFired()
{
    // The steady clock decides, the timer only looks: a timer may fire a
    // little early, and a test holds the clock.
    const qint64 silent = CSystemSources::steadyMSecs() - m_lastActivity;
    // With a limit of 30000 ms and 29990 ms of silence, the timer is set again for the remaining
    // 10 ms.
    if (silent >= m_limits.idleMs) {
        end(Idle);
        return;
    }
    m_idle.start(int(qBound<qint64>(1, m_limits.idleMs - qMax<qint64>(0, silent), m_limits.idleMs)));
}

// Sorts a finished reply into a redirect or an outcome. The order of the tests matters, because Qt
// also reports a status such as 404 as a network error, which would otherwise come out as Failed.
void CDownload::replyFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply || isFinished())
        return;
    // Bytes may still be waiting when the reply finishes. Taking them can end the download as
    // TooLarge or NotStored, hence the second check.
    take();
    if (isFinished())
        return;
    m_result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_result.statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QNetworkReply::NetworkError error = reply->error();
    m_result.errorText = error == QNetworkReply::NoError ? QString() : reply->errorString();

    const QByteArray location = reply->rawHeader("Location");
    if (isRedirect(m_result.status) && !location.isEmpty()) {
        // Location may be relative: from /books/list, "item" leads to /books/item.
        const QUrl target = reply->url().resolved(QUrl::fromEncoded(location));
        // With a maximum of 3, the fourth redirect is not followed; its target is kept in the
        // result. A maximum of 0 follows none.
        if (m_redirects >= m_limits.maxRedirects) {
            m_result.redirect = target;
            end(HttpError);
            return;
        }
        if (!allowed(target)) {
            m_result.redirect = target;
            end(Refused);
            return;
        }
        ++m_redirects;
        // The old reply has to be let go first, because send() overwrites m_reply.
        dropReply();
        QNetworkRequest next(m_request);
        next.setUrl(target);
        send(next);
        return;
    }
    if (isConnectionFailure(reply)) {
        end(Unreachable);
        return;
    }
    // A redirect status that gets this far came without a Location header.
    if (m_result.status >= 400 || isRedirect(m_result.status)) {
        end(HttpError);
        return;
    }
    // A status below 400 arrived but the transfer did not end well, for example when the server
    // closed the connection in mid-body.
    if (error != QNetworkReply::NoError) {
        end(Failed);
        return;
    }
    end(m_file ? storeFile() : Complete);
}

// Returns the outcome for end() to set. On an early return the file and part are left in place,
// and end() releases them.
CDownload::Outcome CDownload::storeFile()
{
    // The timers stop first, so that a slow check or one that runs an event loop is not cut off by
    // a time-out.
    m_idle.stop();
    m_deadline.stop();
    if (m_result.received == 0)
        return Rejected;
    // The part is synced as it is put in place.
    const bool written = m_file->flush();
    // Closed before the check, which opens the part by its path and must find all of it there.
    m_file->close();
    if (!written || m_file->error() != QFileDevice::NoError)
        return NotStored;
    if (m_check && !m_check(m_part->path()))
        return Rejected;
    m_file.reset();
    if (!m_part->commit())
        return NotStored;
    m_part.reset();
    return Complete;
}

// The first outcome wins; later calls do nothing. The outcome is set before anything is torn down,
// so that a handler called late returns at once. finished() is posted with the download as its
// context, so destroying the download first cancels it.
void CDownload::end(Outcome outcome)
{
    if (isFinished())
        return;
    m_result.outcome = outcome;
    m_idle.stop();
    m_deadline.stop();
    dropReply();
    // After Complete, storeFile() has already released both. Otherwise the file is closed before
    // its part is dropped.
    if (outcome != Complete) {
        // The part goes; the target stays as it was.
        m_file.reset();
        m_part.reset();
    }
    if (m_loop)
        m_loop->quit();
    // Always after start() has returned, so that a caller can keep the
    // download before its end is announced.
    QTimer::singleShot(0, this, &CDownload::finished);
}

// The pointer is cleared and the signals are disconnected before abort(), which emits finished()
// at once and would re-enter replyFinished(). The reply is deleted later because this may run
// inside one of its own signals.
void CDownload::dropReply()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
}

// Works before start() too, and the later start() then does nothing.
void CDownload::cancel()
{
    if (!isFinished())
        end(Cancelled);
}

// Returns at once if the download has ended; otherwise the loop runs until end() quits it, so
// something must start or cancel the download. Waits can nest: m_loop is the innermost, and each
// one restores and quits the next as it unwinds. The reference lives as long as the download.
const CDownload::Result &CDownload::wait()
{
    if (!isFinished()) {
        QEventLoop loop;
        QEventLoop *outer = m_loop;
        m_loop = &loop;
        loop.exec();
        m_loop = outer;
        // A wait that began outside ends it too.
        if (outer && isFinished())
            outer->quit();
    }
    return m_result;
}

QString CDownload::unreachableText()
{
    return CTranslate::t(QStringLiteral("The site could not be reached."));
}

// The missing status tells the cases apart: an unknown host has none, while a connection closed
// after a 200 has one and does not count. A null reply gives false.
bool CDownload::isConnectionFailure(const QNetworkReply *reply)
{
    return reply && isConnectionError(reply->error())
           && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

// Builds a temporary result so that the wording comes from reason(). Connection failures are
// tested first, then the status, then the remaining errors; a null reply gives an empty text.
QString CDownload::failureText(const QNetworkReply *reply)
{
    if (!reply)
        return QString();
    Result result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    if (isConnectionFailure(reply))
        result.outcome = Unreachable;
    else if (result.status >= 400)
        result.outcome = HttpError;
    else if (reply->error() == QNetworkReply::OperationCanceledError)
        result.outcome = Cancelled;
    else if (reply->error() != QNetworkReply::NoError)
        result.outcome = Failed;
    else
        result.outcome = Complete;
    return result.reason();
}

// The result is returned as a copy, since the download itself ends with this call. Failures are
// found in its outcome.
CDownload::Result CDownload::get(QNetworkAccessManager *manager, const QNetworkRequest &request,
                                 const CDownloadLimits &limits)
{
    CDownload download(manager, limits);
    download.start(request);
    return download.wait();
}
