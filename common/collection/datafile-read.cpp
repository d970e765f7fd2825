// The collection file reader: any version from 0 to 535, with the upgrades of
// older versions. The file is read into a scratch copy first; the open
// collection is replaced only when the whole file was read, so a file that is
// not ours, newer or damaged leaves the open collection exactly as it was.
#include "collection/datafile.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include "settings/appsettings.h"
#include "collection/collectionreader.h"
#include "collection/itemsreadinparts.h"
#include "collection/textpool.h"
#include "collection/parsedcollection.h"
#include "platform/heapgrowth.h"
#include "platform/progresssink.h"
#include "collection/storage.h"
#include "platform/systemsources.h"

#include <algorithm>
#include <climits>
#include "platform/workpool.h"
#include <utility>
#include <vector>

namespace {

// Collections of this many items have their pictures noted in parts on the
// pool.
const int kNotedInParts = 4096;

// The header part of a read file, as a header-only object holds it.
void takeHeader(CDataFile::sdoc &doc, const CParsedCollection &p)
{
    doc.title = p.title;
    doc.identity = p.identity;
    doc.passwordFlag = p.passwordFlag;
    doc.password = p.password;
    doc.headerValue = p.headerValue;
    doc.icon = p.icon;
    doc.statsSettings = p.statsSettings;
    doc.cardSettings = p.cardSettings;
    doc.cardTemplates = p.cardTemplates;
    doc.properties = p.properties;
    doc.layoutStrings = p.layoutStrings;
    doc.currentLayout = p.currentLayout;
    doc.previewImages = p.previewImages;
    doc.statsVersion = p.statsVersion;
}

// Smallest stored field definition: type, three string lengths, value count,
// thirteen integers.
const int kMinFieldBytes = 4 + 3 * 4 + 4 + 13 * 4;

// The preview order and zone that files up to version 515 did not store.
void assignLegacyPreviewPlaces(QVector<CDataFile::sdtype> &fields)
{
    static const QHash<QString, QPair<int, int>> places = [] {
        QHash<QString, QPair<int, int>> h;
        const struct { const char *id; int order; int zone; } table[] = {
            {"title", 0, 4},      {"images", 1, 1},     {"authors", 2, 3},   {"date", 3, 3},
            {"publ", 4, 3},       {"code1", 5, 3},      {"code2", 6, 3},     {"format", 7, 3},
            {"subj", 8, 3},       {"genre", 9, 3},      {"series", 10, 3},   {"vol", 11, 3},
            {"loc", 12, 3},       {"vloc", 13, 3},      {"id", 15, 0},       {"rating", 16, 0},
            {"edition", 17, 0},   {"pages", 18, 0},     {"lang", 19, 0},     {"country", 20, 0},
            {"psize", 21, 0},     {"rar", 22, 0},       {"length", 23, 0},   {"condition", 24, 0},
            {"price", 25, 0},     {"value", 26, 0},     {"quantity", 27, 0}, {"plot", 31, 2},
            {"notes", 32, 2},     {"links", 33, 2},     {"stat", 34, 2},
        };
        for (const auto &row : table)
            h.insert(QString::fromLatin1(row.id), qMakePair(row.order, row.zone));
        for (int i = 1; i <= 9; ++i)
            h.insert(QStringLiteral("custom%1").arg(i), qMakePair(40 + i, 2));
        return h;
    }();
    for (CDataFile::sdtype &f : fields) {
        const auto it = places.constFind(f.fieldId);
        if (it == places.constEnd())
            continue;
        f.previewOrder = it.value().first;
        f.previewZone = it.value().second;
    }
}

// Files written before "SUBVERSION" stored picture sizes by width only.
QSize upgradedPictureSize(const QSize &size)
{
    switch (size.width()) {
    case 320:
    case 640:
    case 800:
    case 1024:
    case 1280:
    case 1600:
    case 2048:
        return QSize(size.width(), size.width());
    case 2816:
        return QSize(3072, 3072);
    case 4000:
        return QSize(4096, 4096);
    default:
        return size;
    }
}

// Upgrades of one field definition just read; may change the document's
// picture size and preview quality.
void upgradeField(CDataFile::sdtype &f, int version, CParsedCollection &p)
{
    if (f.listWidth <= 0)
        f.listWidth = 32;
    if (version < 518) {
        f.flags = (f.fieldId == QLatin1String("price") || f.fieldId == QLatin1String("value")) ? 1 : 0;
        f.reservedText = QString(QLatin1String(""));
    }
    if (f.props.value(QStringLiteral("SUBVERSION")) != QLatin1String("1"))
        p.maxPictureSize = upgradedPictureSize(p.maxPictureSize);
    f.props.insert(QStringLiteral("SUBVERSION"), QStringLiteral("1"));
    const int quality = f.props.value(QStringLiteral("PREVIEW_QUALITY")).toInt();
    p.previewQuality = qint8((quality >= 1 && quality <= 3) ? quality : 1);
}

// The positions of the k-th Icon field and the k-th Image List field, for
// every k: their values go together to the thumbnail cache. An Icon field
// without a partner registers nothing (registering an empty list would drop
// what its predecessors registered).
QVector<QPair<int, int>> thumbPairs(const QVector<CDataFile::sdtype> &fields)
{
    QVector<int> icons, lists;
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).type == CDataFile::DT_ICON)
            icons.append(i);
        else if (fields.at(i).type == CDataFile::DT_IMAGELIST)
            lists.append(i);
    }
    QVector<QPair<int, int>> pairs;
    for (int k = 0; k < qMin(icons.size(), lists.size()); ++k)
        pairs.append(qMakePair(icons.at(k), lists.at(k)));
    return pairs;
}

// Calls registerPair(icon, pictures) for each picture pair of an item.
// freshTable: nothing is registered for the item yet, so an empty picture
// list (which would only clear the item's entries) can be left out.
template <typename RegisterPair>
void forEachThumbPair(const QVector<QPair<int, int>> &pairs, const CDataFile::slinedata &item,
                      bool freshTable, RegisterPair registerPair)
{
    for (const QPair<int, int> &pair : pairs) {
        if (pair.first >= item.values.size() || pair.second >= item.values.size())
            continue;
        const SDTIcon *icon = item.values.at(pair.first).icon();
        const SDTImageList *list = item.values.at(pair.second).imageList();
        if (!icon || !list || (freshTable && list->images.isEmpty()))
            continue;
        registerPair(*icon, list->images);
    }
}

void registerItemThumbs(CStorage *storage, const QVector<QPair<int, int>> &pairs,
                        CDataFile::slinedata *item, int itemPos, bool freshTable)
{
    if (!storage || !item)
        return;
    forEachThumbPair(pairs, *item, freshTable,
                     [&](const SDTIcon &icon, const QList<idNameImg> &pictures) {
                         storage->loadThumbIcon(itemPos, icon.thumbnails, icon.changeKey,
                                                pictures, false, true);
                     });
}

bool hasFormula(const QVector<CDataFile::sdtype> &fields)
{
    for (const CDataFile::sdtype &f : fields) {
        if (f.type == CDataFile::DT_FORMULA)
            return true;
    }
    return false;
}

void setProgress(CProgressSink *progress, int value)
{
    if (!progress)
        return;
    progress->setProgressValue(value);
    letWindowBreathe();
}

} // namespace

int CDataFile::load(QDataStream &in, const QString &folderPath, const QString &name,
                    CProgressSink *progress)
{
    std::unique_ptr<CParsedCollection> draft;
    const int status = readCollection(in, folderPath, name, progress, draft);
    if (status != kLoadOk)
        return status;
    if (headerOnly) {
        // 8: a header-only object takes the header and stops.
        oldVersion = draft->version <= 534;
        takeHeader(doc, *draft);
        return kLoadOk;
    }
    adoptCollection(std::move(draft));
    return kLoadOk;
}

int CDataFile::readCollection(QDataStream &in, const QString &folderPath, const QString &name,
                              CProgressSink *progress,
                              std::unique_ptr<CParsedCollection> &draft) const
{
    if (progress)
        progress->setProgressValue(0);
    // The items are read on several threads, each filling a heap of its own.
    const CHeapGrowth heapGrowth;
    draft.reset(new CParsedCollection);
    CParsedCollection &p = *draft;

    // The collection is the whole stream, so the reader may read ahead.
    CCollectionReader r(in, true);
    // 2, 3: marker and version come first; nothing changes before both pass.
    if (!r.readMarker())
        return kLoadNotCollection;
    const int v = r.readInt();
    p.version = v;
    if (!r.ok())
        return kLoadDamaged;
    if (v > kFileVersion)
        return kLoadNewerVersion;

    p.docSettings.dateFormat = doc.docSettings.dateFormat; // files before 519 keep it
    p.previewQuality = doc.previewQuality;                 // a file without fields keeps it

    // 5, 7: header.
    p.title = r.readString();
    p.identity = r.readString();
    p.passwordFlag = r.readInt();
    p.password = r.readString();
    p.headerValue = r.readInt();
    r.readInt(); // item count: the items block carries its own
    p.icon = r.readImage();
    p.fieldCount = r.readInt();
    if (v >= 520)
        p.statsSettings = r.readStringList();
    if (v >= 521)
        p.cardSettings = r.readStringList();
    if (v >= 528)
        p.cardTemplates = r.readByteArrayList();
    if (v >= 529)
        p.properties = r.readStringMap();
    if (v >= 530) {
        p.layoutStrings = r.readStringList();
        p.currentLayout = r.readInt();
    }
    if (v >= 531)
        p.previewImages = r.readInt8();
    if (v >= 533)
        p.statsVersion = r.readString();
    if (!r.ok())
        return kLoadDamaged;

    if (headerOnly)
        return kLoadOk;

    // 9
    if (v >= 535) {
        p.storedPictureSize = r.readSize();
        p.hideEmptyFields = r.readBool();
    }
    p.maxPictureSize = p.storedPictureSize;

    // 10: field definitions.
    if (p.fieldCount < 0 || qint64(p.fieldCount) * kMinFieldBytes > r.bytesLeft())
        r.setDamaged();
    if (!r.ok())
        return kLoadDamaged;
    p.fields.reserve(p.fieldCount);
    for (int i = 0; i < p.fieldCount && r.ok(); ++i) {
        CDataFile::sdtype f = r.readField(v);
        upgradeField(f, v, p);
        p.fields.append(f);
    }

    // 11: entry-form pages (title and icon, at least 4 bytes each).
    const int pageCount = r.readCount(8);
    p.pages.reserve(pageCount);
    for (int i = 0; i < pageCount && r.ok(); ++i) {
        CDataFile::sentryform page;
        page.title = r.readString();
        page.icon = r.readIcon();
        p.pages.append(page);
    }

    // 12: the item counts and the default-values item.
    const QDateTime loadTime = CSystemSources::currentDateTimeUtc();
    p.loadTime = loadTime;
    const int itemCount = r.readItemCount(p.fields, v);
    r.readInt(); // values per item: the field definitions decide
    p.defaultLine->stamp = loadTime;
    r.readItem(*p.defaultLine, p.fields, v);
    if (!r.ok())
        return kLoadDamaged;

    const QString baseName = QFileInfo(name).baseName();
    p.folderPath = folderPath;
    p.fileName = name;
    const bool named = !folderPath.isEmpty() && !name.isEmpty();
    QString imageFolder, thumbFolder;
    if (named) {
        imageFolder = folderPath + baseName + QLatin1Char('/');
        if (settings)
            thumbFolder = CStorage::thumbFolderFor(settings->userFolder, p.identity, baseName);
    }
    p.baseName = baseName;
    p.imageFolder = imageFolder;
    p.thumbFolder = thumbFolder;
    // The check of the picture and cache folders (stale cache files go,
    // every item is registered) runs once the collection was taken over, in
    // the background: the read only notes each item's pictures for it.
    const bool checking = storage && named && !thumbFolder.isEmpty();

    // 13: the items; the progress runs from 10 to 98.
    // Category values repeat from item to item: repeats share one text.
    CTextPool pool;
    r.setTextPool(&pool);
    if (CItemsReadInParts::worthIt(itemCount)) {
        const int status = CItemsReadInParts::run(r, p.fields, v, itemCount, loadTime, progress, p.items);
        if (status != kLoadOk)
            return status;
    }
    p.items.reserve(itemCount);
    int shown = 1;
    for (int i = p.items.size(); i < itemCount; ++i) {
        slinedata *item = new slinedata;
        p.items.append(item);
        item->stamp = loadTime;
        r.readItem(*item, p.fields, v);
        if (!r.ok())
            return kLoadDamaged;
        if (progress) {
            if (progress->progressCanceled())
                return kLoadCanceled;
            const int value = int(((qint64(i) * 98) / itemCount + 1) * 0.9 + 10);
            if (value != shown) {
                shown = value;
                setProgress(progress, value);
            }
        }
    }

    r.setTextPool(nullptr);

    // The items' pictures are noted for the check, and the highest picture
    // id they name, and the items numbered: taking the collection over then
    // costs no work per item. Following each item's values to its pictures
    // is most of the work: a large collection's items are looked at in
    // parts, on the pool's threads as they come free.
    const QVector<QPair<int, int>> pairs = thumbPairs(p.fields);
    std::vector<std::vector<CStorage::NotedPicture>> &noted = p.notedPictures;
    if (storage) {
        const bool noting = checking && !pairs.isEmpty();
        const int count = p.items.size();
        const int parts = CWorkPool::partsFor(count, kNotedInParts);
        noted.resize(size_t(parts));
        std::vector<int> highest(size_t(parts), 0);
        const auto noteRange = [&](int part, int from, int to) {
            std::vector<CStorage::NotedPicture> &out = noted[size_t(part)];
            if (noting)
                out.reserve(size_t(to - from));
            // A few items at a time, both walks while the items are at hand.
            const int kStep = 256;
            for (int step = from; step < to; step += kStep) {
                const int end = qMin(to, step + kStep);
                highest[size_t(part)] =
                    qMax(highest[size_t(part)], CDataFile::highestPictureIdIn(p.items, step, end, p.fields));
                for (int i = step; i < end; ++i)
                    p.items.at(i)->lineNo = i + 1;
                for (int i = step; noting && i < end; ++i) {
                    forEachThumbPair(pairs, *p.items.at(i), true,
                                     [&](const SDTIcon &, const QList<idNameImg> &pictures) {
                                         CStorage::notePictures(p.previewImages, i, pictures, out);
                                     });
                }
            }
        };
        if (parts > 1)
            CWorkPool::instance().runRanges(count, parts, noteRange);
        else
            noteRange(0, 0, count);
        p.itemsHighestPictureId = *std::max_element(highest.begin(), highest.end());
        p.itemsNumbered = true;
        p.checkFolders = checking;
    }

    // 14: persons: six strings, three ints, two strings, photo count.
    const int personCount = r.readCount(6 * 4 + 3 * 4 + 2 * 4 + 4 + (v >= 532 ? 4 : 0));
    p.persons.reserve(personCount);
    for (int i = 0; i < personCount && r.ok(); ++i)
        p.persons.append(r.readPerson(v));

    // 15: saved filters and display settings.
    if (v >= 512)
        r.readFilters(p.filters);
    if (v >= 513) {
        p.rowHeight = r.readInt();
        p.reservedText = r.readString();
    }
    if (v >= 515) {
        p.docSettings.numberFormat = r.readInt();
        p.docSettings.currencyPos = r.readInt();
        p.docSettings.currency = r.readString();
    }
    if (v >= 519)
        p.docSettings.dateFormat = r.readString();
    if (v >= 516) {
        p.sortState = r.readInt();
        p.categoryField = r.readInt();
    }
    // Bytes after the collection's end are no part of it: the file was
    // written over by something else (two saves into one file, say).
    if (!r.ok() || r.bytesLeft() != 0)
        return kLoadDamaged;
    return kLoadOk;
}

void CDataFile::adoptCollection(std::unique_ptr<CParsedCollection> draft)
{
    CParsedCollection &p = *draft;
    const int v = p.version;
    const QString &baseName = p.baseName;
    const QString &imageFolder = p.imageFolder;
    const QString &thumbFolder = p.thumbFolder;
    const QString &folderPath = p.folderPath;
    const QString &name = p.fileName;

    // The file is good: take it over. The old items go to a worker at the end.
    QVector<slinedata *> oldItems;
    oldItems.swap(doc.items);
    clearDoc();
    oldVersion = v <= 534;
    hideEmptyFields = p.hideEmptyFields;
    takeHeader(doc, p);
    doc.maxPictureSize = p.maxPictureSize;
    doc.previewQuality = p.previewQuality;
    doc.fields = std::move(p.fields);
    doc.pages = std::move(p.pages);
    doc.persons = std::move(p.persons);
    doc.filters = std::move(p.filters);
    doc.rowHeight = p.rowHeight;
    doc.reservedText = p.reservedText;
    doc.docSettings = p.docSettings;
    doc.sortState = p.sortState;
    doc.categoryField = p.categoryField;

    // 6: where the collection lives.
    local.docFolder = folderPath;
    folder = folderPath.endsWith(QLatin1Char('/')) ? folderPath.left(folderPath.size() - 1)
                                                    : folderPath;
    doc.baseName = baseName;
    fileName = QFileInfo(name).fileName();
    if (storage) {
        storage->settings.imageFolder = imageFolder;
        storage->settings.thumbFolder = thumbFolder;
        if (!thumbFolder.isEmpty())
            QDir().mkpath(thumbFolder);
        storage->settings.previewPictures = doc.previewImages;
        storage->settings.maxPictureSize = p.storedPictureSize;
        storage->settings.previewQuality = doc.previewQuality;
    }

    // The default-values item keeps its record; items follow with line
    // numbers 1, 2, ...
    doc.defaultLine->values = std::move(p.defaultLine->values);
    doc.defaultLine->stamp = p.defaultLine->stamp;
    doc.defaultLine->staticId = p.defaultLine->staticId;
    doc.defaultLine->lineNo = 0;
    doc.items = std::move(p.items);
    p.items.clear();
    if (!p.itemsNumbered) {
        for (int i = 0; i < doc.items.size(); ++i)
            doc.items.at(i)->lineNo = i + 1;
    }
    doc.nextLineNo = doc.items.size() + 1;
    // New pictures get numbers above every one the collection names, even
    // one whose file is gone.
    if (storage) {
        const int highest = highestPictureId(p.itemsHighestPictureId);
        storage->nextImageId = highest < INT_MAX ? qMax(highest, 0) + 1 : INT_MAX;
    }

    CThumbNames oldThumbNames;
    if (storage) {
        oldThumbNames.swap(storage->thumbFileNames);
        storage->clearThumbImage();
        // The window shows the list before the check of the folders ends:
        // the items it shows meanwhile are registered one by one. Without
        // what the check needs (a named collection with a cache folder)
        // each item is registered here.
        if (p.checkFolders && storage->settings.imageFolder == p.imageFolder
            && storage->settings.thumbFolder == p.thumbFolder) {
            storage->checkInBackground(std::move(p.notedPictures), doc.items.size());
        } else {
            const QVector<QPair<int, int>> pairs = thumbPairs(doc.fields);
            storage->beginOpenScan();
            for (int i = 0; i < doc.items.size() && !pairs.isEmpty(); ++i)
                registerItemThumbs(storage, pairs, doc.items.at(i), i, true);
            storage->endOpenScan();
        }
    }
    if (hasFormula(doc.fields)) {
        calcFormula(doc.defaultLine, 0);
        for (int i = 0; i < doc.items.size(); ++i)
            calcFormula(doc.items.at(i), i);
    }

    // 16
    if (v <= 515)
        assignLegacyPreviewPlaces(doc.fields);

    // 17
    genLocalData();

    disposeAside(std::move(oldItems), std::move(draft), std::move(oldThumbNames));
}

bool CDataFile::loadDataLine(QDataStream &in, slinedata *item, int version, int itemNo,
                             int itemPos)
{
    if (!item)
        return false;
    CCollectionReader r(in);
    slinedata read;
    r.readItem(read, doc.fields, version);
    if (!r.ok())
        return false;
    item->values = std::move(read.values);
    item->staticId = 0;
    if (version >= 531) {
        item->stamp = read.stamp;
        item->staticId = read.staticId;
    }
    registerItemThumbs(storage, thumbPairs(doc.fields), item, itemPos, false);
    calcFormula(item, itemNo);
    return true;
}

QVector<QPair<int, int>> CDataFile::thumbnailPairs(const QVector<sdtype> &fields)
{
    return thumbPairs(fields);
}

bool CDataFile::loadFilters(QDataStream &in)
{
    CCollectionReader r(in);
    QVector<sFilter> read;
    r.readFilters(read);
    if (!r.ok())
        return false;
    doc.filters += read;
    return true;
}
