/*
 * Connects a collection to the cloud service and supplies what sending and receiving share:
 * authorisation, the packet list, time-outs, progress and failure messages. init comes first and
 * creates the client and file only when the settings give a usable address. A refused token leads
 * through requestToken to a signal carrying the authorisation link; once the user has agreed,
 * requestAccessToken stores the new pair and lists the packets. A time-out reaches connectError,
 * which aborts client and file, so code that waited must test their aborted state before going on.
 */
#include "sync/dropboxmanager.h"

#include <QEventLoop>
#include <QtMath>

#include "collection/datafile.h"
#include "settings/appsettings.h"
#include "settings/translate.h"
#include "sync/cloudsettings.h"
#include "sync/qdropbox.h"
#include "sync/qdropboxfile.h"
#include "sync/syncpacket.h"

CDropBoxManager::CDropBoxManager(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CDropBoxManager::connectError);
}

CDropBoxManager::~CDropBoxManager() = default;

QString CDropBoxManager::tr2(const QString &text) const
{
    // Texts go through the one translation table of the program.
    return m_collection ? CTranslate::t(text) : text;
}

void CDropBoxManager::init(CDataFile *dat)
{
    m_collection = dat;
    if (!dat)
        return;
    // The engine works with the newest client and file only: the earlier
    // ones would stay idle until the engine goes.
    delete m_file;
    // The file was built on this client, so it is deleted first.
    delete m_client;
    m_configError.clear();
    const QUrl base = CCloudSettings::serviceUrl(dat->settings, &m_configError);
    if (!base.isValid())
        return;
    m_client = new QDropbox(CCloudSettings::appKey(dat->settings),
                            CCloudSettings::appSecret(dat->settings), QDropbox::Plaintext, base,
                            this);
    m_file = new QDropboxFile(m_client, this);
    if (dat->settings) {
        m_client->setToken(dat->settings->cloudToken);
        m_client->setTokenSecret(dat->settings->cloudTokenSecret);
    }
    // The names cross here: the client's tokenExpired starts requestToken, while this class's own
    // tokenExpired runs once the request token has arrived.
    connect(m_client, &QDropbox::tokenExpired, this, &CDropBoxManager::requestToken);
    connect(m_client, &QDropbox::requestTokenFinished, this, &CDropBoxManager::tokenExpired);
    connect(m_client, &QDropbox::metadataReceived, this, &CDropBoxManager::connectDropBox);
    connect(m_file, &QDropboxFile::getData, this, &CDropBoxManager::getData);
    connect(m_file, &QDropboxFile::error, this, &CDropBoxManager::connectError);
}

bool CDropBoxManager::configured()
{
    if (m_client)
        return true;
    emit error(m_configError.isEmpty() ? tr2(QStringLiteral("Cloud storage is not configured."))
                                       : m_configError);
    return false;
}

// Changes only the settings object in memory; nothing is saved to disk here.
void CDropBoxManager::storeTokens(const QString &token, const QString &secret)
{
    if (m_collection && m_collection->settings) {
        m_collection->settings->cloudToken = token;
        m_collection->settings->cloudTokenSecret = secret;
    }
}

// Acts at most once for each time an operation raises reauthorize. The flag falls before the new
// request goes out, so a refusal of that request cannot start another round, and the old pair is
// cleared first so that it is no longer used.
void CDropBoxManager::requestToken()
{
    if (!reauthorize || !m_client)
        return;
    storeTokens(QString(), QString());
    m_client->setToken(QString());
    m_client->setTokenSecret(QString());
    reauthorize = false;
    m_client->requestToken(false);
}

void CDropBoxManager::tokenExpired(QString, QString)
{
    linkIssued = true;
    emit signalTokenExpired(getLink());
    reauthorize = false;
    progressBase = 0;
}

QString CDropBoxManager::getLink()
{
    return m_client ? m_client->authorizeLink().toString(QUrl::FullyEncoded) : QString();
}

void CDropBoxManager::requestAccessToken()
{
    if (!m_collection || !configured())
        return;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &CDropBoxManager::connectError);
    timer.start(m_timeoutMs);
    if (m_client->requestAccessTokenAndWait() && !m_client->isAborted()) {
        // Stopped before getDataList, which waits under m_timer; this timer would otherwise run on
        // and could abort the listing. After a time-out neither branch runs, since connectError
        // has already reported it.
        timer.stop();
        storeTokens(m_client->token(), m_client->tokenSecret());
        getDataList();
    } else if (!m_client->isAborted()) {
        timer.stop();
        connectionFailed(m_client->lastError());
    }
    timer.stop();
}

void CDropBoxManager::getDataList()
{
    reauthorize = true;
    linkIssued = false;
    // The old list is dropped before the request, so a failure leaves an empty view and not
    // outdated entries.
    m_listing.clear();
    emit clear();
    if (!configured() || m_client->isAborted())
        return;
    m_timer.start(m_timeoutMs);
    const QDropboxFileInfo folder = m_client->requestMetadataAndWait(cloudFolder());
    m_timer.stop();
    if (m_client->isAborted())
        return;
    const int status = m_client->lastStatus();
    // 401 runs the authorisation; a missing folder holds no packets yet.
    if (m_client->lastFailed() && status != 401 && status != 404) {
        connectionFailed(m_client->lastError());
        return;
    }
    m_listing = folder.contents();
    if (!m_listing.isEmpty())
        updateList();
    else if (linkIssued)
        emit error(tr2(QStringLiteral("List Empty")));
}

void CDropBoxManager::updateList()
{
    if (!m_collection)
        return;
    const QString format = m_collection->doc.docSettings.dateFormat + QStringLiteral(" hh:mm:ss");
    for (const QDropboxFileInfo &entry : qAsConst(m_listing)) {
        if (entry.isDir() || !entry.path().endsWith(QLatin1String(".qvdsync")))
            continue;
        emit addData(CDataFile::utf16ToString(entry.path()),
                     entry.modified().toLocalTime().toString(format));
    }
}

void CDropBoxManager::removePath(QString path)
{
    if (!configured())
        return;
    if (m_file)
        m_file->removeFile(path, QStringLiteral("dropbox"));
    // The list is fetched again whether or not the removal succeeded, so the view shows what the
    // service actually holds.
    getDataList();
}

void CDropBoxManager::logOut()
{
    if (!configured())
        return;
    m_client->logOut();
    // getDataList raises reauthorize, so if the service now refuses the client, a new
    // authorisation begins at once.
    getDataList();
}

// Serves the time-outs, the file's error signal and direct calls. The reason is read before the
// aborts, which may change what the file reports.
void CDropBoxManager::connectError()
{
    // The timers end here on a time-out; otherwise the cloud file failed
    // and knows why.
    const QString reason = qobject_cast<QTimer *>(sender())
                               ? tr2(QStringLiteral("The cloud service did not answer in time."))
                               : (m_file ? m_file->lastError() : QString());
    emit progress(100);
    m_timer.stop();
    if (m_client)
        m_client->abortConnection();
    if (m_file)
        m_file->abortOperation();
    pause(100);
    connectionFailed(reason);
    // pause ran the event loop, where another operation may have started the timer again.
    m_timer.stop();
}

void CDropBoxManager::connectionFailed(const QString &reason)
{
    // The message stays the one users know; the reason goes beside it.
    if (!reason.isEmpty())
        emit errorReason(reason);
    emit error(tr2(QStringLiteral("Connection ERROR")));
}

// Makes the same aborts as connectError but gives no message, as the user asked for the stop.
void CDropBoxManager::cancelConnect()
{
    m_timer.stop();
    if (m_client)
        m_client->abortConnection();
    if (m_file)
        m_file->abortOperation();
}

// Waits in a local event loop, so painting, timers and other slots run meanwhile. State may have
// changed when it returns, even an abort may have come in.
void CDropBoxManager::pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QList<QFileInfo> CDropBoxManager::search(QString path)
{
    return CSyncPacket::listFiles(path);
}

// Feeds each received piece to m_reader. The timer is stopped and not restarted here, so the
// time-out limits the wait for the first piece.
void CDropBoxManager::getData(QByteArray dat)
{
    m_timer.stop();
    if (!m_file || m_file->aborted)
        return;
    const CSyncPacketReader::Result result = m_reader.feed(dat);
    if (result == CSyncPacketReader::Failed) {
        m_file->abortOperation();
        if (!m_reader.error().isEmpty())
            emit error(m_reader.error());
    } else if (result == CSyncPacketReader::HeaderDone) {
        // The caller sees an ordinary end of the transfer.
        m_file->abortOperation();
        // sync gives up when it finds this flag set, so it is cleared after a finished header.
        // After a failure it stays set, and the caller discards what it received.
        m_file->aborted = false;
    }
}

// Maps a chunk's 0 to 100 onto its part of the whole bar: with base and start at 10 and end at 18,
// a val of 50 gives 10 + 50 * 8 / 100 = 14. The values 0 and 100 are left to the upload itself,
// which emits them at its start and end.
void CDropBoxManager::calcProgressUpload(double val)
{
    if (qIsNaN(val) || val == 0 || progressBase < 0 || progressStart < 0)
        return;
    const double share = progressEnd != 0 ? val * (progressEnd - progressStart) / 100 : val;
    const double value = progressBase + share;
    if (value > 0 && value < 100)
        emit progress(value);
}

void CDropBoxManager::calcProgressDownloadBase(double val)
{
    if (m_file && m_file->aborted)
        return;
    const qint64 blockSize = m_reader.collectionBlockSize();
    // Until the reader knows the size of the collection block, val passes through unscaled. After
    // that it counts as bytes of the block: 51200 of 204800 gives 25.
    if (blockSize <= 0) {
        if (val > 0 && val < 100)
            emit progress(val);
        return;
    }
    const int percent = int(100.0 / double(blockSize) * val);
    if (percent >= 1 && percent <= 99)
        emit progress(percent);
}

void CDropBoxManager::calcProgressDownloadPacket(double val)
{
    if (m_file && m_file->aborted)
        return;
    // A complete transfer reaches only 95; syncNewDB emits 100 once the packet has been checked.
    const double value = 0.95 * val;
    if (value > 0 && value < 100)
        emit progress(value);
}

void CDropBoxManager::connectDropBox(QString)
{
    emit enabled();
}
