#ifndef QDROPBOXFILE_H
#define QDROPBOXFILE_H

#include <QByteArray>
#include <QIODevice>
#include <QPointer>
#include <QString>

#include "sync/qdropboxfileinfo.h"

class QDropbox;
class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;

// One file in the cloud, as a sequential device over an in-memory buffer.
// Its requests (content download, chunk upload and commit, whole-file
// upload, delete, create folder) are synchronous for the caller: each runs a
// local event loop until its reply has been handled or abortOperation()
// ends it. In chunked mode a download hands each arriving piece to getData
// at once instead of keeping it, and flush() uploads the buffer as one chunk.
//
// A request fails on a reply error or a status of 400 or more (lastErrorCode
// holds the status, -1 without one); a download of a missing file (404)
// gives an empty file.
class QDropboxFile : public QIODevice
{
    Q_OBJECT
public:
    QDropboxFile(QDropbox *api, QObject *parent = nullptr);
    ~QDropboxFile() override;

    // Set by the user of the file, see above.
    bool chunkedMode = false;
    // Set by abortOperation(); cleared by open(), the uploads and the caller.
    bool aborted = false;

    void setFilename(const QString &filename) { m_filename = filename; }
    QString filename() const { return m_filename; }

    using QIODevice::open;
    // Reading (or appending) downloads the file first; writing starts empty.
    bool open(OpenMode mode) override;
    // Uploads the buffer: one chunk in chunked mode (the first with first
    // true), else the whole file.
    bool flush(bool first);
    using QIODevice::close;
    // Ends a write: commits the chunks under root/path, or uploads the file.
    // False when the commit or upload failed or was aborted.
    bool close(const QString &root, const QString &path);
    void abortOperation();
    bool removeFile(const QString &path, const QString &root);
    bool createFolder(const QString &path, const QString &root);

    bool isSequential() const override { return true; }
    qint64 pos() const override { return m_position; }
    bool seek(qint64 offset) override;
    bool reset() override;

    int lastErrorCode() const { return m_lastErrorCode; }
    // What went wrong with the last request, translated; empty when it went well.
    QString lastError() const { return m_lastError; }
    QString uploadId() const { return m_uploadId; }
    QString uploadOffset() const { return m_uploadOffset; }
    QByteArray bufferContent() const { return m_buffer ? *m_buffer : QByteArray(); }
    QDropboxFileInfo metadata() const { return m_metadata; }

signals:
    void getData(QByteArray dat);
    void progress(double val);
    void progressByte(double val);
    // A streamed download failed.
    void error();

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private slots:
    void networkRequestFinished(QNetworkReply *rply);
    void clacProgress(qint64 bytes, qint64 bytesTotal);
    void slotReadyRead();

private:
    enum WaitMode { Idle = 0, Content = 1, Write = 2 };
    bool getFileContent(const QString &filename);
    bool putChunked(bool first);
    bool putChunkedEnd(const QString &root, const QString &path);
    bool putFile();
    // Delete or create folder: a GET on the API path with root and path first.
    bool fileOperation(const QString &operation, const QString &path, const QString &root);
    void rplyFileContent(QNetworkReply *rply);
    void rplyFileWrite(QNetworkReply *rply);
    // The failure status of a finished reply: 0 for success, the HTTP status
    // from 400 up, -1 for a reply error without one.
    static int failureOf(QNetworkReply *rply);
    void wait(WaitMode mode);
    void ensureBuffer();

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    QByteArray *m_buffer = nullptr;
    QString m_filename;
    QString m_uploadId;
    QString m_uploadOffset;
    QDropbox *m_api;
    int m_waitMode = Idle;
    QEventLoop *m_eventLoop = nullptr;
    int m_lastErrorCode = 0;
    QString m_lastError;
    qint64 m_position = 0;
    QDropboxFileInfo m_metadata;
};

#endif // QDROPBOXFILE_H
