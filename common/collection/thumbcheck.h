#ifndef THUMBCHECK_H
#define THUMBCHECK_H

#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "collection/storage.h"
#include "collection/thumbmaker.h"
#include "collection/thumbnames.h"
#include "platform/pooltask.h"

// The check of an opened collection's picture and cache folders, run in the
// background once the collection was taken over, so that the window shows
// the list first: both folders listed with every picture's time (a stat
// each), the cache files matched to their pictures, the stale ones removed,
// and every item registered from what the read noted of its pictures, with
// the cache files still to be made. The check touches no store: its
// owner takes what it made over on its own thread once it ended, and asks
// picturesOf meanwhile for an item the window shows. Made with
// std::make_shared: once started, it holds itself until it ends.
class CThumbCheck : public std::enable_shared_from_this<CThumbCheck>
{
public:
    CThumbCheck(const QString &imageFolder, const QString &thumbFolder,
                std::vector<std::vector<CStorage::NotedPicture>> noted, int items);
    ~CThumbCheck();
    CThumbCheck(const CThumbCheck &) = delete;
    CThumbCheck &operator=(const CThumbCheck &) = delete;

    // Starts the check on the background pool (CWorkPool::background); it
    // holds itself until it ends. afterRemoval runs on its thread once the
    // stale files went (the owner lists the cache folder anew there); done
    // runs on its thread at its end, also after it was given up. Neither may
    // refer to an owner that gives the check up and goes: the check may
    // outlive it.
    void start(std::function<void()> afterRemoval, std::function<void()> done);
    // Asks the check to stop at its next step, without waiting for it: it
    // removes nothing more and registers nothing, and wait() no longer
    // waits for it.
    void giveUp();
    bool isDone() const { return m_task.isDone(); }
    void wait() { m_task.wait(); }
    // Whether it ran to its end (not given up).
    bool completed() const { return m_completed; }

    const QString &imageFolder() const { return m_imageFolder; }
    const QString &thumbFolder() const { return m_thumbFolder; }
    int items() const { return m_items; }
    // The pictures the read noted for the item at position item (a
    // position of the collection as read), in picture order, and how many
    // of them the list shows; empty for an item without pictures.
    QVector<quint32> picturesOf(int item, int *shown) const;

    // Once it completed: when the pictures' times had been read (monotonic
    // nanoseconds, as now() gives them): what an item asked about after it
    // knows is as new as the check's; the registration of every item (by
    // position as read) and the cache files to make, each once, in item
    // order.
    qint64 listedAt() const { return m_listedAt; }
    CThumbNames &names() { return m_names; }
    CThumbMaker::Batch missingBatch() const;
    static qint64 now();

    // Test seam: hook(stage, canceled) runs on the check's thread before it
    // lists the folders and before it removes the stale cache files (a test
    // holds the check there); canceled turns true when the check is given
    // up meanwhile. Null removes it (a check may run meanwhile: a hook it
    // took already still runs).
    enum EStage { kBeforeListing, kBeforeRemoval };
    static void setHook(std::function<void(EStage stage, const std::atomic<bool> &canceled)> hook);

private:
    void run(const std::function<void()> &afterRemoval);
    // Removes the stale cache files, but those that fit their picture as it
    // is now (noted in scan as there).
    void removeStale(const QStringList &stale, CStorage::OpenScan &scan);
    void stage(EStage at);

    const QString m_imageFolder;
    const QString m_thumbFolder;
    const std::vector<std::vector<CStorage::NotedPicture>> m_noted;
    // The first item of each part of m_noted that has any (parts hold
    // ascending items, one part after another).
    std::vector<int> m_partFirst;
    std::vector<int> m_partOf;
    const int m_items;
    std::atomic<bool> m_canceled{false};
    bool m_completed = false;
    qint64 m_listedAt = 0;
    CThumbNames m_names;
    // The cache files the registration found missing.
    CThumbMaker::Batch m_missingBatch;
    CPoolTask m_task;
};

#endif // THUMBCHECK_H
