// Header preview of a collection file, and the pictures a collection
// names (the clean-up after a save is CPictureCleanUp's).
#include "collection/datafile.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "collection/collectionreader.h"
#include "collection/picturecleanup.h"
#include "collection/storage.h"

// Reads a collection file's header into a preview record and finds the pictures that the items,
// the default-values item and the persons name. The searches share templates that hand each
// picture id to a callable, so gathering a set and finding a maximum use the same walk. Clean-up
// is split in two: a const step makes a plan from the collection, and a second step works from
// that plan alone.
bool CDataFile::loadDBPreview(const QString &path, sDBFile &preview,
                              const QString &fallbackPicture, const QByteArray *bytes)
{
    // The time comes from the file at path even when the content comes from bytes. It is set
    // before the scratch copy is made, so the final assignment keeps it.
    preview.fileTime = QFileInfo(path).lastModified();

    // Both devices are declared here because the stream and reader use one of them through dev
    // until the function returns.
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
    // The fallback picture is read only after the header was read without error and turned out to
    // hold no icon.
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
        // An item may hold fewer values than there are fields; places past its end are skipped.
        for (const int i : qAsConst(lists)) {
            if (i < item->values.size())
                forEachId(item->values.at(i).imageList(), take);
        }
    };
    for (CDataFile::slinedata *const *item = first; item != last; ++item)
        walk(*item);
    walk(defaultLine);
}

// Walks a whole vector through the pointer-range form, which also serves callers that want only
// part of the items or none.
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

QSet<int> CDataFile::pictureIds() const
{
    QSet<int> ids;
    collectItemsIds(doc.items, doc.defaultLine, doc.fields, ids);
    for (const sPersonInfo &p : qAsConst(doc.persons))
        collectIds(&p.photos, ids);
    return ids;
}

// An itemsHighest of 0 or more is taken as the items' known maximum, so only the default-values
// item and the persons are walked; a negative one makes the items be walked too. With 40 passed in
// and a person's photo 57, the result is 57. Without any pictures it is 0.
int CDataFile::highestPictureId(int itemsHighest) const
{
    int highest = qMax(itemsHighest, 0);
    const auto take = [&highest](int id) { highest = qMax(highest, id); };
    // Two null pointers form an empty range, so only the default-values item is visited.
    if (itemsHighest >= 0)
        forEachItemsId(nullptr, nullptr, doc.defaultLine, doc.fields, take);
    else
        forEachItemsId(doc.items, doc.defaultLine, doc.fields, take);
    for (const sPersonInfo &p : qAsConst(doc.persons))
        forEachId(&p.photos, take);
    return highest;
}

// Covers the positions from up to but not including to, and leaves out the default-values item,
// which highestPictureId adds. The collection reader calls it for small steps of each part.
int CDataFile::highestPictureIdIn(const QVector<slinedata *> &items, int from, int to,
                                  const QVector<sdtype> &fields)
{
    int highest = 0;
    from = qBound(0, from, items.size());
    // Uses the already bounded from as lower limit, so a reversed range becomes empty. For 10
    // items, 8 to 20 becomes 8 to 10, and 5 to 3 becomes 5 to 5.
    to = qBound(from, to, items.size());
    forEachItemsId(items.constData() + from, items.constData() + to, nullptr, fields,
                   [&highest](int id) { highest = qMax(highest, id); });
    return highest;
}

// Without a file name the base name serves: "books" gives "books.qvd".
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
    return CPictureCleanUp::plan(*this, ownName, readAhead);
}

void CDataFile::applyCleanUp(sCleanUpPlan &plan)
{
    CPictureCleanUp::apply(plan);
}
