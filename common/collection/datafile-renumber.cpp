// The pictures a collection names, as a copy of it takes them into another
// collection's picture folder: which ones a written file names, and the new
// numbers they get there.
#include "collection/datafile.h"

namespace {
// The places of the Image List fields.
QVector<int> pictureListFields(const QVector<CDataFile::sdtype> &fields)
{
    QVector<int> lists;
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).type == CDataFile::DT_IMAGELIST)
            lists.append(i);
    }
    return lists;
}
} // namespace

QSet<int> CDataFile::writtenPictureIds(bool withoutItems) const
{
    QSet<int> ids;
    const auto take = [&ids](const SDTImageList *list) {
        if (!list)
            return;
        for (const idNameImg &picture : list->images)
            ids.insert(picture.id);
    };
    const QVector<int> lists = pictureListFields(doc.fields);
    const auto walk = [&](const slinedata *item) {
        if (!item)
            return;
        for (const int i : lists) {
            if (i < item->values.size())
                take(item->values.at(i).imageList());
        }
    };
    if (!withoutItems) {
        for (const slinedata *item : doc.items)
            walk(item);
    }
    walk(doc.defaultLine);
    for (const sPersonInfo &person : doc.persons)
        take(&person.photos);
    return ids;
}

void CDataFile::renumberPictures(const QHash<int, int> &numbers)
{
    if (numbers.isEmpty())
        return;
    const auto renumber = [&numbers](SDTImageList *list) {
        if (!list)
            return;
        for (idNameImg &picture : list->images)
            picture.id = numbers.value(picture.id, picture.id);
    };
    const QVector<int> lists = pictureListFields(doc.fields);
    const auto walk = [&](slinedata *item) {
        if (!item)
            return;
        for (const int i : lists) {
            if (i < item->values.size())
                renumber(item->values[i].imageList());
        }
    };
    for (slinedata *item : qAsConst(doc.items))
        walk(item);
    walk(doc.defaultLine);
    for (sPersonInfo &person : doc.persons)
        renumber(&person.photos);
}
