#ifndef THUMBPREFETCH_H
#define THUMBPREFETCH_H

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/pooltask.h"

// Cache files decoded on the work pool before the list asks for them: the
// rows a list shows first are decoded side by side while the window is still
// busy filling it, and its first paint takes them as they are. A result is
// given only for the very paths it was started with; anything else (a
// collection replaced, an item changed) decodes as before.
class CThumbPrefetch
{
public:
    CThumbPrefetch() = default;
    ~CThumbPrefetch();
    CThumbPrefetch(const CThumbPrefetch &) = delete;
    CThumbPrefetch &operator=(const CThumbPrefetch &) = delete;

    // What a decode goes on to make of its pictures on the same thread,
    // named by a tag: the picture a list draws of them in a cell of one
    // size, so that its first paint does not scale them itself.
    struct SFinish
    {
        QString tag;
        std::function<QImage(const QList<QImage> &)> make;
    };

    // Starts decoding paths (as CCashThumbImages::decode does) for the item,
    // and making finish's picture of them when one is given; what was
    // started for it before is dropped.
    void start(int itemIndex, const QList<QString> &paths, const SFinish &finish = SFinish());
    // The item's decoded pictures when they were started for exactly paths
    // (waits for the decode, which runs here if no thread took it yet), and
    // in *finished the picture made of them when it was started with that
    // tag (else a null picture). The item is forgotten either way.
    bool take(int itemIndex, const QList<QString> &paths, QList<QImage> *images, const QString &tag = QString(),
              QImage *finished = nullptr);
    // Drops one item, or every item; decodes not begun are not done.
    void drop(int itemIndex);
    void clear();
    // Drops the items whose decode takes any of these paths.
    void dropHolding(const QSet<QString> &paths);

    int count() const { return m_jobs.size(); }
    int pictureCount() const;
    bool contains(int itemIndex) const { return m_jobs.contains(itemIndex); }

private:
    struct SJob
    {
        QList<QString> paths;
        QList<QImage> images;
        SFinish finish;
        QImage finished;
        std::atomic<bool> dropped{false};
        CPoolTask task;
    };
    static void dropJob(const std::shared_ptr<SJob> &job);

    QHash<int, std::shared_ptr<SJob>> m_jobs;
};

#endif // THUMBPREFETCH_H
