#include "collection/thumbcheck.h"

#include "platform/workpool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace {

using CheckHook = std::function<void(CThumbCheck::EStage, const std::atomic<bool> &)>;

// The test hook, set and taken under its lock: a check may be at any stage
// when a test removes it.
std::mutex g_hookLock;
CheckHook &checkHook()
{
    static CheckHook hook;
    return hook;
}

} // namespace

CThumbCheck::CThumbCheck(const QString &imageFolder, const QString &thumbFolder,
                         std::vector<std::vector<CStorage::NotedPicture>> noted, int items)
    : m_imageFolder(imageFolder)
    , m_thumbFolder(thumbFolder)
    , m_noted(std::move(noted))
    , m_items(items)
{
    for (size_t part = 0; part < m_noted.size(); ++part) {
        if (m_noted[part].empty())
            continue;
        m_partFirst.push_back(m_noted[part].front().item);
        m_partOf.push_back(int(part));
    }
}

CThumbCheck::~CThumbCheck()
{
    // Once started, the work holds the check: it goes only as the work's
    // end lets go of it, on the work's own thread, which must not wait for
    // itself.
    m_task.abandon();
}

void CThumbCheck::setHook(std::function<void(EStage, const std::atomic<bool> &)> hook)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    checkHook() = std::move(hook);
}

qint64 CThumbCheck::now()
{
    return qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

void CThumbCheck::start(std::function<void()> afterRemoval, std::function<void()> done)
{
    m_task = CWorkPool::background().start([self = shared_from_this(), afterRemoval = std::move(afterRemoval),
                                            done = std::move(done)] {
        self->run(afterRemoval);
        if (done)
            done();
    });
}

void CThumbCheck::giveUp()
{
    m_canceled = true;
    // The work holds the check: it ends (and the check goes) on its thread.
    m_task.abandon();
}

void CThumbCheck::stage(EStage at)
{
    CheckHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookLock);
        hook = checkHook();
    }
    if (hook)
        hook(at, m_canceled);
}

void CThumbCheck::run(const std::function<void()> &afterRemoval)
{
    stage(kBeforeListing);
    if (m_canceled)
        return;
    CStorage::OpenScan scan;
    QStringList stale;
    CStorage::checkThumbFolders(m_imageFolder, m_thumbFolder, nullptr, &scan, &stale);
    m_listedAt = now();
    stage(kBeforeRemoval);
    if (m_canceled)
        return;
    removeStale(stale, scan);
    if (m_canceled)
        return;
    if (afterRemoval)
        afterRemoval();

    // Every item registered as the store registers one while it opens, from
    // the lists just made. A folder the check could not use lists nothing:
    // each picture is asked about then.
    scan.imageFolder = m_imageFolder;
    scan.thumbFolder = m_thumbFolder;
    size_t pictures = 0;
    for (const std::vector<CStorage::NotedPicture> &part : m_noted)
        pictures += part.size();
    // Most items show one picture: the table is sized once (for no more
    // entries than pictures), not grown step by step through 100,000.
    m_names.reserve(int(qMin(pictures, size_t(m_items))));
    // Each key the check met gets its prefix at once.
    const int prefixedKeys = scan.keys.size();
    const int keyPrefixes = m_names.addKeyPrefixes(m_thumbFolder, scan.keys);
    // A first open finds no cache file at all.
    scan.missing.reserve(scan.missing.size() + int(pictures));
    for (const std::vector<CStorage::NotedPicture> &part : m_noted) {
        if (m_canceled)
            return;
        CStorage::registerNoted(scan, part, m_names, scan.missing, keyPrefixes, prefixedKeys);
    }
    m_missingBatch = scan.missingBatch();
    m_completed = true;
}

void CThumbCheck::removeStale(const QStringList &stale, CStorage::OpenScan &scan)
{
    const QDir folder(m_thumbFolder);
    for (const QString &name : stale) {
        if (m_canceled)
            return;
        const QString path = folder.filePath(name);
        // The picture may have changed since it was listed, and the window
        // may have made this very file for it meanwhile: a file that fits
        // the picture as it is now stays.
        quint32 id = 0;
        if (CThumbNames::idOfCacheName(name, &id)
            && CStorage::currentCachePath(m_imageFolder, m_thumbFolder, int(id)).endsWith(name)) {
            // The registration below takes it as there.
            scan.addCacheFile(scan.keyNumber(name.mid(2, name.size() - 2 - 16)), id);
            continue;
        }
        // Listed without links; checked again right before the removal.
        if (!QFileInfo(path).isSymLink())
            QFile::remove(path);
    }
}

QVector<quint32> CThumbCheck::picturesOf(int item, int *shown) const
{
    *shown = 0;
    QVector<quint32> ids;
    if (m_partFirst.empty() || item < m_partFirst.front())
        return ids;
    const size_t at = size_t(std::upper_bound(m_partFirst.cbegin(), m_partFirst.cend(), item) - m_partFirst.cbegin()) - 1;
    const std::vector<CStorage::NotedPicture> &part = m_noted[size_t(m_partOf[at])];
    auto it = std::lower_bound(part.cbegin(), part.cend(), item,
                               [](const CStorage::NotedPicture &p, int i) { return p.item < i; });
    // Each picture list of the item replaces the one before, as registering
    // them one after another does.
    for (; it != part.cend() && it->item == item; ++it) {
        if (it->first) {
            ids.clear();
            *shown = 0;
        }
        ids.append(it->id);
        if (it->shown)
            ++*shown;
    }
    return ids;
}

CThumbMaker::Batch CThumbCheck::missingBatch() const
{
    return m_missingBatch;
}
