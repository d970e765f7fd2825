#include "collection/thumbmaker.h"

#include "collection/storage.h"
#include "platform/cpucores.h"
#include "platform/workpool.h"

#include <QMutexLocker>

namespace {
// How often finished files are reported: often enough to look live, seldom
// enough that repainting costs nothing.
const int kReportMs = 100;
// Decoding pictures is the work: a few at once, leaving cores to the window.
int workerCount()
{
    return qBound(1, CCpuCores::usable() / 2, 3);
}
}

CThumbMaker::CThumbMaker(QObject *parent)
    : QObject(parent)
{
    m_reportTimer.setInterval(kReportMs);
    connect(&m_reportTimer, &QTimer::timeout, this, &CThumbMaker::reportMade);
}

CThumbMaker::~CThumbMaker()
{
    cancel();
}

void CThumbMaker::start(const QVector<Job> &jobs, const QSize &square)
{
    cancel();
    if (jobs.isEmpty())
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_queue.assign(jobs.begin(), jobs.end());
        m_pending.clear();
        m_prioritized.clear();
        m_pending.reserve(jobs.size());
        for (const Job &job : jobs)
            m_pending.insert(job.cachePath, job.picturePath);
        m_square = square;
        m_stop = false;
    }
    // One file per step: other work handed to the pool meanwhile (an open,
    // a sort) gets its turn between two files.
    const int workers = qMin(workerCount(), jobs.size());
    for (int i = 0; i < workers; ++i)
        m_workers.push_back(CWorkPool::instance().startSteps([this] { return makeNext(); }));
    m_reportTimer.start();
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
        m_prioritized.clear();
        m_madeSinceReport.clear();
    }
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

void CThumbMaker::prioritize(const QStringList &cachePaths)
{
    QMutexLocker lock(&m_mutex);
    for (const QString &path : cachePaths) {
        const auto it = m_pending.constFind(path);
        // The later copy in the queue is skipped once this one is made.
        if (it != m_pending.constEnd() && !m_prioritized.contains(path)) {
            m_prioritized.insert(path);
            m_queue.push_front(Job{it.value(), path});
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

bool CThumbMaker::isPending(const QString &cachePath) const
{
    QMutexLocker lock(&m_mutex);
    return m_pending.contains(cachePath);
}

bool CThumbMaker::makeNext()
{
    Job job;
    QSize square;
    {
        QMutexLocker lock(&m_mutex);
        if (m_stop)
            return false;
        // Made already, or being made by another worker.
        while (!m_queue.empty()
               && (!m_pending.contains(m_queue.front().cachePath)
                   || m_working.contains(m_queue.front().cachePath)))
            m_queue.pop_front();
        if (m_queue.empty())
            return false;
        job = m_queue.front();
        m_queue.pop_front();
        m_working.insert(job.cachePath);
        square = m_square;
    }
    CStorage::makeCacheFile(job.picturePath, job.cachePath, square);
    QMutexLocker lock(&m_mutex);
    m_working.remove(job.cachePath);
    if (m_pending.remove(job.cachePath))
        m_madeSinceReport.append(job.cachePath);
    return true;
}

void CThumbMaker::reportMade()
{
    QStringList ready;
    bool done = false;
    {
        QMutexLocker lock(&m_mutex);
        ready.swap(m_madeSinceReport);
        done = m_pending.isEmpty();
    }
    if (done && !m_workers.empty()) {
        joinWorkers();
        m_reportTimer.stop();
    }
    if (!ready.isEmpty())
        emit made(ready);
    if (done)
        emit finished();
}
