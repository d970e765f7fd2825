// Receiving a packet: a header pass names the collection, then the whole
// packet streams into a fresh folder and is put in place. Only a complete
// packet is placed: over a known collection its pictures are added beside
// the collection's own and its file replaces the collection file
// (CCollectionPlacement), so a stop at any moment leaves one whole
// collection there.
#include "sync/dropboxmanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "collection/collectionlock.h"
#include "collection/collectionpair.h"
#include "collection/collectionpaths.h"
#include "collection/collectionplacement.h"
#include "collection/datafile.h"
#include "collection/picturefolderuse.h"
#include "collection/collectionsavelock.h"
#include "settings/appsettings.h"
#include "settings/shownpaths.h"
#include "sync/qdropbox.h"
#include "sync/qdropboxfile.h"
#include "platform/workertask.h"

namespace {

const QString kRoot = QStringLiteral("dropbox");
const QString kCorrupted = QStringLiteral("Data is corrupted!");

QString normalisedFolder(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    while (path.contains(QStringLiteral("//")))
        path.replace(QStringLiteral("//"), QStringLiteral("/"));
    return path;
}

// The base name a received file name proposes: its last path component up
// to the first dot; empty when nothing plain is left.
QString proposedName(QString received)
{
    received.replace(QLatin1Char('\\'), QLatin1Char('/'));
    received = received.mid(received.lastIndexOf(QLatin1Char('/')) + 1);
    received.remove(QStringLiteral(".."));
    const QString base = received.left(received.indexOf(QLatin1Char('.')));
    return CCollectionPaths::isPlainName(base) ? base : QString();
}

} // namespace

bool CDropBoxManager::sync(QString path)
{
    if (!m_file)
        return false;
    disconnect(m_file, &QDropboxFile::progressByte, this, &CDropBoxManager::calcProgressDownloadBase);
    disconnect(m_file, &QDropboxFile::progress, this, &CDropBoxManager::calcProgressDownloadPacket);
    if (!m_collection)
        return false;
    m_reader.reset();
    m_reader.setHeaderOnly(true);
    m_file->chunkedMode = true;
    m_file->setFilename(kRoot + path);
    emit progress(0);
    emit setProgresTitle(tr2(QStringLiteral("Get info")));
    connect(m_file, &QDropboxFile::progressByte, this, &CDropBoxManager::calcProgressDownloadBase);
    m_timer.start(m_timeoutMs);
    const bool opened = m_file->open(QIODevice::ReadOnly);
    m_timer.stop();
    m_packetPath = path;
    m_file->QIODevice::close();
    disconnect(m_file, &QDropboxFile::progressByte, this, &CDropBoxManager::calcProgressDownloadBase);
    if (m_file->aborted)
        return false;
    if (!opened) {
        connectError();
        return false;
    }
    emit progress(100);
    pause(100);

    // A packet whose collection does not read names no collection: it must
    // not match (and replace) one that lacks an identity.
    CDataFile::sDBFile header;
    const QByteArray bytes = m_reader.receivedCollection();
    const QString fallback = m_collection->settings
                                 ? m_collection->settings->imagesFolder + QStringLiteral("noimage.png")
                                 : QString();
    const QString fileName = proposedName(m_reader.receivedFileName());
    if (!m_reader.finish() || bytes.isEmpty()
        || !CDataFile::loadDBPreview(QString(), header, fallback, &bytes) || fileName.isEmpty()) {
        emit error(kCorrupted);
        return false;
    }
    m_reader.reset();

    int matches = 0;
    QString matched;
    const QStringList known = m_collection->settings ? m_collection->settings->knownCollections
                                                     : QStringList();
    for (const QString &candidate : known) {
        CDataFile::sDBFile preview;
        if (!header.identity.isEmpty() && CDataFile::loadDBPreview(candidate, preview, fallback)
            && preview.identity == header.identity) {
            ++matches;
            matched = candidate;
        }
    }
    m_userPlacement = true;
    if (matches != 1) {
        emit requestPath(header.title, fileName);
        return true;
    }
    m_userPlacement = false;
    m_pathToOpen.clear();
    const QFileInfo matchedInfo(matched);
    const QString above = QFileInfo(matchedInfo.absolutePath()).absolutePath() + QLatin1Char('/');
    if (!syncNewDB(above, CCollectionPaths::baseName(matched), matched)) {
        emit progress(100);
        return false;
    }
    if (m_file->aborted)
        return false;
    emit openDoc(m_pathToOpen.isEmpty() ? matched : m_pathToOpen);
    emit complite(successText());
    return true;
}

QString CDropBoxManager::successText()
{
    QString text = tr2(QStringLiteral("Synchronization successful"));
    if (!m_placedNotice.isEmpty())
        text += QStringLiteral("\r\n") + m_placedNotice;
    m_placedNotice.clear();
    return text;
}

bool CDropBoxManager::downloadInto(const QString &target, const QString &baseName)
{
    m_reader.reset();
    m_reader.setHeaderOnly(false);
    m_reader.setTarget(target, baseName);
    m_file->chunkedMode = true;
    m_file->setFilename(kRoot + m_packetPath);
    // No byte for the time-out ends the transfer as well.
    m_timer.start(m_timeoutMs);
    const bool opened = m_file->open(QIODevice::ReadOnly);
    m_timer.stop();
    m_file->QIODevice::close();
    if (!opened || m_file->aborted)
        return false;
    // Only a packet that ended right after its last record is placed.
    if (!m_reader.finish()) {
        emit error(kCorrupted);
        return false;
    }
    CDataFile::sDBFile placed;
    if (!CDataFile::loadDBPreview(target + QLatin1Char('/') + baseName + QStringLiteral(".qvd"),
                                  placed, QString())) {
        emit error(kCorrupted);
        return false;
    }
    return true;
}

void CDropBoxManager::dropTarget(const QString &target)
{
    m_reader.reset();
    CDataFile::removeDir(target);
}

bool CDropBoxManager::mayReplace(const QString &file, std::unique_ptr<CCollectionLock> &held)
{
    if (replaceQuestion)
        return replaceQuestion(file, held);
    held.reset(new CCollectionLock(file));
    // A program that opened the collection anyway holds no lock, only the
    // use of its picture folder; a use that cannot be told may be one.
    if (held->take() != CCollectionLock::kHeldElsewhere
        && CPictureFolderUse::othersUse(CCollectionPaths::pictureFolder(file)) == CPictureFolderUse::kAlone)
        return true;
    held.reset();
    return false;
}

bool CDropBoxManager::syncNewDB(QString path, QString dbName, QString foolPath)
{
    if (!m_file || !m_collection || !CCollectionPaths::isPlainName(dbName))
        return false;
    // Own folder only where the folder is the base name + ".qvd"; a dotted
    // file name in a folder of its full name is a plain layout.
    const QFileInfo old(foolPath);
    const QString oldFolder = QFileInfo(old.absolutePath()).fileName();
    const bool ownFolder = foolPath.isEmpty()
                           || (oldFolder == old.fileName()
                               && oldFolder == CCollectionPaths::baseName(foolPath)
                                                   + QStringLiteral(".qvd"));
    if (!ownFolder)
        path = old.absolutePath();
    // Another program with the collection open would go on with files that
    // are no longer there: asked first, and the lock is held until the
    // download is in place.
    std::unique_ptr<CCollectionLock> held;
    if (!foolPath.isEmpty() && !mayReplace(foolPath, held))
        return false;
    connect(m_file, &QDropboxFile::progress, this, &CDropBoxManager::calcProgressDownloadPacket,
            Qt::UniqueConnection);
    emit progress(0);
    pause(100);
    emit setProgresTitle(tr2(QStringLiteral("Downloading")));
    path = normalisedFolder(path);

    QString name = dbName;
    const QString own = path + dbName + QStringLiteral(".qvd");
    QString target = own;
    if (CCollectionPair::existsOrLink(own)) {
        // A new place never writes into an existing collection.
        if (foolPath.isEmpty()) {
            emit error(tr2(QStringLiteral("Can't create working directory...")));
            return false;
        }
        target.clear();
        for (int k = 0; k < 100 && target.isEmpty(); ++k) {
            const QString candidate = ownFolder ? own + QLatin1Char('/') + dbName + QStringLiteral(".qvd")
                                                      + QString::number(k)
                                                : path + dbName + QString::number(k) + QStringLiteral(".qvd");
            if (!CCollectionPair::existsOrLink(candidate)) {
                target = candidate;
                if (!ownFolder)
                    name = dbName + QString::number(k);
            }
        }
        if (target.isEmpty()) {
            emit error(tr2(QStringLiteral("Can't create working directory...")));
            return false;
        }
    }
    if (!QDir().mkpath(target) || m_file->aborted) {
        dropTarget(target);
        return false;
    }
    if (!downloadInto(target, name)) {
        dropTarget(target);
        return false;
    }
    emit lock();
    emit progress(100);
    pause(100);

    const QString folder = path + name + QStringLiteral(".qvd");
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".qvd");
    const QString pictures = folder + QLatin1Char('/') + name;
    if (ownFolder && target != folder) {
        // The download's pictures join the collection's own, then its file
        // takes the collection's name; the download's folder goes after.
        CCollectionPlacement placement(file);
        // No window to ask in: as auto-save does, a save lock another
        // program holds past a few seconds is gone on without (the file is
        // replaced in one rename, so nothing is lost), and that is said.
        placement.setLockQuestion([](const QString &) { return true; });
        bool placed = false;
        CWorkerTask::run(
            [&](CProgressSink &sink) {
                placed = placement.placeFile(target + QLatin1Char('/') + name + QStringLiteral(".qvd"),
                                             target + QLatin1Char('/') + name, &sink);
            },
            nullptr, [] { return false; }, QStringLiteral("cloud placement"));
        dropTarget(target);
        if (!placed) {
            const QString reason = placement.failureReason();
            if (!reason.isEmpty())
                emit error(reason);
            return false;
        }
        if (placement.placedWithoutLock())
            m_placedNotice = tr2(QStringLiteral("Placed without the save lock %1, which another program holds."))
                                 .arg(CShownPaths::path(CCollectionSaveLock::lockPath(file)));
    } else if (!ownFolder) {
        // The plain layout moves into its new own folder. The old pair stays
        // where it is (another program may still show it): it is no longer
        // among the known collections.
        if (m_collection->settings) {
            QStringList &known = m_collection->settings->knownCollections;
            const int at = known.indexOf(foolPath);
            if (at >= 0)
                known[at] = file;
        }
        m_pathToOpen = file;
    }
    m_reader.reset();
    emit addDB(file);
    if (m_userPlacement) {
        emit openDoc(file);
        emit complite(successText());
    }
    return true;
}
