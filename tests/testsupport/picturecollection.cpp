/*
 * Writes small collections with known titles and picture ids, reads them back, and compares the
 * named pictures with a folder. The field order title, images, notes set in writePictureCollection
 * is what readBack relies on when it takes values 0 and 1.
 */
#include "picturecollection.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "collection/datafile.h"
#include "collectionfiles.h"

QString pictureName(int id)
{
    return QStringLiteral("img%1.jpg").arg(id, 8, 16, QLatin1Char('0'));
}

int pictureIdOf(const QString &name)
{
    // Id 255 is named "img000000ff.jpg", whose eight digits after "img" give 255 again. A name
    // without hex digits there gives 0.
    return int(name.mid(3, 8).toUInt(nullptr, 16));
}

void writePictureCollection(const QString &path, int items, int textSize,
                            const QList<QList<int>> &pictures)
{
    CDataFile data(nullptr, nullptr, false);
    data.doc.fields.append(titleField());
    CDataFile::sdtype list;
    list.type = CDataFile::DT_IMAGELIST;
    list.fieldId = QStringLiteral("images");
    list.title = QStringLiteral("Images");
    data.doc.fields.append(list);
    CDataFile::sdtype notes = titleField();
    notes.fieldId = QStringLiteral("notes");
    notes.title = QStringLiteral("Notes");
    data.doc.fields.append(notes);
    addItems(data, items);
    const QString text(textSize, QLatin1Char('n'));
    for (int i = 0; i < items; ++i) {
        *data.doc.items[i]->values[0].text() = QStringLiteral("Item %1").arg(i);
        *data.doc.items[i]->values[2].text() = text;
        // value(i) yields an empty list past the end, so items without an entry in pictures get
        // none.
        for (int id : pictures.value(i))
            data.doc.items[i]->values[1].imageList()->images.append(
                idNameImg(id, QStringLiteral("p%1").arg(id)));
    }
    data.doc.title = QStringLiteral("Shared");
    data.doc.identity = QStringLiteral("5a4e5a4e");
    // QVERIFY returns from this function only; the caller carries on after a failure.
    QVERIFY(saveCollection(data, path));
}

sRead readBack(const QString &path)
{
    sRead read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return read;
    QDataStream in(&file);
    CDataFile data(nullptr, nullptr);
    if (data.load(in, QString(), QString(), nullptr) != CDataFile::kLoadOk)
        return read;
    // Set only after a full load, so an unreadable file leaves every member empty.
    read.whole = true;
    for (const CDataFile::slinedata *item : data.doc.items) {
        read.titles << *item->values.at(0).text();
        QList<int> ids;
        for (const idNameImg &p : item->values.at(1).imageList()->images) {
            read.pictures.insert(p.id);
            ids << p.id;
        }
        read.itemPictures << ids;
    }
    return read;
}

QStringList missingPictures(const QString &folder, const QSet<int> &ids)
{
    QStringList missing;
    for (int id : ids) {
        // The names are joined without a separator, so folder must end in a slash.
        if (!QFileInfo::exists(folder + pictureName(id)))
            missing << pictureName(id);
    }
    // QSet has no fixed order; sorting keeps the result comparable.
    missing.sort();
    return missing;
}
