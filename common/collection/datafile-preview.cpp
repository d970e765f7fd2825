// Header preview of a collection file, and the clean-up of pictures and
// thumbnail cache files after a save.
#include "collection/datafile.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <climits>

#include "collection/collectionlock.h"
#include "collection/collectionpaths.h"
#include "collection/collectionreader.h"
#include "collection/picturefolderuse.h"
#include "collection/storage.h"
#include "collection/unnamedpictures.h"
#include "platform/diskutils.h"
#include "platform/filereplace.h"
#include "platform/systemsources.h"

bool CDataFile::loadDBPreview(const QString &path, sDBFile &preview,
                              const QString &fallbackPicture, const QByteArray *bytes)
{
    preview.fileTime = QFileInfo(path).lastModified();

    QFile file;
    QBuffer buffer;
    QIODevice *dev = nullptr;
    if (bytes) {
        buffer.setData(*bytes);
        if (!buffer.open(QIODevice::ReadOnly))
            return false;
        dev = &buffer;
    } else {
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        dev = &file;
    }

    QDataStream in(dev);
    CCollectionReader reader(in);
    // Read into a scratch record: a file cut short leaves the preview as it was.
    sDBFile read = preview;
    if (!reader.readHeaderStart(read))
        return false;
    read.path = path;
    read.icon = reader.readImage();
    if (!reader.ok())
        return false;
    if (read.icon.isNull() && !fallbackPicture.isEmpty())
        read.icon = CStorage::readPictureFile(fallbackPicture);
    preview = read;
    return true;
}

namespace {
// Calls take(id) for each picture of a list.
template <typename Take>
void forEachId(const SDTImageList *list, Take take)
{
    if (!list)
        return;
    for (const idNameImg &p : list->images)
        take(p.id);
}

// Calls take(id) for each picture the items and the default-values item
// name. Only Image List fields name pictures: their places are found once,
// so a collection of many fields, most without pictures, is not looked at
// value by value.
template <typename Take>
void forEachItemsId(CDataFile::slinedata *const *first, CDataFile::slinedata *const *last,
                    const CDataFile::slinedata *defaultLine, const QVector<CDataFile::sdtype> &fields,
                    Take take)
{
    QVector<int> lists;
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).type == CDataFile::DT_IMAGELIST)
            lists.append(i);
    }
    if (lists.isEmpty())
        return;
    const auto walk = [&lists, &take](const CDataFile::slinedata *item) {
        if (!item)
            return;
        for (const int i : qAsConst(lists)) {
            if (i < item->values.size())
                forEachId(item->values.at(i).imageList(), take);
        }
    };
    for (CDataFile::slinedata *const *item = first; item != last; ++item)
        walk(*item);
    walk(defaultLine);
}

template <typename Take>
void forEachItemsId(const QVector<CDataFile::slinedata *> &items, const CDataFile::slinedata *defaultLine,
                    const QVector<CDataFile::sdtype> &fields, Take take)
{
    forEachItemsId(items.constData(), items.constData() + items.size(), defaultLine, fields, take);
}

void collectIds(const SDTImageList *list, QSet<int> &ids)
{
    forEachId(list, [&ids](int id) { ids.insert(id); });
}

void collectItemsIds(const QVector<CDataFile::slinedata *> &items, const CDataFile::slinedata *defaultLine,
                     const QVector<CDataFile::sdtype> &fields, QSet<int> &ids)
{
    forEachItemsId(items, defaultLine, fields, [&ids](int id) { ids.insert(id); });
}
}

namespace {
// Adds the picture ids a collection file names; false when it cannot be read.
// identity, when given, is the file as it was read.
bool collectFileIds(const QString &path, QSet<int> &ids, CFileIdentity *identity = nullptr)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (identity)
        *identity = CFileIdentity::ofOpen(file.handle());
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_4_6);
    CDataFile collection(nullptr, nullptr);
    if (collection.load(in, QString(), QString(), nullptr) != CDataFile::kLoadOk)
        return false;
    collectItemsIds(collection.doc.items, collection.doc.defaultLine, collection.doc.fields, ids);
    for (const CDataFile::sPersonInfo &p : qAsConst(collection.doc.persons))
        collectIds(&p.photos, ids);
    return true;
}

// The picture ids that the collection files sharing a picture folder refer
// to as they are on disk now: "b.qvd" itself (another program may have saved
// it), "b.qvd.000", "b.qvd.tmp" or "b.other.qvd" beside it all keep their
// pictures in "b/". The file the save put in place names plan.referenced (as
// the collection's own file does when no save put one in place); a
// file the plan read is not read again while it is the same file. False
// when one of them is a collection that cannot be read: then no picture may
// be deleted. A collection is one by its name ("b.other.qvd", "b.qvd.000"),
// or by its first bytes ("b.qvd.bak"); others ("b.qvd.txt") are no
// collection. The file a save writes into first is read when whole; cut
// short (a save that never finished) no program opens it.
bool collectSiblingIds(const CDataFile::sCleanUpPlan &plan, QSet<int> &ids)
{
    const QDir dir(plan.collectionFolder);
    const QStringList names = CCollectionPaths::filesSharingPictures(
        dir.filePath(plan.baseName + QStringLiteral(".qvd")));
    for (const QString &name : names) {
        // Without a save in place, the collection in memory stands for its
        // own file.
        if (!plan.placed.exists && name == plan.ownName)
            continue;
        const QString path = dir.filePath(name);
        const CFileIdentity identity = CFileIdentity::of(path);
        if (!identity.exists || identity == plan.placed)
            continue;
        bool known = false;
        for (const auto &version : plan.readVersions) {
            if (version.identity == identity) {
                ids.unite(version.ids);
                known = true;
                break;
            }
        }
        if (known)
            continue;
        const bool byName = CCollectionPaths::isCollectionName(name);
        if (!collectFileIds(path, ids) && (byName || !name.endsWith(QLatin1String(".tmp"))))
            return false;
    }
    return true;
}

// Whether the save is made alone: no other program holds the picture
// folder's use, nor the lock of a collection file whose pictures live
// there, and each of those locks could be tested. Any doubt is not alone.
bool savedAlone(const CDataFile::sCleanUpPlan &plan)
{
    return CPictureFolderUse::othersUse(plan.imageFolder) == CPictureFolderUse::kAlone
           && !CCollectionLock::othersHoldBeside(QDir(plan.collectionFolder).filePath(plan.ownName));
}

// The pictures of plan that no collection file names go: at once when this
// run stored them and never saved them, or when the save is made alone;
// otherwise once the account's note says they have gone unnamed for a week.
// The note is read and written once, here, under the save lock.
void cleanUpPictures(CDataFile::sCleanUpPlan &plan)
{
    const qint64 now = CSystemSources::currentMSecsSinceEpoch();
    const CUnnamedPictures::SNote note = CUnnamedPictures::read(plan.imageFolder, plan.filesListed, now);
    // What the note named is named again or gone.
    if (plan.unusedPictures.isEmpty()) {
        CUnnamedPictures::write(plan.imageFolder, {}, note);
        return;
    }
    // Nothing goes, and the note stays as it was, while a collection file
    // cannot be read.
    QSet<int> named = plan.referenced;
    if (!collectSiblingIds(plan, named))
        return;
    plan.alone = savedAlone(plan);
    // Without this account's note in good order, every picture was first
    // found unnamed now: a note can only delay a deletion.
    const auto firstUnnamed = [&note, now](int id) { return note.trusted ? note.since.value(id, now) : now; };
    QHash<int, qint64> since; // the note to come: the pictures that stay
    QVector<QPair<QString, int>> going;
    for (const auto &picture : qAsConst(plan.unusedPictures)) {
        if (named.contains(picture.second))
            continue;
        const qint64 first = firstUnnamed(picture.second);
        if (plan.alone || plan.storedUnsaved.contains(picture.second) || now - first >= CUnnamedPictures::kWaitMs)
            going.append(picture);
        else
            since.insert(picture.second, first);
    }
    int highest = plan.highestId;
    for (int id : qAsConst(named))
        highest = qMax(highest, id);
    // A number whose picture goes stays given: no program hands it out
    // again while another may still name it. Nothing goes when that cannot
    // be noted.
    const bool given = going.isEmpty() || CPictureFolderUse::noteGiven(plan.imageFolder, highest);
    const QDir dir(plan.imageFolder);
    for (const auto &picture : qAsConst(going)) {
        if (!given || !QFile::remove(dir.filePath(picture.first)))
            since.insert(picture.second, firstUnnamed(picture.second));
    }
    CUnnamedPictures::write(plan.imageFolder, since, note);
}
} // namespace

QSet<int> CDataFile::pictureIds() const
{
    QSet<int> ids;
    collectItemsIds(doc.items, doc.defaultLine, doc.fields, ids);
    for (const sPersonInfo &p : qAsConst(doc.persons))
        collectIds(&p.photos, ids);
    return ids;
}

int CDataFile::highestPictureId(int itemsHighest) const
{
    int highest = qMax(itemsHighest, 0);
    const auto take = [&highest](int id) { highest = qMax(highest, id); };
    if (itemsHighest >= 0)
        forEachItemsId(nullptr, nullptr, doc.defaultLine, doc.fields, take);
    else
        forEachItemsId(doc.items, doc.defaultLine, doc.fields, take);
    for (const sPersonInfo &p : qAsConst(doc.persons))
        forEachId(&p.photos, take);
    return highest;
}

int CDataFile::highestPictureIdIn(const QVector<slinedata *> &items, int from, int to,
                                  const QVector<sdtype> &fields)
{
    int highest = 0;
    from = qBound(0, from, items.size());
    to = qBound(from, to, items.size());
    forEachItemsId(items.constData() + from, items.constData() + to, nullptr, fields,
                   [&highest](int id) { highest = qMax(highest, id); });
    return highest;
}

QString CDataFile::ownFileName() const
{
    return fileName.isEmpty() ? doc.baseName + QStringLiteral(".qvd") : fileName;
}

void CDataFile::updateDB(const QString &ownName)
{
    sCleanUpPlan plan = planCleanUp(ownName);
    applyCleanUp(plan);
}

CDataFile::sCleanUpPlan CDataFile::planCleanUp(const QString &ownName, const QStringList &readAhead) const
{
    sCleanUpPlan plan;
    if (!storage)
        return plan;
    // Without a base name the picture folder would be the collection's own
    // folder, full of the user's files.
    if (doc.baseName.isEmpty())
        return plan;
    plan.active = true;
    const QString imageFolder = storage->settings.imageFolder;
    const QString thumbFolder = storage->settings.thumbFolder;

    // 1: the referenced pictures. The default-values item counts too: a new
    // item starts with copies of its pictures.
    QSet<int> itemIds;
    itemIds.reserve(doc.items.size() + 1);
    collectItemsIds(doc.items, doc.defaultLine, doc.fields, itemIds);

    // 2: picture files nothing refers to. The folder must be the collection's
    // picture folder (folder + base name + "/").
    const QString expectedTail = QLatin1Char('/') + doc.baseName + QLatin1Char('/');
    if (!imageFolder.isEmpty() && imageFolder.endsWith(expectedTail)) {
        plan.referenced = itemIds;
        for (const sPersonInfo &p : qAsConst(doc.persons))
            collectIds(&p.photos, plan.referenced);
        // The names alone, without a look at each of many files.
        const QStringList names = duPlainFiles(imageFolder);
        plan.filesListed = names.size();
        for (const QString &name : names) {
            // Only the usual picture names are files the store wrote;
            // anything else in the folder belongs to the user.
            quint32 id = 0;
            if (!CStorage::pictureIdOfName(name, &id) || id > quint32(INT_MAX))
                continue;
            plan.highestId = qMax(plan.highestId, int(id));
            if (!plan.referenced.contains(int(id)))
                plan.unusedPictures.append({name, int(id)});
        }
        for (int id : qAsConst(plan.referenced))
            plan.highestId = qMax(plan.highestId, id);
        if (!plan.unusedPictures.isEmpty()) {
            const QSet<int> unsaved = storage->picturesMadeIn(imageFolder) - storage->picturesSavedIn(imageFolder);
            for (const auto &picture : qAsConst(plan.unusedPictures)) {
                if (unsaved.contains(picture.second))
                    plan.storedUnsaved.insert(picture.second);
            }
            // The files the clean-up will read anyway are read now, while
            // the collection is written.
            for (const QString &path : readAhead) {
                if (path.isEmpty() || !duExistsOrLink(path))
                    continue;
                sCleanUpPlan::sReadVersion version;
                if (!collectFileIds(path, version.ids, &version.identity))
                    continue;
                for (int id : qAsConst(version.ids))
                    plan.highestId = qMax(plan.highestId, id);
                plan.readVersions.append(version);
            }
        }
        plan.imageFolder = imageFolder;
        plan.collectionFolder = imageFolder.left(imageFolder.size() - expectedTail.size());
        plan.baseName = doc.baseName;
        plan.ownName = ownName.isEmpty() ? ownFileName() : ownName;
    }

    // 3: thumbnail cache files of pictures no item refers to, and the old
    // "it" cache files; other names are left alone.
    if (!thumbFolder.isEmpty() && thumbFolder.endsWith(QLatin1String(".cch/"))) {
        plan.thumbFolder = thumbFolder;
        const QStringList names = duPlainFiles(thumbFolder);
        for (const QString &name : names) {
            if (!name.startsWith(QLatin1Char('i')))
                continue;
            bool ok = false;
            const quint64 key = name.right(16).toULongLong(&ok, 16);
            const int id = ok ? int(quint32(key & 0xFFFFFFFFu)) : 0;
            if (name.startsWith(QLatin1String("it"))
                || (CStorage::isThumbFileName(name) && !itemIds.contains(id)))
                plan.staleThumbs.append(name);
        }
    }
    return plan;
}

void CDataFile::applyCleanUp(sCleanUpPlan &plan)
{
    if (!plan.active)
        return;
    if (!plan.imageFolder.isEmpty())
        cleanUpPictures(plan);
    if (!plan.thumbFolder.isEmpty()) {
        const QDir dir(plan.thumbFolder);
        for (const QString &name : qAsConst(plan.staleThumbs))
            QFile::remove(dir.filePath(name));
    }
}
