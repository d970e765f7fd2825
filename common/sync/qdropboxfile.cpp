/*
 * Reads and writes one cloud file through m_buffer and m_position, and makes its requests look
 * synchronous. A request method sends, then calls wait, which notes the expected kind of answer
 * and runs the event loop; networkRequestFinished hands the reply to rplyFileContent or
 * rplyFileWrite and ends the loop, after which the method judges m_lastErrorCode and aborted. A
 * chunked upload runs as open, write, flush(true), further writes with flush(false), then
 * close(root, path), with the id and offset of one reply going into the next request. A chunked
 * download leaves through getData while open is still running.
 */
#include "sync/qdropboxfile.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "net/download.h"
#include "sync/qdropbox.h"

QDropboxFile::QDropboxFile(QDropbox *api, QObject *parent)
    : QIODevice(parent), m_network(new QNetworkAccessManager(this)), m_api(api)
{
    connect(m_network, &QNetworkAccessManager::finished, this,
            &QDropboxFile::networkRequestFinished);
}

QDropboxFile::~QDropboxFile()
{
    delete m_buffer;
}

void QDropboxFile::ensureBuffer()
{
    if (!m_buffer)
        m_buffer = new QByteArray;
}

int QDropboxFile::failureOf(QNetworkReply *rply)
{
    // The HTTP status goes first: a 404 also sets a reply error and would otherwise come out as
    // -1, which getFileContent does not take for a missing file.
    const int status = rply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return status;
    return rply->error() == QNetworkReply::NoError ? 0 : -1;
}

void QDropboxFile::wait(WaitMode mode)
{
    // Set before the loop runs, because networkRequestFinished chooses the handler by it.
    m_waitMode = mode;
    if (!m_eventLoop)
        m_eventLoop = new QEventLoop(this);
    m_eventLoop->exec();
}

void QDropboxFile::networkRequestFinished(QNetworkReply *rply)
{
    rply->deleteLater();
    // After an abort the answer is not read and m_lastErrorCode stays as it was, so the request
    // methods test aborted as well.
    if (rply->isOpen() && !aborted) {
        if (m_waitMode == Write)
            rplyFileWrite(rply);
        else if (m_waitMode == Content)
            rplyFileContent(rply);
        else
            return;
    }
    if (m_eventLoop)
        m_eventLoop->exit();
}

void QDropboxFile::rplyFileContent(QNetworkReply *rply)
{
    m_lastErrorCode = failureOf(rply);
    m_lastError = m_lastErrorCode != 0 ? CDownload::failureText(rply) : QString();
    // In chunked mode slotReadyRead has already passed on the earlier pieces, so this is only the
    // tail. For a refused request it is the error body, which is read and dropped.
    const QByteArray rest = rply->readAll();
    if (m_lastErrorCode != 0) {
        // A stream that broke off loses bytes the reader has partly taken.
        if (chunkedMode && m_lastErrorCode != 404) {
            abortOperation();
            emit error();
        }
        return;
    }
    if (chunkedMode && !rest.isEmpty()) {
        emit getData(rest);
        return;
    }
    ensureBuffer();
    *m_buffer = rest;
    emit readyRead();
}

void QDropboxFile::rplyFileWrite(QNetworkReply *rply)
{
    m_lastErrorCode = failureOf(rply);
    m_lastError = m_lastErrorCode != 0 ? CDownload::failureText(rply) : QString();
    const QByteArray body = rply->readAll();
    if (m_lastErrorCode != 0)
        return;
    const QJsonDocument json = QJsonDocument::fromJson(body.trimmed());
    if (json.isObject()) {
        m_uploadId = json.object().value(QStringLiteral("upload_id")).toString();
        // Goes through qint64 because printing the double itself would turn 10000000 into "1e+07".
        // The answer to a delete or create-folder request lands here too and replaces both values,
        // so none may run between the chunks of an upload.
        m_uploadOffset = QString::number(qint64(json.object().value(QStringLiteral("offset")).toDouble()));
    } else {
        m_uploadId.clear();
        m_uploadOffset.clear();
    }
    emit bytesWritten(m_buffer ? m_buffer->size() : 0);
}

bool QDropboxFile::getFileContent(const QString &filename)
{
    const QUrl url = m_api->signedUrl(QStringLiteral("/1/files/") + filename, QDropbox::Items(),
                                      QDropbox::Items());
    // An earlier reply must not feed its pieces or progress into this download.
    if (m_reply)
        m_reply->disconnect(this);
    m_reply = m_network->get(QNetworkRequest(url));
    connect(m_reply, &QNetworkReply::downloadProgress, this, &QDropboxFile::clacProgress);
    if (chunkedMode)
        connect(m_reply, &QNetworkReply::readyRead, this, &QDropboxFile::slotReadyRead);
    m_lastErrorCode = 0;
    m_lastError.clear();
    wait(Content);
    if (m_lastErrorCode == 0 || m_lastErrorCode == 404) {
        if (m_lastErrorCode == 404) {
            ensureBuffer();
            m_buffer->clear();
        }
        m_reply = nullptr;
        return true;
    }
    return false;
}

void QDropboxFile::slotReadyRead()
{
    if (!m_reply || !m_reply->isOpen() || m_reply->error() != QNetworkReply::NoError) {
        abortOperation();
        emit error();
        return;
    }
    // The body of a refused request is no file content.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return;
    const QByteArray piece = m_reply->readAll();
    if (!piece.isEmpty())
        emit getData(piece);
}

bool QDropboxFile::putChunked(bool first)
{
    aborted = false;
    QDropbox::Items after;
    // The first chunk goes without id and offset; the service's reply supplies both for the next
    // one.
    if (!first)
        after << qMakePair(QStringLiteral("upload_id"), m_uploadId)
              << qMakePair(QStringLiteral("offset"), m_uploadOffset);
    ensureBuffer();
    const QUrl url = m_api->signedUrl(QStringLiteral("/1/chunked_upload"), QDropbox::Items(), after);
    m_reply = m_network->put(QNetworkRequest(url), *m_buffer);
    connect(m_reply, &QNetworkReply::uploadProgress, this, &QDropboxFile::clacProgress);
    m_lastErrorCode = 0;
    m_lastError.clear();
    wait(Write);
    if (aborted)
        return false;
    // Emptied whether or not the service took the chunk. The position goes back with it, as
    // writeData would otherwise insert beyond the end.
    m_buffer->clear();
    m_position = 0;
    return m_lastErrorCode == 0;
}

// Only commits: bytes still in the buffer are not sent, so the last chunk must be flushed before.
bool QDropboxFile::putChunkedEnd(const QString &root, const QString &path)
{
    if (aborted)
        return false;
    QDropbox::Items after;
    after << qMakePair(QStringLiteral("upload_id"), m_uploadId)
          << qMakePair(QStringLiteral("offset"), m_uploadOffset);
    const QUrl url = m_api->signedUrl(QStringLiteral("/1/commit_chunked_upload/") + root
                                          + QLatin1Char('/') + path,
                                      QDropbox::Items(), after);
    ensureBuffer();
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    m_reply = m_network->post(request, QByteArray("123"));
    m_lastErrorCode = 0;
    m_lastError.clear();
    wait(Write);
    return !aborted && m_lastErrorCode == 0;
}

bool QDropboxFile::putFile()
{
    aborted = false;
    QDropbox::Items after;
    after << qMakePair(QStringLiteral("overwrite"), QStringLiteral("true"));
    const QUrl url = m_api->signedUrl(QStringLiteral("/1/files_put/") + m_filename, QDropbox::Items(),
                                      after);
    ensureBuffer();
    QNetworkReply *reply = m_network->put(QNetworkRequest(url), *m_buffer);
    connect(reply, &QNetworkReply::uploadProgress, this, &QDropboxFile::clacProgress);
    m_lastErrorCode = 0;
    m_lastError.clear();
    wait(Write);
    return !aborted && m_lastErrorCode == 0;
}

// Unlike the uploads this does not clear aborted: with the flag left over from an earlier abort
// the request still goes out, but the result is false.
bool QDropboxFile::fileOperation(const QString &operation, const QString &path, const QString &root)
{
    QDropbox::Items before;
    before << qMakePair(QStringLiteral("root"), root) << qMakePair(QStringLiteral("path"), path);
    const QUrl url = m_api->signedUrl(QStringLiteral("/1/fileops/") + operation, before,
                                      QDropbox::Items(), false);
    ensureBuffer();
    m_network->get(QNetworkRequest(url));
    m_lastErrorCode = 0;
    m_lastError.clear();
    wait(Write);
    return !aborted && m_lastErrorCode == 0;
}

bool QDropboxFile::removeFile(const QString &path, const QString &root)
{
    return fileOperation(QStringLiteral("delete"), path, root);
}

bool QDropboxFile::createFolder(const QString &path, const QString &root)
{
    return fileOperation(QStringLiteral("create_folder"), path, root);
}

bool QDropboxFile::open(OpenMode mode)
{
    aborted = false;
    if (!QIODevice::open(mode))
        return false;
    ensureBuffer();
    const bool writing = mode & QIODevice::WriteOnly;
    // ReadOnly downloads; WriteOnly starts empty; WriteOnly with Append downloads and puts the
    // position at the end; adding Truncate to that starts empty again.
    const bool download = !writing || ((mode & QIODevice::Append) && !(mode & QIODevice::Truncate));
    if (!download) {
        m_buffer->clear();
        m_position = 0;
    } else {
        // getFileContent also returns true after an abort that left the error code at 0, hence the
        // second test.
        if (!getFileContent(m_filename) || aborted) {
            QIODevice::close();
            return false;
        }
        m_position = writing ? m_buffer->size() : 0;
    }
    // A failed metadata request does not fail the open; metadata() is then not valid.
    m_metadata = m_api->requestMetadataAndWait(m_filename);
    return true;
}

bool QDropboxFile::flush(bool first)
{
    if (aborted)
        return false;
    return chunkedMode ? putChunked(first) : putFile();
}

bool QDropboxFile::close(const QString &root, const QString &path)
{
    if (aborted) {
        QIODevice::close();
        return false;
    }
    if (!(openMode() & QIODevice::WriteOnly))
        return true;
    return chunkedMode ? putChunkedEnd(root, path) : putFile();
}

void QDropboxFile::abortOperation()
{
    // Set first, so that the finished signal raised by abort() finds it, and close below takes its
    // aborted branch without using the empty root and path.
    aborted = true;
    if (m_reply)
        m_reply->abort();
    if (m_eventLoop)
        m_eventLoop->exit();
    close(QString(), QString());
}

void QDropboxFile::clacProgress(qint64 bytes, qint64 bytesTotal)
{
    if (aborted)
        return;
    // In a chunked upload the total is that of the current chunk: 2500000 of 10000000 bytes gives
    // 25.
    emit progress(100.0 / double(bytesTotal) * double(bytes));
    emit progressByte(double(bytes));
}

qint64 QDropboxFile::readData(char *data, qint64 maxSize)
{
    if (!m_buffer || m_position >= m_buffer->size())
        return 0;
    // With 10 bytes buffered, position 8 and maxSize 4, this copies 2.
    const qint64 count = qMin<qint64>(maxSize, m_buffer->size() - m_position);
    memcpy(data, m_buffer->constData() + m_position, size_t(count));
    m_position += count;
    return count;
}

qint64 QDropboxFile::writeData(const char *data, qint64 size)
{
    ensureBuffer();
    // Inserts and does not overwrite: "XY" written at position 1 of "abcd" gives "aXYbcd"; at the
    // end it appends.
    m_buffer->insert(int(m_position), data, int(size));
    m_position += size;
    return size;
}

bool QDropboxFile::seek(qint64 offset)
{
    // An offset equal to the size is allowed: reading there gives 0 bytes and writing appends.
    if (!m_buffer || offset > m_buffer->size())
        return false;
    m_position = offset;
    return true;
}

bool QDropboxFile::reset()
{
    m_position = 0;
    return true;
}
