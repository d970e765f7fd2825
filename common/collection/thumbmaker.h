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
#include <functional>
#include <vector>

#include "platform/pooltask.h"

// Makes missing thumbnail cache files in the background, so that a
// collection opened without its cache shows its list at once and the
// thumbnails fill in as they are made. Jobs are plain file work (read the
// picture scaled while decoding, write the cache file); the owner is told on
// its own thread, in batches, which cache files are ready. The work runs on
// the background pool (CWorkPool::background), whose threads take the next
// file only while the program's pool has no work: what a command hands to
// the pool goes first.
class CThumbMaker : public QObject
{
    Q_OBJECT
public:
    // The cache files to make, with their pictures: each is the picture
    // "img" + id in imageFolder and its cache file "ij" + key + id in
    // thumbFolder. An open queues 100,000 of them, so a file is held as the
    // number of its key in keys and the picture id, not as two paths: the
    // paths are built by the worker that makes the file.
    struct Batch
    {
        QString imageFolder;
        QString thumbFolder;
        QVector<QString> keys;
        // keys' numbers (filled by numberOf; a batch made otherwise may
        // leave it empty).
        QHash<QString, int> keyNumbers;
        // Key number << 32 | picture id, in the order they are to be made.
        QVector<quint64> files;

        bool isEmpty() const { return files.isEmpty(); }
        // The number of key in keys, added when new.
        int numberOf(const QString &key);
        // Fills keyNumbers from keys when it is not filled.
        void numberKeys();
        // The number of key in keys as numbered by numbers, added to both
        // when new.
        static int numberIn(QVector<QString> &keys, QHash<QString, int> &numbers, const QString &key);
        // Appends other's files; those of other folders are not this
        // batch's pictures and are left out.
        void add(const Batch &other);
        static quint64 fileOf(int keyNumber, quint32 id) { return (quint64(keyNumber) << 32) | id; }
    };

    explicit CThumbMaker(QObject *parent = nullptr);
    ~CThumbMaker() override;

    // Stops any running work, then makes the batch's files in order into
    // squares of the given size.
    void start(const Batch &batch, const QSize &square);
    // Adds the batch's files to the work under way (first: before what is
    // queued, in the batch's order; else after it), or starts it when none
    // is, or when the work under way is for other folders or another size.
    // A file queued already keeps its place.
    void add(const Batch &batch, const QSize &square, bool first);
    // Stops the worker and forgets every job not made yet; returns when the
    // worker has finished the file it was writing.
    void cancel();
    // Moves the jobs of these cache files to the front (rows being shown).
    void prioritize(const QStringList &cachePaths);
    // Whether workers run: jobs to do, or made files not yet reported.
    bool isBusy() const;
    // Whether a cache file is still waiting to be made.
    bool isPending(const QString &cachePath);
    // How many files are made at once at most.
    static int workerCount();
    // Test seam: hook(cachePath) runs on the thread that made a cache file,
    // right after it was made (a test looks at which pool's thread that is
    // and at the order the files are made in); null removes it. Set while no
    // work runs.
    static void setMadeHook(std::function<void(const QString &cachePath)> hook);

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
    // Starts workers (one file per step) until there are as many as the
    // work needs, after forgetting those that ended; the report timer runs.
    void runWorkers(int files);

    // The file of the batch a cache path names; false for any other path.
    bool fileOfPath(const QString &cachePath, quint64 *file) const;
    // Queues the batch's files and notes them pending, with m_mutex held:
    // done by the first that needs it (a worker, as a rule), not by start,
    // which an open calls with 100,000 files.
    void prepareLocked();

    mutable QMutex m_mutex;
    Batch m_batch;               // folders and keys of the files below
    std::deque<quint64> m_queue; // front first; prioritized files may appear twice
    QSet<quint64> m_pending;     // not made yet
    bool m_prepared = true;      // m_queue and m_pending hold the batch's files
    QSet<quint64> m_prioritized; // already moved to the front once
    QStringList m_madeSinceReport;
    QSize m_square;
    bool m_stop = false;
    QSet<quint64> m_working;          // being made right now
    std::vector<CPoolTask> m_workers; // each makes one file per step
    QTimer m_reportTimer;        // collects finished files into batches
};

#endif // THUMBMAKER_H
