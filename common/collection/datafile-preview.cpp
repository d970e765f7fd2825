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

#include "collection/collectionpaths.h"
#include "collection/collectionreader.h"
#include "collection/keptpictures.h"
#include "collection/picturefolderuse.h"
#include "collection/storage.h"
#include "platform/diskutils.h"
#include "platform/filereplace.h"
#include "platform/runrecord.h"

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
// Lines another program's clean-up may have added to the note of kept
// pictures since the plan listed the folder: read beyond the listing's size.
const int kNotedSinceListing = 4096;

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

// The folder's note of kept pictures after a clean-up that read every
// collection file there (plan.referenced names what they name): what it
// kept that nothing names is added, and what is named now, was removed
// (removed), or is not in the folder leaves the note. Read now: another
// program's clean-up may have noted since (clean-ups of one folder take
// turns). Whether a noted picture is there the plan's listing tells: a note
// costs no more than the listing.
void noteKept(const CDataFile::sCleanUpPlan &plan, const QSet<int> &removed)
{
    const QSet<int> was = CKeptPictures::read(plan.imageFolder, plan.filesListed + kNotedSinceListing);
    QSet<int> noted = was + plan.kept;
    for (auto it = noted.begin(); it != noted.end();) {
        const int id = *it;
        if (!plan.listedUnused.contains(id) || removed.contains(id) || plan.referenced.contains(id))
            it = noted.erase(it);
        else
            ++it;
    }
    CKeptPictures::write(plan.imageFolder, noted, was);
}

// The ids of the picture names noted.
QSet<int> notedIds(const QSet<QString> &names)
{
    QSet<int> ids;
    for (const QString &name : names) {
        quint32 id = 0;
        if (CStorage::pictureIdOfName(name, &id))
            ids.insert(int(id));
    }
    return ids;
}
}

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

CDataFile::sCleanUpPlan CDataFile::planCleanUp(const QString &ownName,
                                               const QStringList &replaced,
                                               const QVector<CFileIdentity> *ownVersions) const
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
            if (!plan.referenced.contains(int(id))) {
                plan.unusedPictures.append({name, int(id)});
                plan.listedUnused.insert(int(id));
            }
        }
        for (int id : qAsConst(plan.referenced))
            plan.highestId = qMax(plan.highestId, id);
        // Of those, the ones a replaced version named, or that this run
        // wrote itself (a picture added and dropped again unsaved), or that
        // a run now gone noted, may go whenever the clean-up runs; any other
        // (named only by another program's version, or stored by a program
        // that ended without saving it, from whatever home folder or
        // account) only while no other program uses the folder. Never one a
        // live run noted. The notes are read after the listing: a live run
        // notes a picture before it writes it.
        CRunRecord::SFileNotes notes;
        if (!replaced.isEmpty()) {
            notes = CRunRecord::fileNotesIn(imageFolder);
            plan.goneRunNotes = notes.ofGoneRuns;
        }
        if (!replaced.isEmpty() && !plan.unusedPictures.isEmpty()) {
            const QSet<int> made = storage->picturesMadeIn(imageFolder);
            QSet<int> named = made + notedIds(notes.ofGoneRuns) + storage->picturesKeptIn(imageFolder);
            const QSet<int> held = notedIds(notes.ofOtherRuns);
            // A picture this run stored that no saved version named is in
            // no other program's hands.
            plan.sharedSafe = made - storage->picturesSavedIn(imageFolder);
            bool readable = true;
            for (const QString &path : replaced) {
                if (path.isEmpty() || !duExistsOrLink(path))
                    continue;
                sCleanUpPlan::sReadVersion version;
                if (!collectFileIds(path, version.ids, &version.identity)) {
                    readable = false;
                    break;
                }
                if (!ownVersions || ownVersions->contains(version.identity))
                    named.unite(version.ids);
                for (int id : qAsConst(version.ids))
                    plan.highestId = qMax(plan.highestId, id);
                plan.readVersions.append(version);
            }
            QVector<QPair<QString, int>> unused;
            if (readable) {
                for (const auto &picture : qAsConst(plan.unusedPictures)) {
                    if (held.contains(picture.second))
                        continue;
                    unused.append(picture);
                    if (!named.contains(picture.second))
                        plan.othersOnly.insert(picture.second);
                }
            } else {
                plan.goneRunNotes.clear();
            }
            plan.unusedPictures = unused;
        } else {
            // Without replaced versions (no save of this run's): everything
            // unused goes, as it always did.
            for (const auto &picture : qAsConst(plan.unusedPictures))
                plan.sharedSafe.insert(picture.second);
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
    // Pictures the files on disk use stay; those files are read only when
    // this collection leaves some picture unused.
    bool done = plan.unusedPictures.isEmpty();
    plan.kept.clear();
    const QDir dir(plan.imageFolder);
    if (!done && collectSiblingIds(plan, plan.referenced)) {
        QVector<QPair<QString, int>> going;
        for (const auto &picture : qAsConst(plan.unusedPictures)) {
            const bool stays = plan.referenced.contains(picture.second)
                               || (plan.shared && !plan.sharedSafe.contains(picture.second))
                               || (!plan.alone && plan.othersOnly.contains(picture.second));
            if (stays)
                plan.kept.insert(picture.second);
            else
                going.append(picture);
        }
        int highest = plan.highestId;
        for (int id : qAsConst(plan.referenced))
            highest = qMax(highest, id);
        // A number whose picture goes stays given: no program hands it out
        // again while another may still name it. Nothing goes when that
        // cannot be noted.
        QSet<int> removed;
        if (going.isEmpty() || CPictureFolderUse::noteGiven(plan.imageFolder, highest)) {
            for (const auto &picture : qAsConst(going)) {
                if (QFile::remove(dir.filePath(picture.first)))
                    removed.insert(picture.second);
                else
                    plan.kept.insert(picture.second);
            }
            done = true;
        } else {
            for (const auto &picture : qAsConst(going))
                plan.kept.insert(picture.second);
        }
        noteKept(plan, removed);
    }
    if (!done) {
        for (const auto &picture : qAsConst(plan.unusedPictures))
            plan.kept.insert(picture.second);
    }
    // What gone runs noted here is dealt with once it is named, gone, or
    // removed now; one kept for another program stays noted.
    if (done) {
        QSet<QString> dealtWith;
        for (const QString &name : qAsConst(plan.goneRunNotes)) {
            quint32 id = 0;
            if (!CStorage::pictureIdOfName(name, &id) || !plan.kept.contains(int(id))
                || plan.referenced.contains(int(id)))
                dealtWith.insert(name);
        }
        CRunRecord::dropFileNotes(plan.imageFolder, dealtWith);
    }
    if (!plan.thumbFolder.isEmpty()) {
        const QDir dir(plan.thumbFolder);
        for (const QString &name : qAsConst(plan.staleThumbs))
            QFile::remove(dir.filePath(name));
    }
}

void CDataFile::noteCleanUp(const sCleanUpPlan &plan)
{
    QStringList paths;
    for (const auto &picture : plan.unusedPictures)
        paths << plan.imageFolder + picture.first;
    CRunRecord::noteFiles(paths);
}
