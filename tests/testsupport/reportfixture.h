#ifndef REPORTFIXTURE_H
#define REPORTFIXTURE_H

#include <QColor>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "collection/datafile.h"
#include "collection/storage.h"
#include "settings/appsettings.h"

class CDrawMode;
class CREPage;
class CReportPE;
class CREPageItem;
class CStyle;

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
    // The companion folder where the collection's report files live (ends with "/").
    QString reportFolder() const;
    // The report file at path read back against this collection; null when
    // it cannot be read.
    std::unique_ptr<CReportPE> readReport(const QString &path);
};

// A frame at (x, y) of w x h on page, owning a new content item of kind;
// returns the content.
CREPageItem *placeContent(CREPage *page, int kind, double x, double y, double w, double h,
                          const QString &fieldId = QString());

// The text objects (text, record field, label) of page whose drawn text is
// not wholly inside their frame: each is drawn alone, bound as the page is,
// without the frame's clip, at scale pixels per page unit in the given draw
// mode (printed pages when null). Named ("<key> '<text>': ...") are ink
// beyond the frame by more than a pixel, ink on the frame's two top or
// bottom pixel rows (a line cut there) and a text that draws no ink.
QStringList pkTextOutsideFrames(CREPage *page, CStyle *style, CDrawMode *mode = nullptr,
                                double scale = 3);

// A square picture of one colour.
QImage colourSquare(const QColor &color, int side);

// A report file of that stored version from the plain-Python writer
// (tests/fixtures/gen_pkr.py): name "Old report", a null preview.
QByteArray generatedReport(int version);
// SHA-256 of a file's bytes (of nothing when it cannot be read).
QByteArray fileSha256(const QString &path);

#endif // REPORTFIXTURE_H
