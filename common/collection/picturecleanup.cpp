#include "collection/picturecleanup.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPair>

#include <climits>

#include "collection/collectionpaths.h"
#include "collection/namedagainpictures.h"
#include "collection/picturefolderuse.h"
#include "collection/storage.h"
#include "collection/unnamedpictures.h"
#include "platform/diskutils.h"
#include "platform/fileidentity.h"
#include "platform/filereplace.h"
#include "platform/systemsources.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The picture ids the collection files sharing a picture folder refer to as
// they are on disk now: "b.qvd" itself (another program may have saved it),
// "b.qvd.000", "b.qvd.tmp" or "b.other.qvd" beside it all keep their
// pictures in "b/". The file the save put in place names plan.referenced
// (as the collection's own file does when no save put one in place); a file
// the plan read is not read again while it is the same file. False when one
// of them is a collection that cannot be read: then no picture may be
// deleted. A collection is one by its name ("b.other.qvd", "b.qvd.000"), or
// by its first bytes ("b.qvd.bak"); others ("b.qvd.txt") are no collection.
// The file a save writes into first is read when whole; cut short (a save
// that never finished) no program opens it. A pipe, a device or a folder
// under such a name is no collection; a link may stand for one, and keeps
// every picture.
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
        const CFileIdentity identity = CFileIdentity::ofEntry(path);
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
        bool notPlain = false;
        if (CPictureCleanUp::namedBy(path, ids, nullptr, &notPlain))
            continue;
        if (notPlain) {
            if (QFileInfo(path).isSymLink())
                return false;
            continue;
        }
        if (CCollectionPaths::isCollectionName(name) || !name.endsWith(QLatin1String(".tmp")))
            return false;
    }
    return true;
}

// The picture files this process stored: path -> the file as stored
// (device, inode and change time: a number a removed file had may come
// back for a new file, and its inode too).
QMutex g_storedMutex;
QHash<QString, CFileIdentity> g_stored;

// The ids of the pictures the items and the default values name (their
// thumbnails are the cache's).
QSet<int> itemPictureIds(const CDataFile &collection)
{
    QSet<int> ids;
    QVector<int> lists;
    for (int i = 0; i < collection.doc.fields.size(); ++i) {
        if (collection.doc.fields.at(i).type == CDataFile::DT_IMAGELIST)
            lists.append(i);
    }
    if (lists.isEmpty())
        return ids;
    ids.reserve(collection.doc.items.size() + 1);
    const auto walk = [&lists, &ids](const CDataFile::slinedata *item) {
        if (!item)
            return;
        for (const int i : qAsConst(lists)) {
            const SDTImageList *list = i < item->values.size() ? item->values.at(i).imageList() : nullptr;
            if (!list)
                continue;
            for (const idNameImg &picture : list->images)
                ids.insert(picture.id);
        }
    };
    for (const CDataFile::slinedata *item : collection.doc.items)
        walk(item);
    walk(collection.doc.defaultLine);
    return ids;
}

} // namespace

void CPictureCleanUp::noteStored(const QString &path)
{
    const CFileIdentity file = CFileIdentity::ofEntry(path);
    if (!file.exists)
        return;
    QMutexLocker lock(&g_storedMutex);
    g_stored.insert(QDir::cleanPath(path), file);
}

bool CPictureCleanUp::storedHere(const QString &path)
{
    const CFileIdentity now = CFileIdentity::ofEntry(path);
    if (!now.exists)
        return false;
    QMutexLocker lock(&g_storedMutex);
    const auto found = g_stored.constFind(QDir::cleanPath(path));
    return found != g_stored.cend() && found->device == now.device && found->inode == now.inode
           && found->changedNs == now.changedNs;
}

bool CPictureCleanUp::namedBy(const QString &path, QSet<int> &ids, CFileIdentity *identity, bool *notPlain)
{
    if (notPlain)
        *notPlain = false;
    QFile file;
#ifdef Q_OS_UNIX
    int fd;
    do
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (notPlain && (errno == ELOOP || errno == ENXIO || errno == EISDIR))
            *notPlain = true;
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (notPlain)
            *notPlain = true;
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    if (identity)
        *identity = CFileIdentity::ofOpen(fd);
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (identity)
        *identity = CFileIdentity::ofOpen(file.handle());
#endif
    // The reader checks every count against the bytes the file holds.
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_4_6);
    CDataFile collection(nullptr, nullptr);
    if (collection.load(in, QString(), QString(), nullptr) != CDataFile::kLoadOk)
        return false;
    ids.unite(collection.pictureIds());
    return true;
}

bool CPictureCleanUp::namedBeside(const QString &collectionFile, QSet<int> &ids)
{
    CDataFile::sCleanUpPlan plan;
    const QFileInfo info(collectionFile);
    plan.collectionFolder = info.absolutePath();
    plan.baseName = CCollectionPaths::baseName(collectionFile);
    // No file stands for another here: the collection's own is read like
    // the others.
    return collectSiblingIds(plan, ids);
}

CDataFile::sCleanUpPlan CPictureCleanUp::plan(const CDataFile &collection, const QString &ownName,
                                              const QStringList &readAhead)
{
    CDataFile::sCleanUpPlan plan;
    if (!collection.storage)
        return plan;
    // Without a base name the picture folder would be the collection's own
    // folder, full of the user's files.
    const QString baseName = collection.doc.baseName;
    if (baseName.isEmpty())
        return plan;
    plan.active = true;
    const QString imageFolder = collection.storage->settings.imageFolder;
    const QString thumbFolder = collection.storage->settings.thumbFolder;

    // 1: the referenced pictures. The default-values item counts too: a new
    // item starts with copies of its pictures.
    const QSet<int> itemIds = itemPictureIds(collection);

    // 2: picture files nothing refers to. The folder must be the collection's
    // picture folder (folder + base name + "/").
    const QString expectedTail = QLatin1Char('/') + baseName + QLatin1Char('/');
    if (!imageFolder.isEmpty() && imageFolder.endsWith(expectedTail)) {
        plan.referenced = collection.pictureIds();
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
            const QSet<int> unsaved = collection.storage->picturesMadeIn(imageFolder)
                                      - collection.storage->picturesSavedIn(imageFolder);
            for (const auto &picture : qAsConst(plan.unusedPictures)) {
                if (unsaved.contains(picture.second))
                    plan.storedUnsaved.insert(picture.second);
            }
            // The files the clean-up will read anyway are read now, while
            // the collection is written.
            for (const QString &path : readAhead) {
                if (path.isEmpty() || !duExistsOrLink(path))
                    continue;
                CDataFile::sCleanUpPlan::sReadVersion version;
                if (!namedBy(path, version.ids, &version.identity))
                    continue;
                for (int id : qAsConst(version.ids))
                    plan.highestId = qMax(plan.highestId, id);
                plan.readVersions.append(version);
            }
        }
        plan.imageFolder = imageFolder;
        plan.collectionFolder = imageFolder.left(imageFolder.size() - expectedTail.size());
        plan.baseName = baseName;
        plan.ownName = ownName.isEmpty() ? collection.ownFileName() : ownName;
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

namespace {
// The pictures of plan that no collection file names go: at once when this
// run stored them and never saved them, else once their week is over by
// the account's note. The note is read and written once, here, under the
// save lock.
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
    CUnnamedPictures::Entries staying; // the note to come
    // What the saves of every account named again, read once when a noted
    // entry needs it.
    CNamedAgainPictures::Named namedAgain;
    bool namedAgainRead = false;
    QVector<QPair<QString, CUnnamedPictures::SEntry>> going;
    for (const auto &picture : qAsConst(plan.unusedPictures)) {
        if (named.contains(picture.second))
            continue;
        CUnnamedPictures::SEntry entry;
        // Gone meanwhile, or no plain file: nothing to note.
        if (!CUnnamedPictures::entryOf(plan.imageFolder, picture.first, now, entry))
            continue;
        if (plan.storedUnsaved.contains(picture.second)
            && CPictureCleanUp::storedHere(QDir(plan.imageFolder).filePath(picture.first))) {
            going.append({picture.first, entry});
            continue;
        }
        // The week counts for the very file noted; without this account's
        // note in good order, every picture was first found unnamed now.
        if (note.trusted) {
            const auto noted = note.entries.constFind(picture.second);
            if (noted != note.entries.cend() && noted->sameFile(entry)) {
                // A save named it again since (one this account's clean-up
                // did not see): its week starts now.
                if (!namedAgainRead) {
                    namedAgain = CNamedAgainPictures::read(plan.imageFolder, plan.filesListed, now);
                    namedAgainRead = true;
                }
                if (!CNamedAgainPictures::namedSince(namedAgain, picture.second, *noted))
                    entry.since = noted->since;
            }
        }
        if (CUnnamedPictures::weekOver(entry, now))
            going.append({picture.first, entry});
        else
            staying.insert(picture.second, entry);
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
        quint32 id = 0;
        CStorage::pictureIdOfName(picture.first, &id);
        if (!given || !QFile::remove(dir.filePath(picture.first)))
            staying.insert(int(id), picture.second);
    }
    CUnnamedPictures::write(plan.imageFolder, staying, note);
}
} // namespace

void CPictureCleanUp::apply(CDataFile::sCleanUpPlan &plan)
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
