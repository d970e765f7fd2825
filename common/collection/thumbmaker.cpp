/*
 * Makes thumbnail cache files on pool threads and reports them to the owner's thread in batches.
 * start() and add() hand over jobs packed as a key number and a picture id in one 64-bit value,
 * and runWorkers() starts workers that call makeNext(), one file a call. Queue, pending set and
 * finished list are shared under m_mutex. The timer's reportMade() collects the finished files,
 * joins the workers once nothing is pending, and only then emits.
 */
#include "collection/thumbmaker.h"

#include "collection/storage.h"
#include "collection/thumbnames.h"
#include "platform/cpucores.h"
#include "platform/workpool.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <atomic>

namespace {
// How often finished files are reported: often enough to look live, seldom
// enough that repainting costs nothing.
const int kReportMs = 100;
std::function<void(const QString &)> &madeHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}
std::atomic<bool> g_hasMadeHook{false};
}

// Half the usable cores, kept between 1 and 3: one core gives 0 and so 1, four give 2, sixteen
// give 8 and so 3.
int CThumbMaker::workerCount()
{
    // Decoding pictures is the work: a few at once, leaving cores to the
    // window.
    return qBound(1, CCpuCores::usable() / 2, 3);
}

void CThumbMaker::setMadeHook(std::function<void(const QString &cachePath)> hook)
{
    g_hasMadeHook = false;
    madeHook() = std::move(hook);
    // A worker reads only this flag before it calls the hook, so it goes up only for a hook that
    // can be called: calling an empty std::function throws.
    g_hasMadeHook = bool(madeHook());
}

CThumbMaker::CThumbMaker(QObject *parent)
    : QObject(parent)
{
    m_reportTimer.setInterval(kReportMs);
    connect(&m_reportTimer, &QTimer::timeout, this, &CThumbMaker::reportMade);
}

CThumbMaker::~CThumbMaker()
{
    // The workers' step function holds this, so they have to end before the members go.
    cancel();
}

int CThumbMaker::Batch::numberIn(QVector<QString> &keys, QHash<QString, int> &numbers,
                                 const QString &key)
{
    const auto known = numbers.constFind(key);
    if (known != numbers.constEnd())
        return known.value();
    keys.append(key);
    numbers.insert(key, keys.size() - 1);
    return keys.size() - 1;
}

void CThumbMaker::Batch::numberKeys()
{
    if (keyNumbers.size() == keys.size())
        return;
    keyNumbers.clear();
    for (int i = 0; i < keys.size(); ++i)
        keyNumbers.insert(keys.at(i), i);
}

int CThumbMaker::Batch::numberOf(const QString &key)
{
    numberKeys();
    return numberIn(keys, keyNumbers, key);
}

void CThumbMaker::Batch::add(const Batch &other)
{
    if (other.isEmpty())
        return;
    if (isEmpty() && keys.isEmpty()) {
        *this = other;
        return;
    }
    if (other.imageFolder != imageFolder || other.thumbFolder != thumbFolder)
        return;
    // Key numbers count only within their own batch, so each is translated: if other's key 1 is
    // number 3 here, its file (1 << 32 | 7) is appended as (3 << 32 | 7). Files this batch has
    // already are not looked for.
    QVector<int> renumbered(other.keys.size());
    for (int i = 0; i < other.keys.size(); ++i)
        renumbered[i] = numberOf(other.keys.at(i));
    files.reserve(files.size() + other.files.size());
    for (const quint64 file : other.files)
        files.append(fileOf(renumbered.at(int(file >> 32)), quint32(file)));
}

void CThumbMaker::start(const Batch &batch, const QSize &square)
{
    cancel();
    if (batch.isEmpty())
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_batch = batch;
        m_queue.clear();
        m_pending.clear();
        m_prioritized.clear();
        m_prepared = false;
        m_square = square;
        m_stop = false;
    }
    runWorkers(batch.files.size());
}

void CThumbMaker::runWorkers(int files)
{
    // Workers that found the queue empty have ended but stay listed until the last report. They
    // are dropped here, or they would take the places of the new ones that files added meanwhile
    // need.
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->isDone()) {
            it->wait();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
    // One file per step: other work handed to the pool meanwhile (the
    // open's check) gets its turn between two files.
    const int workers = qMin(workerCount(), files);
    while (int(m_workers.size()) < workers)
        m_workers.push_back(CWorkPool::background().startSteps([this] { return makeNext(); }));
    if (!m_reportTimer.isActive())
        m_reportTimer.start();
}

void CThumbMaker::add(const Batch &batch, const QSize &square, bool first)
{
    if (batch.isEmpty())
        return;
    // A job carries only key number and id; folders and size are held once for the whole run, so
    // work that differs in them cannot join it.
    if (!isBusy() || batch.imageFolder != m_batch.imageFolder || batch.thumbFolder != m_batch.thumbFolder
        || square != m_square) {
        start(batch, square);
        return;
    }
    int queued = 0;
    {
        QMutexLocker lock(&m_mutex);
        prepareLocked();
        QVector<int> renumbered(batch.keys.size());
        for (int i = 0; i < batch.keys.size(); ++i)
            renumbered[i] = m_batch.numberOf(batch.keys.at(i));
        QVector<quint64> files;
        files.reserve(batch.files.size());
        for (const quint64 file : batch.files) {
            const quint64 mine = Batch::fileOf(renumbered.at(int(file >> 32)), quint32(file));
            if (m_pending.contains(mine))
                continue;
            m_pending.insert(mine);
            files.append(mine);
        }
        if (first) {
            // Pushed to the front from last to first, so that A, B, C come out as A, B, C.
            for (auto it = files.crbegin(); it != files.crend(); ++it)
                m_queue.push_front(*it);
        } else {
            m_queue.insert(m_queue.end(), files.cbegin(), files.cend());
        }
        queued = m_pending.size();
    }
    if (queued > 0)
        runWorkers(queued);
}

void CThumbMaker::cancel()
{
    if (m_workers.empty())
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_queue.clear();
        m_pending.clear();
        // Keeps prepareLocked() from queueing the batch's files after all if it is called before
        // the next start().
        m_prepared = true;
        m_prioritized.clear();
        m_madeSinceReport.clear();
    }
    // Waited for without the lock, as a worker needs it to finish its step. The file being made is
    // out of m_pending by now and so goes unreported.
    joinWorkers();
    m_reportTimer.stop();
    QMutexLocker lock(&m_mutex);
    m_working.clear();
}

void CThumbMaker::joinWorkers()
{
    for (CPoolTask &worker : m_workers)
        worker.wait();
    m_workers.clear();
}

// Keys are taken to be as long as the first: with a folder of 10 characters and keys of 32, only a
// path of 10 + 2 + 32 + 16 = 60 characters goes on. The key is then looked up in keyNumbers, which
// prepareLocked() must have filled.
bool CThumbMaker::fileOfPath(const QString &cachePath, quint64 *file) const
{
    // thumbFolder + "ij" + key + the id as 16 hex digits.
    const QString &folder = m_batch.thumbFolder;
    const int keyAt = folder.size() + 2;
    quint32 id = 0;
    if (m_batch.keys.isEmpty() || !cachePath.startsWith(folder)
        || cachePath.size() != keyAt + m_batch.keys.first().size() + 16
        || cachePath.midRef(folder.size(), 2) != QLatin1String("ij")
        || !CThumbNames::idOfCacheName(cachePath, &id))
        return false;
    const auto known = m_batch.keyNumbers.constFind(cachePath.mid(keyAt, cachePath.size() - keyAt - 16));
    if (known == m_batch.keyNumbers.constEnd())
        return false;
    *file = Batch::fileOf(known.value(), id);
    return true;
}

void CThumbMaker::prepareLocked()
{
    if (m_prepared)
        return;
    m_prepared = true;
    // Cache paths asked about are looked up by their key.
    m_batch.numberKeys();
    m_queue.assign(m_batch.files.constBegin(), m_batch.files.constEnd());
    m_pending.reserve(m_batch.files.size());
    for (const quint64 file : qAsConst(m_batch.files))
        m_pending.insert(file);
    // The queue holds them now.
    m_batch.files = QVector<quint64>();
}

// Each path goes to the very front in turn, so the last one given is made first. A file is moved
// only once until the next start() or cancel(), which keeps repeated calls from filling the queue
// with copies.
void CThumbMaker::prioritize(const QStringList &cachePaths)
{
    QMutexLocker lock(&m_mutex);
    prepareLocked();
    for (const QString &path : cachePaths) {
        quint64 file = 0;
        // The later copy in the queue is skipped once this one is made.
        if (fileOfPath(path, &file) && m_pending.contains(file) && !m_prioritized.contains(file)) {
            m_prioritized.insert(file);
            m_queue.push_front(file);
        }
    }
}

bool CThumbMaker::isBusy() const
{
    // The workers stay until the report that names the last files made
    // (reportMade joins them right before it): busy until then, so that a
    // caller who waits for this sees every file reported.
    return !m_workers.empty();
}

// A file being written still counts as pending, since makeNext() takes it out of m_pending only at
// its end.
bool CThumbMaker::isPending(const QString &cachePath)
{
    QMutexLocker lock(&m_mutex);
    prepareLocked();
    quint64 file = 0;
    return fileOfPath(cachePath, &file) && m_pending.contains(file);
}

bool CThumbMaker::makeNext()
{
    quint64 file = 0;
    QString picturePath, cachePath;
    QSize square;
    {
        QMutexLocker lock(&m_mutex);
        if (m_stop)
            return false;
        prepareLocked();
        // Made already, or being made by another worker.
        while (!m_queue.empty()
               && (!m_pending.contains(m_queue.front()) || m_working.contains(m_queue.front())))
            m_queue.pop_front();
        if (m_queue.empty())
            return false;
        file = m_queue.front();
        m_queue.pop_front();
        m_working.insert(file);
        const int id = int(quint32(file));
        picturePath = CStorage::picturePathIn(m_batch.imageFolder, id);
        cachePath = CStorage::cachePathIn(m_batch.thumbFolder, id, m_batch.keys.at(int(file >> 32)));
        square = m_square;
    }
    // A file made since it was queued (the list asked for it by itself
    // while the open's check ran) is as good as one made here.
    if (!QFileInfo::exists(cachePath)) {
        CStorage::makeCacheFile(picturePath, cachePath, square);
        if (g_hasMadeHook)
            madeHook()(cachePath);
    }
    QMutexLocker lock(&m_mutex);
    m_working.remove(file);
    // The job is over whatever came of makeCacheFile(), so a picture that gives no cache file does
    // not hold up finished(). After cancel() the file is no longer pending and is not reported.
    if (m_pending.remove(file))
        m_madeSinceReport.append(cachePath);
    return true;
}

void CThumbMaker::reportMade()
{
    QStringList ready;
    bool done = false;
    {
        QMutexLocker lock(&m_mutex);
        // Both are read under one lock: a worker takes its file out of m_pending and lists it as
        // made under one lock too, so when nothing is pending, ready holds the last files.
        ready.swap(m_madeSinceReport);
        done = m_prepared && m_pending.isEmpty();
    }
    // Joined before the signals, so that isBusy() is false in their slots and an add() from there
    // starts new work.
    if (done && !m_workers.empty()) {
        joinWorkers();
        m_reportTimer.stop();
    }
    if (!ready.isEmpty())
        emit made(ready);
    if (done)
        emit finished();
}
