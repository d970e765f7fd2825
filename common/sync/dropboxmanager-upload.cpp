// Sending the attached collection as one sync packet: checked against the
// account's free space, cut into chunks of about 10 MB after whole records,
// and committed only when every chunk was taken.
#include "sync/dropboxmanager.h"

#include <QBuffer>
#include <QDir>

#include "collection/collectionpaths.h"
#include "collection/datafile.h"
#include "sync/qdropbox.h"
#include "sync/qdropboxaccount.h"
#include "sync/qdropboxfile.h"
#include "sync/syncpacket.h"
#include "sync/syncpacketwriter.h"

namespace {

const QString kRoot = QStringLiteral("dropbox");
const QString kFolderName = QStringLiteral("Pellinorkavest");

} // namespace

bool CDropBoxManager::prepareCloudFolder()
{
    // One time-out spans both metadata requests and the folder creation. When it fires,
    // connectError aborts the client and the file, so the aborted flags are tested after the
    // waits.
    m_timer.start(m_timeoutMs);
    m_client->requestMetadataAndWait(kRoot);
    if (m_client->isAborted()) {
        // The time-out has already said "Connection ERROR".
        m_timer.stop();
        return false;
    }
    if (m_client->lastFailed()) {
        m_timer.stop();
        // Only a refusal of the token calls for a new authorisation (the
        // refusal has cleared the stored pair and asked for a request
        // token); anything else keeps the tokens.
        if (m_client->lastStatus() != 401)
            connectionFailed(m_client->lastError());
        // With the flag down, requestToken ignores further refusals until the next operation
        // raises it again.
        reauthorize = false;
        return false;
    }
    // A failed answer for the folder is taken to mean that it does not exist yet, so creating it
    // is tried next.
    m_client->requestMetadataAndWait(cloudFolder());
    if (!m_client->isAborted() && m_client->lastFailed()
        && !m_file->createFolder(kFolderName, kRoot) && !m_file->aborted)
        emit error(tr2(QStringLiteral("Can't create working directory...")));
    m_timer.stop();
    return !m_client->isAborted() && !m_file->aborted;
}

// The margin is 4 percent plus 1 MiB: for files of 100,000,000 bytes, needed is 105,048,576, and
// the free space must be strictly greater. An abort returns false without a message of its own.
bool CDropBoxManager::checkFreeSpace(qint64 total)
{
    const QDropboxAccount account = m_client->requestAccountInfoAndWait();
    if (m_client->isAborted())
        return false;
    if (m_client->lastFailed()) {
        connectionFailed(m_client->lastError());
        return false;
    }
    const qint64 free = account.quota() - account.quotaNormal();
    const qint64 needed = qint64(double(total) * 1.04 + 1048576.0);
    if (free <= 0 || !(needed < free)) {
        emit error(tr2(QStringLiteral("Dropbox is full")));
        return false;
    }
    return true;
}

// Hands the gathered bytes to the cloud file and flushes them as one chunk; first marks the chunk
// that opens the upload. It empties the caller's array but knows nothing of the QBuffer over it,
// so the caller must seek that back to 0 before writing again.
bool CDropBoxManager::sendChunk(QByteArray &buffer, bool first)
{
    if (m_file->write(buffer) != buffer.size()) {
        connectionFailed(m_file->lastError());
        return false;
    }
    buffer.clear();
    const bool sent = m_file->flush(first);
    if (m_file->aborted)
        return false;
    if (!sent) {
        // A refused chunk ends the upload: nothing is committed.
        m_file->abortOperation();
        connectionFailed(m_file->lastError());
        return false;
    }
    return true;
}

// Every return after the progress signal is connected goes through here. A connection left behind
// would let a later transfer on the same m_file drive the upload's progress as well.
void CDropBoxManager::endUpload()
{
    disconnect(m_file, &QDropboxFile::progress, this, &CDropBoxManager::calcProgressUpload);
}

// Runs the whole upload within this call: cloud folder, local files, free space, header chunk,
// record chunks, commit. The steps report their own failures, so a false result from one of them
// only needs a return here.
void CDropBoxManager::msterSyncCyrBD()
{
    progressBase = progressStart = progressEnd = 0;
    // Lets requestToken start a new authorisation once if the service refuses the stored token
    // during this run.
    reauthorize = true;
    if (!m_collection || !configured() || !m_file)
        return;
    emit progress(0);
    pause(100);
    if (!prepareCloudFolder())
        return;

    const QString collectionFile = QDir(m_collection->folder).filePath(m_collection->fileName);
    const QString base = CCollectionPaths::baseName(collectionFile);
    const QFileInfo fileInfo(collectionFile);
    const QString companion = fileInfo.absolutePath() + QLatin1Char('/') + base;
    // A dotted name keeps its attached files beside the file's full name.
    const QString attached = fileInfo.absolutePath() + QLatin1Char('/')
                             + CCollectionPaths::stripSuffix(fileInfo.fileName())
                             + QStringLiteral("/custom-files");
    const QString packetName = CSyncPacket::packetFileName(base, m_collection->doc.title,
                                                           m_collection->doc.identity);
    m_file->chunkedMode = true;
    m_file->setFilename(cloudFolder() + QLatin1Char('/') + packetName);
    if (!m_file->open(QIODevice::WriteOnly)) {
        connectionFailed(m_file->lastError());
        return;
    }
    if (!fileInfo.isFile()) {
        emit error(tr2(QStringLiteral("Open DB ERROR")));
        return;
    }
    CSyncPacketWriter writer;
    if (!writer.prepare(collectionFile, companion, attached)) {
        emit error(writer.error());
        return;
    }
    qint64 total = fileInfo.size();
    for (const QFileInfo &file : writer.files())
        total += file.size();
    if (!checkFreeSpace(total))
        return;

    QByteArray buffer;
    QBuffer out(&buffer);
    out.open(QIODevice::WriteOnly);
    if (!writer.writeHeader(&out)) {
        emit error(tr2(QStringLiteral("Open DB ERROR")));
        return;
    }
    connect(m_file, &QDropboxFile::progress, this, &CDropBoxManager::calcProgressUpload);
    progressEnd = 10;
    if (!sendChunk(buffer, true))
        return endUpload();
    // sendChunk cleared the array but the QBuffer kept its old position; without this the next
    // record would be written at that offset, with a gap before it.
    out.seek(0);
    emit progress(10);
    progressBase = progressStart = 10;
    progressEnd = 100;
    const int count = writer.files().size();
    // The header chunk takes the bar to 10 and the files share the other 90: 45 files give steps
    // of 2. qMax avoids a division by zero when there are no files.
    const double step = 90.0 / double(qMax(1, count));
    double share = 10;
    for (int i = 0; i < count; ++i) {
        if (!writer.writeRecord(&out, i)) {
            emit error(tr2(QStringLiteral("Open DB ERROR")));
            return endUpload();
        }
        const double end = share + step;
        // The size is tested only after a whole record, so a chunk may exceed kChunkBytes by part
        // of a record, and small files gather until the limit is passed. The progress range then
        // covers them all: with steps of 2, a first chunk sent after the fourth file runs from 10
        // to 18.
        if (buffer.size() > kChunkBytes) {
            progressEnd = end;
            if (!sendChunk(buffer, false))
                return endUpload();
            out.seek(0);
            progressBase = progressStart = end;
        }
        share = end;
        if (m_file->aborted)
            return endUpload();
    }
    // Sends the records gathered since the last cut, which never reached the limit.
    if (!buffer.isEmpty() && !sendChunk(buffer, false))
        return endUpload();
    const bool committed = m_file->close(kRoot, kFolderName + QLatin1Char('/') + packetName);
    endUpload();
    if (m_file->aborted)
        return;
    // The call with arguments above commits the upload; this one, named by its base class, only
    // closes the device.
    m_file->QIODevice::close();
    if (!committed) {
        connectionFailed(m_file->lastError());
        return;
    }
    emit progress(100);
    emit complite(tr2(QStringLiteral("Synchronization successful")));
    reauthorize = false;
}
