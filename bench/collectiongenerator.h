/*
 * Fills a CDataFile in memory with a synthetic collection whose values are computed from the item
 * number and mostly the field position, with no random source, so equal arguments give equal data.
 * The field definitions come first, then the default line and the items built against them, and
 * last a single person. A field's type number decides which accessor of CFieldValue receives the
 * generated value.
 */
#ifndef COLLECTIONGENERATOR_H
#define COLLECTIONGENERATOR_H

// The benchmarks' reference collection: items x 30 fields of mixed types.
// Header only.

#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>

#include "collection/datafile.h"

namespace {

// Indexed by field position: entry i is the type of field i, so the length has to match the loops
// to 30 in buildCollection.
const int kTypes[30] = {3, 13, 0, 1, 2, 4, 7, 8, 9, 10, 11, 6, 15, 16, 3,
                        3, 4, 0, 1, 3, 7, 2, 3, 0, 1, 3, 4, 3, 12, 3};

// Wraps around the ten words, so word(12) is "harbour"; n must not be negative, as the remainder
// would then index before the array.
QString word(int n)
{
    static const char *const words[] = {"amber", "violet", "harbour", "lantern", "meadow",
                                        "quartz", "saffron", "thistle", "willow", "zephyr"};
    return QString::fromLatin1(words[n % 10]);
}

void buildCollection(CDataFile &d, int items, bool pictures, bool formula)
{
    d.clearDoc();
    d.doc.title = "Benchmark";
    d.doc.identity = "00112233445566778899aabbccddeeff";
    d.doc.headerValue = 100;
    d.doc.icon = QImage(64, 64, QImage::Format_RGB32);
    d.doc.icon.fill(Qt::darkCyan);
    d.doc.previewImages = 1;
    d.doc.properties.insert("viewMode", "0");
    for (int i = 0; i < 30; ++i) {
        CDataFile::sdtype f;
        // Only the last field gives way to the formula; the other 29 keep their types, so runs
        // with and without it stay comparable.
        f.type = (formula && i == 29) ? CDataFile::DT_FORMULA : kTypes[i];
        f.title = QString("Field %1").arg(i);
        f.fieldId = i == 0 ? QString("title") : QString("f%1").arg(i);
        f.longName = QString("The field number %1").arg(i);
        if (f.type == 7 || f.type == 8 || f.type == 9)
            f.values = {"alpha", "beta", "gamma", "delta"};
        if (f.type == CDataFile::DT_FORMULA)
            f.values = {"item_id + 1"};
        f.listPos = i + 1;
        f.listAvailable = 1;
        d.doc.fields.append(f);
    }
    d.doc.pages.append({"General", QIcon()});
    // Needs the complete field list, as do the items below, whose values are indexed by field
    // position.
    d.construcDataLine(d.doc.defaultLine);
    for (int k = 0; k < items; ++k) {
        auto *item = new CDataFile::slinedata;
        d.construcDataLine(item);
        item->staticId = 1600000000000LL + k;
        for (int i = 0; i < 30; ++i) {
            CFieldValue &v = item->values[i];
            switch (d.doc.fields.at(i).type) {
            case 0:
                *v.number() = k * 1.25 + i;
                break;
            case 1:
            case 10:
            case 12:
            case 16:
                *v.integer() = (k + i) % 500;
                break;
            // Packs year, month and day into one integer: k = 75 gives 1955, 4 and 20. Stopping at
            // day 28 keeps the date valid in every month.
            case 2:
                *v.integer() = ((1950 + k % 70) << 16) | ((1 + k % 12) << 8) | (1 + k % 28);
                break;
            // The trailing k keeps the texts of one field distinct although the words repeat: k =
            // 23 in field 0 gives "lantern harbour 23".
            case 3:
                *v.text() = QString("%1 %2 %3").arg(word(k), word(k / 10 + i)).arg(k);
                break;
            case 4:
                *v.text() = QString("A longer note about item %1: %2 %3 %4 %5, with a second "
                                    "sentence that makes it a realistic paragraph.")
                                .arg(k).arg(word(k), word(k + 1), word(k + 2), word(k + 3));
                break;
            case 7:
            case 8:
                *v.text() = word(k + i);
                break;
            case 9:
                // Two different positions in the four-entry values list: k = 3 gives 3 and 0.
                v.categorySet()->indexes = {k % 4, (k + 1) % 4};
                break;
            case 11:
                // Each item has two picture ids to itself, 7 and 8 for k = 3; the icon shares the
                // first with the image list's front picture.
                v.icon()->pictureId = pictures ? 2 * k + 1 : 0;
                v.icon()->changeKey = 1600000000000LL + k;
                break;
            case 6:
                if (pictures) {
                    v.imageList()->images = {idNameImg(2 * k + 1, "front.jpg"),
                                             idNameImg(2 * k + 2, "back.jpg")};
                }
                break;
            case 13:
                v.stringList()->names = QStringList({word(k) + ", " + word(k + 5), word(k + 3) + ", Anna"});
                break;
            case 15:
                v.location()->latitude = 48.1 + k * 1e-4;
                v.location()->longitude = 11.5;
                break;
            default:
                break;
            }
        }
        d.doc.items.append(item);
    }
    CDataFile::sPersonInfo p;
    p.firstName = "Anna";
    p.lastName = "Amber";
    d.doc.persons.append(p);
}

} // namespace

#endif // COLLECTIONGENERATOR_H
