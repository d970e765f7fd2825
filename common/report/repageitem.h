#ifndef REPAGEITEM_H
#define REPAGEITEM_H

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include "collection/datafile.h"

class CDrawMode;
class CREPage;
class CReportReader;
class CStyle;
class CTranslate;
class QDataStream;
class QPainter;

// One placed object of a report page. Every object is a frame item (kind 1)
// that owns exactly one content item (kinds 2..10); both roles share this one
// set of fields. Sizes and positions are in page units (quarter millimetres).
class CREPageItem
{
public:
    enum Kind {
        KindFrame = 1,
        KindPicture = 2,
        KindText = 3,
        KindShape = 4,
        KindRecordField = 5,
        KindLabel = 6,
        KindImageList = 7,
        KindBlock = 8,
        KindIcon = 9,
        KindBarcode = 10
    };

    // The hit rectangles of a selected frame's tracker, in page units:
    // handles 0..6 (corners tl, tr, bl, br; left, right, bottom), 7 the move
    // bar, 8 the rotate button, 9 and 10 the content icons.
    struct STracker
    {
        QRectF rects[11];
    };

    explicit CREPageItem(CDataFile *file);
    ~CREPageItem();
    CREPageItem(const CREPageItem &) = delete;
    CREPageItem &operator=(const CREPageItem &) = delete;

    // A new frame of w x h owning content: kind 1, the outline rectangle
    // (0, 0, w, h), both sizes by the setBoundSize rule, no position.
    static CREPageItem *wrapInFrame(CREPageItem *content, double w, double h);

    // Frame items: turns the outline about its centre; with record the angle
    // is added to rotation (kept within 0..360) here and in the content.
    void rotate(double angle, bool record);
    // Frame items: shifts the frame by (dx, dy) page units.
    void move(double dx, double dy);
    // A zero width takes the height, then a zero height the width.
    void setBoundSize(QSizeF size);
    void setShape(QPainterPath path);

    // Draws a frame with its content, or one content item, in its own box.
    void draw(QPainter *painter, CDrawMode *mode, CStyle *style,
              CDataFile::sFormulaElement *highlight, bool highlightOn);

    // The selection tracker in viewport pixels (view: page to viewport).
    void drawTracker(QPainter *painter, const QTransform &view, CStyle *style);
    // The tracker's hit rectangles for the mapped bounding rectangle bound.
    void genTrackers(STracker *out, QRectF bound, const QTransform &view, CStyle *style) const;
    // Frames: stretches the outline into target, or (box mode) makes the
    // outline the target box, its turn snapped to a quarter.
    void fitToRect(QRectF target, bool boxMode);
    // A handle's rectangle kept at least 15 x 15 and inside the page,
    // shortening the other side in proportion (aspect 0: the rectangle's).
    static QRectF fitToPageR(QRectF rect, QSizeF page, int handle, double aspect);
    // A rectangle shifted back inside the page.
    static QRectF fitToPageP(QRectF rect, QSizeF page);

    // One item record of the report file, in the stored version's layout.
    void save(QDataStream &out) const;
    bool load(CReportReader &in, int version);

    // The barcode or QR picture of text, type and colour (cached).
    QImage drawBarcode(const QString &text, int type, const QColor &color) const;
    QImage getQrCode(const QString &text, const QColor &color) const;

    CDataFile *file = nullptr;          // borrowed
    CTranslate *translation = nullptr;  // borrowed
    double renderScale = 1.0;
    int kind = 0;
    bool fixedBinding = false;
    bool staticText = false;
    QString reservedText;
    QString fieldId;
    QTransform transform;
    double rotation = 0;
    QSizeF size = QSizeF(0, 0);
    bool selected = false;
    QImage *blockThumbnail = nullptr;   // borrowed
    CREPage *blockPage = nullptr;       // borrowed
    QPainterPath shape;
    QColor color = QColor(0, 0, 0);
    int pictureId = -1;
    QSizeF reservedSize = QSizeF(0, 0);
    QImage image;
    int recordIndex = -1;
    int pageNumber = 0;
    QList<QImage> *iconSource = nullptr; // borrowed
    int order = 0;
    bool reservedFlag = true;
    bool noScaleHandles = false;
    QString text;
    QFont font;
    int alignment = 1;
    int penStyle = 1;
    double penWidth = 1.0;
    QColor penColor = QColor(0, 0, 0);
    int slot = 0;
    int frame = 0;
    QColor frameColor = QColor(0, 0, 0);
    int barcodeType = 0;
    int fit = 1;
    int pictureNumber = 0;
    CREPageItem *child = nullptr;       // owned
    CREPageItem *owner = nullptr;       // borrowed

    // Block references, run time only: the record mark of the print run.
    // 0 or more draws the block bound to recordIndex and pageNumber, -1
    // leaves the block empty. Not the stored slot, which names the block.
    int recordMark = 0;

    // Block references on the page view: the font of the block number "#n"
    // (sized to the frame) and its box in the object's coordinates, in the
    // corner of the frame that the block's text leaves free.
    QFont blockNumberFont() const;
    QRectF blockNumberBox() const;

private:
    void drawFrame(QPainter *painter, CDrawMode *mode, CStyle *style,
                   CDataFile::sFormulaElement *highlight, bool highlightOn);
    void drawTextBox(QPainter *painter, const QRectF &box);
    void drawRecordField(QPainter *painter, CDrawMode *mode, CStyle *style,
                         CDataFile::sFormulaElement *highlight, bool highlightOn);
    void drawLabel(QPainter *painter, CDrawMode *mode, CStyle *style);
    void drawImageList(QPainter *painter, CDrawMode *mode, CStyle *style);
    void drawBlockReference(QPainter *painter, CDrawMode *mode, CStyle *style);
    void drawIcons(QPainter *painter, CDrawMode *mode, CStyle *style);
    void drawRichText(QPainter *painter, CDrawMode *mode,
                      CDataFile::sFormulaElement *highlight, bool highlightOn);
    bool highlightsField(const CDataFile::sFormulaElement *highlight) const;
    void placePicture(QPainter *painter, const QImage &picture);
};

#endif // REPAGEITEM_H
