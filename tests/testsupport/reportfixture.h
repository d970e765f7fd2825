#ifndef REPORTFIXTURE_H
#define REPORTFIXTURE_H

#include <QColor>
#include <QImage>
#include <QList>
#include <QTemporaryDir>

#include <memory>

#include "collection/datafile.h"
#include "collection/storage.h"
#include "settings/appsettings.h"

class CREPage;
class CREPageItem;

// A collection for report tests, with the program data as shipped: fields
// "title" (String), "bought" (Date), "pics" (Image List), "icon" (Icon),
// "price" (Number), "code" (String) and items whose pictures are plain colour
// squares stored in the picture store.
struct CReportFixture
{
    QTemporaryDir dir;
    CAppSettings settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> data;

    CReportFixture();

    // Appends an item with these values; pictures are stored as squares of
    // the given colours (40 x 40 pixels).
    CDataFile::slinedata *addItem(const QString &title, const QString &code,
                                  const QList<QColor> &pictureColors = {});
    int field(const QString &id) const { return data->indexByFieldID(id); }
};

// A frame at (x, y) of w x h on page, owning a new content item of kind;
// returns the content.
CREPageItem *placeContent(CREPage *page, int kind, double x, double y, double w, double h,
                          const QString &fieldId = QString());

// A square picture of one colour.
QImage colourSquare(const QColor &color, int side);

// A report file of that stored version from the plain-Python writer
// (tests/fixtures/gen_pkr.py): name "Old report", a null preview.
QByteArray generatedReport(int version);
// What zbarimg reads from image (saved into folder first): the raw text of
// the symbols found, or a "<...>" note when it could not run.
QByteArray zbarRead(const QImage &image, const QString &folder);
// SHA-256 of a file's bytes (of nothing when it cannot be read).
QByteArray fileSha256(const QString &path);

#endif // REPORTFIXTURE_H
