#ifndef REFERENCECOLLECTION_H
#define REFERENCECOLLECTION_H

// The reference collection every benchmark uses: the standard book
// collection cut to 30 fields, with generated values, and (with covers) one
// cover picture file of about 100 KB per item in the picture folder. With
// all fields it keeps every field of the standard book collection, with the
// values a CSV import of a book list leaves there (most cells empty, the
// rest short: importedValue). The
// cover files are hard links to one picture, so 100,000 of them take the
// disk space of one; each still has its own name and is decoded on its own.

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <cstdio>

#include <unistd.h>

#include "collection/constructbasefile.h"
#include "collection/datafile.h"
#include "collection/fieldvalue.h"

namespace reference {

const int kFields = 30;

inline quint32 next(quint32 &seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

inline QString words(quint32 &seed, int count)
{
    static const char *const kWords[] = {"river", "stone", "Äpfel", "night", "garden", "Œuvre",
                                         "silver", "moon", "Zebra", "ash", "Ωmega", "harbour",
                                         "lantern", "quiet", "north", "ember"};
    QString s;
    for (int i = 0; i < count; ++i) {
        if (i)
            s += QLatin1Char(' ');
        s += QString::fromUtf8(kWords[next(seed) % 16]);
    }
    return s;
}

// A noisy picture that compresses to about 100 KB as JPEG.
inline QByteArray coverBytes()
{
    QImage cover(560, 800, QImage::Format_RGB32);
    quint32 seed = 99;
    for (int y = 0; y < cover.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(cover.scanLine(y));
        for (int x = 0; x < cover.width(); ++x) {
            const int base = (x / 4 + y / 3) % 200;
            const int n = int(next(seed) % 40);
            line[x] = qRgb(base + n / 2, 40 + n, 220 - base / 2);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    cover.save(&buffer, "JPG", 85);
    return bytes;
}

// The value a CSV import of a book list leaves in a field: most cells are
// empty, the rest short (a title, one author, a year, an ISBN, a word or
// two); some 425 bytes per item on disk, as in the sample collection with
// 20,000 imported books.
inline void importedValue(CFieldValue &v, const CDataFile::sdtype &field, quint32 &seed)
{
    const int roll = int(next(seed) % 100);
    if (QString *t = v.text()) {
        if (field.fieldId == QLatin1String("title"))
            *t = words(seed, 1 + int(next(seed) % 4));
        else if (field.fieldId == QLatin1String("date"))
            *t = QString::number(1900 + int(next(seed) % 120));
        else if (field.fieldId == QLatin1String("id"))
            *t = QStringLiteral("978%1").arg(next(seed) % 10000000u, 10, 10, QLatin1Char('0'));
        else if (field.type == CDataFile::DT_FIXEDCATEGORY && !field.values.isEmpty())
            *t = roll < 50 ? field.values.at(int(next(seed) % field.values.size())) : QString("");
        else if (field.type == CDataFile::DT_TEXT)
            *t = roll < 15 ? words(seed, 4 + int(next(seed) % 12)) : QString("");
        else
            *t = roll < 25 ? words(seed, 1 + int(next(seed) % 2)) : QString("");
    } else if (int *n = v.integer()) {
        if (roll < 30)
            *n = int(next(seed) % (field.type == CDataFile::DT_RATING ? 6 : 900));
    } else if (double *d = v.number()) {
        if (roll < 20)
            *d = (next(seed) % 10000) / 100.0;
    } else if (SDTStringList *list = v.stringList()) {
        list->names = QStringList{words(seed, 2)};
    }
}

// Fills data with the reference collection of the given size. With covers,
// item i shows picture id i + 1. With formula the last field that is no
// picture field becomes a Formula field ("item_id + 1"), which every load
// then evaluates. With allFields no field is cut, and the values are those
// a CSV import leaves (importedValue).
inline void build(CDataFile &data, int items, bool covers, bool formula = false, bool allFields = false)
{
    constructBaseFile(&data, QStringLiteral("Reference"), QImage(), QString());
    QVector<CDataFile::sdtype> &fields = data.doc.fields;
    // Cut to 30 fields, keeping the picture fields the list shows.
    for (int i = fields.size() - 1; i >= 0 && !allFields && fields.size() > kFields; --i) {
        if (fields.at(i).type != CDataFile::DT_ICON && fields.at(i).type != CDataFile::DT_IMAGELIST)
            fields.remove(i);
    }
    if (formula) {
        for (int i = fields.size() - 1; i >= 0; --i) {
            if (fields.at(i).type != CDataFile::DT_ICON && fields.at(i).type != CDataFile::DT_IMAGELIST) {
                fields[i].type = CDataFile::DT_FORMULA;
                fields[i].values = {QStringLiteral("item_id + 1")};
                break;
            }
        }
    }
    data.doc.previewImages = 1;
    data.construcDataLine(data.doc.defaultLine);

    quint32 seed = 12345;
    qDeleteAll(data.doc.items);
    data.doc.items.clear();
    data.doc.items.reserve(items);
    for (int i = 0; i < items; ++i) {
        CDataFile::slinedata *item = new CDataFile::slinedata;
        data.construcDataLine(item);
        item->lineNo = i + 1;
        // Ids given, as in any collection this program saved: an open has
        // none to give and leaves the collection unmodified.
        item->staticId = 0x5EED0000LL + i + 1;
        for (int f = 0; f < fields.size(); ++f) {
            CFieldValue &v = item->values[f];
            const CDataFile::sdtype &field = fields.at(f);
            if (allFields && field.type != CDataFile::DT_IMAGELIST) {
                importedValue(v, field, seed);
                continue;
            }
            switch (field.type) {
            case CDataFile::DT_STRING:
            case CDataFile::DT_CATEGORY:
                if (QString *t = v.text())
                    *t = words(seed, field.fieldId == QLatin1String("title") ? 3 : 2);
                break;
            case CDataFile::DT_FIXEDCATEGORY:
                if (QString *t = v.text())
                    *t = field.values.isEmpty() ? QString("")
                                                : field.values.at(int(next(seed) % field.values.size()));
                break;
            case CDataFile::DT_TEXT:
                if (QString *t = v.text())
                    *t = words(seed, 30);
                break;
            case CDataFile::DT_INTEGER:
            case CDataFile::DT_RATING:
                if (int *n = v.integer())
                    *n = int(next(seed) % (field.type == CDataFile::DT_RATING ? 6 : 2000));
                break;
            case CDataFile::DT_DATE:
                if (int *n = v.integer())
                    *n = ((1900 + int(next(seed) % 120)) << 16) | int(1 + next(seed) % 12) << 8
                         | int(1 + next(seed) % 28);
                break;
            case CDataFile::DT_NUMBER:
                if (double *d = v.number())
                    *d = (next(seed) % 100000) / 100.0;
                break;
            case CDataFile::DT_AUTHORS:
                if (SDTStringList *list = v.stringList())
                    list->names = QStringList{words(seed, 3), words(seed, 2)};
                break;
            case CDataFile::DT_TAGS:
                if (SDTCategorySet *set = v.categorySet()) {
                    if (!field.values.isEmpty())
                        set->indexes = {int(next(seed) % field.values.size())};
                }
                break;
            case CDataFile::DT_IMAGELIST:
                if (SDTImageList *list = v.imageList()) {
                    if (covers)
                        list->images = {idNameImg(i + 1, QString(""))};
                }
                break;
            default:
                break;
            }
        }
        data.doc.items.append(item);
    }
    data.doc.nextLineNo = items + 1;
    data.genLocalData();
}

// Writes the cover files of items 1 .. items (ids 1 .. items) into a
// picture folder; existing ones stay.
inline bool writeCovers(const QString &pictures, int items)
{
    QDir().mkpath(pictures);
    // A file system allows some 65,000 links to one file: a fresh copy
    // starts every 60,000 items.
    const QByteArray bytes = coverBytes();
    QString source;
    for (int i = 1; i <= items; ++i) {
        const QString target = pictures + QStringLiteral("img%1.jpg").arg(i, 8, 16, QLatin1Char('0'));
        if (QFile::exists(target))
            continue;
        if (source.isEmpty() || i % 60000 == 1) {
            QFile cover(target);
            if (!cover.open(QIODevice::WriteOnly) || cover.write(bytes) != bytes.size())
                return false;
            source = target;
        } else if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData())
                   != 0) {
            return false;
        }
    }
    return true;
}

// Writes the reference collection to folder + "/" + name (".qvd") with the
// program's writer, and with covers one picture file per item into its
// picture folder. Returns the file's path; empty on failure.
inline QString write(const QString &folder, const QString &name, int items, bool covers,
                     bool allFields = false)
{
    CDataFile data(nullptr, nullptr, false);
    build(data, items, covers, false, allFields);
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".qvd");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_4_6);
    if (!data.save(out, folder + QLatin1Char('/'), name + QStringLiteral(".qvd"), false, true))
        return QString();
    file.close();
    if (covers && !writeCovers(folder + QLatin1Char('/') + name + QLatin1Char('/'), items))
        return QString();
    return path;
}

} // namespace reference

#endif // REFERENCECOLLECTION_H
