/*
 * Decodes item pictures on the work pool ahead of need and hands each result over once. start
 * files one job per item, the worker fills that job's pictures and, when asked, one finished
 * picture made from them, and take removes the job, waits for it and moves the results out. The
 * results are read only after that wait, so they need no lock; the dropped flag is atomic because
 * it is set while the worker may be running.
 */
#include "collection/thumbprefetch.h"

#include "collection/cashthumbimages.h"
#include "platform/workpool.h"

CThumbPrefetch::~CThumbPrefetch()
{
    clear();
}

void CThumbPrefetch::start(int itemIndex, const QList<QString> &paths, const SFinish &finish)
{
    drop(itemIndex);
    auto job = std::make_shared<SJob>();
    job->paths = paths;
    job->finish = finish;
    // The work holds only what it fills: a dropped job costs no decode.
    SJob *const state = job.get();
    // The work gets a raw pointer because the job owns its task, and a shared pointer held by the
    // task could keep the job alive through itself. So whatever takes a job out of m_jobs must
    // wait for its task before letting go.
    job->task = CWorkPool::instance().start([state] {
        QList<QImage> images;
        for (const QString &path : qAsConst(state->paths)) {
            if (state->dropped.load(std::memory_order_relaxed))
                return;
            images.append(CCashThumbImages::decode(path));
        }
        if (state->finish.make)
            state->finished = state->finish.make(images);
        state->images = std::move(images);
    });
    m_jobs.insert(itemIndex, std::move(job));
}

bool CThumbPrefetch::take(int itemIndex, const QList<QString> &paths, QList<QImage> *images, const QString &tag,
                          QImage *finished)
{
    if (finished)
        *finished = QImage();
    const std::shared_ptr<SJob> job = m_jobs.take(itemIndex);
    if (!job)
        return false;
    if (job->paths != paths) {
        dropJob(job);
        return false;
    }
    job->task.wait();
    if (job->images.size() != paths.size())
        return false;
    *images = std::move(job->images);
    if (finished && job->finish.make && job->finish.tag == tag)
        *finished = std::move(job->finished);
    return true;
}

void CThumbPrefetch::drop(int itemIndex)
{
    const std::shared_ptr<SJob> job = m_jobs.take(itemIndex);
    if (job)
        dropJob(job);
}

void CThumbPrefetch::clear()
{
    const QHash<int, std::shared_ptr<SJob>> jobs = std::move(m_jobs);
    m_jobs.clear();
    // All jobs are flagged before the first wait, so the later ones stop early while an earlier
    // one is waited for.
    for (const std::shared_ptr<SJob> &job : jobs)
        job->dropped.store(true, std::memory_order_relaxed);
    for (const std::shared_ptr<SJob> &job : jobs)
        job->task.wait();
}

void CThumbPrefetch::dropHolding(const QSet<QString> &paths)
{
    // The keys are gathered first, as drop removes from m_jobs and would upset the loop over it.
    QList<int> items;
    for (auto it = m_jobs.cbegin(); it != m_jobs.cend(); ++it) {
        for (const QString &path : qAsConst(it.value()->paths)) {
            if (paths.contains(path)) {
                items << it.key();
                break;
            }
        }
    }
    for (const int item : qAsConst(items))
        drop(item);
}

int CThumbPrefetch::pictureCount() const
{
    int pictures = 0;
    for (const std::shared_ptr<SJob> &job : m_jobs)
        pictures += job->paths.size();
    return pictures;
}

void CThumbPrefetch::dropJob(const std::shared_ptr<SJob> &job)
{
    // The work refers to the job: it ends (at once when not begun) before the
    // job goes.
    job->dropped.store(true, std::memory_order_relaxed);
    job->task.wait();
}
