#ifndef THUMBMAKER_H
#define THUMBMAKER_H

#include <QMutex>
#include <QObject>
#include <QHash>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <deque>
#include <vector>

#include "platform/pooltask.h"

// Makes missing thumbnail cache files on the program's pool, so that a
// collection opened without its cache shows its list at once and the
// thumbnails fill in as they are made. Jobs are plain file work (read the
// picture scaled while decoding, write the cache file); the owner is told on
// its own thread, in batches, which cache files are ready.
class CThumbMaker : public QObject
{
    Q_OBJECT
public:
    struct Job
    {
        QString picturePath;
        QString cachePath;
    };

    explicit CThumbMaker(QObject *parent = nullptr);
    ~CThumbMaker() override;

    // Stops any running work, then makes the jobs in order into squares of
    // the given size.
    void start(const QVector<Job> &jobs, const QSize &square);
    // Stops the worker and forgets every job not made yet; returns when the
    // worker has finished the file it was writing.
    void cancel();
    // Moves the jobs of these cache files to the front (rows being shown).
    void prioritize(const QStringList &cachePaths);
    // Whether workers run: jobs to do, or made files not yet reported.
    bool isBusy() const;
    // Whether a cache file is still waiting to be made.
    bool isPending(const QString &cachePath) const;

signals:
    // Cache files made since the last report (owner's thread).
    void made(const QStringList &cachePaths);
    // Every job is done.
    void finished();

private:
    // Makes the next job; false when there is none (or the work stops).
    bool makeNext();
    void reportMade();
    void joinWorkers();

    mutable QMutex m_mutex;
    std::deque<Job> m_queue;     // front first; prioritized jobs may appear twice
    QHash<QString, QString> m_pending; // cache path -> picture path, not made yet
    QSet<QString> m_prioritized;       // already moved to the front once
    QStringList m_madeSinceReport;
    QSize m_square;
    bool m_stop = false;
    QSet<QString> m_working;           // being made right now
    std::vector<CPoolTask> m_workers; // each makes one file per step
    QTimer m_reportTimer;        // collects finished files into batches
};

#endif // THUMBMAKER_H
