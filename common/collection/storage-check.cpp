// The picture store while the open's check of the picture and cache folders
// runs in the background: items registered one by one as the window asks
// for them, and the check's registration taken over once it ended.

#include "collection/storage.h"

#include "collection/thumbcheck.h"
#include "platform/workertask.h"
#include "platform/workpool.h"

#include <QFileInfo>
#include <QTimer>

void CStorage::checkInBackground(std::vector<std::vector<NotedPicture>> noted, int items)
{
    giveCheckUp();
    m_check = std::make_shared<CThumbCheck>(settings.imageFolder, settings.thumbFolder, std::move(noted),
                                            items);
    ++m_checkNumber;
    m_checkStarted = false;
    const bool hold = m_holdNextCheck;
    m_holdNextCheck = false;
    if (!hold)
        startThumbCheck();
}

void CStorage::startThumbCheckSoon()
{
    if (m_check && !m_checkStarted)
        QTimer::singleShot(0, this, &CStorage::startThumbCheck);
}

void CStorage::startThumbCheck()
{
    if (!m_check || m_checkStarted)
        return;
    m_checkStarted = true;
    const quint64 number = m_checkNumber;
    const QString thumbFolder = settings.thumbFolder;
    // Neither callback touches the store once it gave the check up: the
    // listing goes to what the two share, the end through the link the
    // store leaves.
    m_checkLink = std::make_shared<SCheckLink>();
    m_checkLink->owner = this;
    m_check->start([longNames = m_longNames,
                    thumbFolder] { longCacheNameIn(*longNames, thumbFolder, QString()); },
                   [link = m_checkLink, number] {
                       std::lock_guard<std::mutex> lock(link->mutex);
                       if (CStorage *owner = link->owner) {
                           QMetaObject::invokeMethod(
                               owner, [owner, number] { owner->takeCheckOver(number); },
                               Qt::QueuedConnection);
                       }
                   });
}

void CStorage::leaveCheckLink()
{
    if (!m_checkLink)
        return;
    {
        // Held only while a check's end posts to the store.
        std::lock_guard<std::mutex> lock(m_checkLink->mutex);
        m_checkLink->owner = nullptr;
    }
    m_checkLink.reset();
}

void CStorage::giveCheckUp()
{
    if (!m_check)
        return;
    // A report of it still on its way is not taken.
    ++m_checkNumber;
    leaveCheckLink();
    const std::shared_ptr<CThumbCheck> check = std::move(m_check);
    m_check.reset();
    // The window goes on at once: the check stops at its next step on its
    // own thread, removes and registers nothing more, and goes there.
    check->giveUp();
    m_learnt.clear();
    m_removedSinceOpen.clear();
}

void CStorage::waitForThumbCheck()
{
    const std::shared_ptr<CThumbCheck> check = m_check;
    if (!check)
        return;
    startThumbCheck();
    if (!check->isDone())
        CWorkerTask::run([check](CProgressSink &) { check->wait(); }, nullptr, nullptr,
                         QStringLiteral("picture cache check"));
    // Its report may have been taken meanwhile.
    if (m_check == check)
        takeCheckOver(m_checkNumber);
}

QList<QString> CStorage::thumbFilesOf(int itemIndex)
{
    if (m_check && !m_learnt.contains(itemIndex))
        learnItem(itemIndex);
    return thumbFileNames.values(itemIndex);
}

int CStorage::positionAsRead(int itemIndex) const
{
    int position = itemIndex;
    for (auto it = m_removedSinceOpen.crbegin(); it != m_removedSinceOpen.crend(); ++it) {
        if (position >= *it)
            ++position;
    }
    return position;
}

void CStorage::registerAsNow(const CThumbCheck &check, int itemIndex, CThumbNames &names,
                             CThumbMaker::Batch &missing) const
{
    names.remove(itemIndex);
    const int asRead = positionAsRead(itemIndex);
    int shown = 0;
    const QVector<quint32> ids =
        asRead >= 0 && asRead < check.items() ? check.picturesOf(asRead, &shown) : QVector<quint32>();
    // As loadThumbIcon registers them: newest (last shown picture) first.
    for (int i = 0; i < qMin(shown, ids.size()); ++i) {
        const int id = int(ids.at(i));
        bool pictureExists = false;
        const QString key = cacheKeyOf(check.thumbFolder(), picturePathIn(check.imageFolder(), id), &pictureExists);
        const QString path = cachePathIn(check.thumbFolder(), id, key);
        names.insert(itemIndex, path);
        // A missing picture has nothing to show.
        if (pictureExists && !QFileInfo::exists(path))
            missing.files.append(CThumbMaker::Batch::fileOf(missing.numberOf(key), quint32(id)));
    }
}

void CStorage::learnItem(int itemIndex)
{
    // Folders changed since the open (the collection saved elsewhere):
    // whoever changed them registers the items again.
    if (m_check->imageFolder() != settings.imageFolder || m_check->thumbFolder() != settings.thumbFolder)
        return;
    CThumbMaker::Batch missing;
    missing.imageFolder = m_check->imageFolder();
    missing.thumbFolder = m_check->thumbFolder();
    registerAsNow(*m_check, itemIndex, thumbFileNames, missing);
    m_learnt.insert(itemIndex, CThumbCheck::now());
    // The rows shown are made before any other.
    m_thumbMaker->add(missing, getImageSize(), true);
}

void CStorage::takeCheckOver(quint64 number)
{
    if (!m_check || number != m_checkNumber)
        return;
    const std::shared_ptr<CThumbCheck> check = std::move(m_check);
    m_check.reset();
    leaveCheckLink();
    check->wait();
    QHash<int, qint64> learnt;
    learnt.swap(m_learnt);
    QVector<int> removed;
    removed.swap(m_removedSinceOpen);
    // A check given up, or made for folders the store no longer shows, has
    // nothing to give: what the store registered stays.
    if (!check->completed() || check->imageFolder() != settings.imageFolder
        || check->thumbFolder() != settings.thumbFolder)
        return;

    CThumbNames names;
    names.swap(check->names());
    for (const int position : qAsConst(removed)) {
        names.remove(position);
        names.renumberAbove(position);
    }
    // What was learnt of an item since the pictures' times were read is as
    // new as the check's: it stays. An item asked about before is asked
    // again (its picture may have changed in between).
    m_removedSinceOpen = removed;
    CThumbMaker::Batch again;
    again.imageFolder = check->imageFolder();
    again.thumbFolder = check->thumbFolder();
    bool changed = false;
    for (auto it = learnt.cbegin(); it != learnt.cend(); ++it) {
        const int item = it.key();
        if (it.value() == kEdited || it.value() >= check->listedAt()) {
            names.remove(item);
            const QList<QString> own = thumbFileNames.values(item);
            for (int i = own.size() - 1; i >= 0; --i)
                names.insert(item, own.at(i));
            continue;
        }
        registerAsNow(*check, item, names, again);
        if (names.values(item) != thumbFileNames.values(item)) {
            thumbImages.delImageId(item, false);
            m_prefetch.drop(item);
            changed = true;
        }
    }
    m_removedSinceOpen.clear();
    thumbFileNames.swap(names);
    const QSize square = getImageSize();
    m_thumbMaker->add(again, square, true);
    m_thumbMaker->add(check->missingBatch(), square, false);
    // What the check kept (the read's notes, its lists) is freed elsewhere.
    CWorkPool::instance().post([check, names = std::move(names)]() mutable { names.clear(); });
    if (changed)
        emit thumbnailsMade(QStringList());
}
