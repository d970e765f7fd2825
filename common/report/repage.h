#ifndef REPAGE_H
#define REPAGE_H

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <QVector>

#include "collection/background.h"
#include "collection/datafile.h"

class CDrawMode;
class CREPageItem;
class CReportReader;
class CStyle;
class QDataStream;
class QPainter;

// One page of a report, or one reusable block. Sizes in page units (quarter
// millimetres); a new page is 840 x 1188 (A4).
class CREPage
{
public:
    CREPage(CStyle *style, CDataFile *file);
    ~CREPage();
    CREPage(const CREPage &) = delete;
    CREPage &operator=(const CREPage &) = delete;

    // Shifts the item back inside the page, one axis after the other.
    void moveToPage(CREPageItem *item);
    // Sets the size, then pulls every item back inside.
    void setPageSize(QSizeF size);
    // Frame items in page order: the selected ones, or all.
    void getSelected(QList<CREPageItem *> &out, bool all);
    // Frame items whose outline contains point, topmost first.
    bool getObjectsList(QPointF point, QList<CREPageItem *> &out);
    // The contents that place a block on this page, in drawing order.
    QList<CREPageItem *> blockReferences() const;
    // The pictures Icon items of the bound record draw (copies).
    void setThumbImg(QList<QImage *> pictures);

    // The background as the colour dialog hands it over (and back): its
    // mode 255 is "no background" (-1 here).
    void setBackground(const ::background &value);
    ::background getBackground() const;

    // Draws the page in page units with the painter's transform. A page
    // already being drawn (a block placed inside itself) draws nothing.
    void draw(QPainter *painter, CDrawMode *mode, CStyle *style, bool whiteSheet);
    // Draws the page scaled into target (device coordinates), centred.
    void draw(QPainter *painter, QRectF target, CDrawMode *mode, CStyle *style, bool whiteSheet);
    // The mapping of draw(target): page points to target points, scaled
    // to fit and centred; ok is false for a page or target without area.
    static QTransform targetTransform(double pageWidth, double pageHeight, const QRectF &target, bool *ok);
    // Renders the page into thumbnail, fitted into 256 x 256.
    void generateThumbnail(bool border);
    // Binds recordIndex and pageNumber to the content items.
    void prefillData();
    // One page record of the report file. load() reads the record of the
    // stored version; false when the bytes are cut short or damaged.
    void save(QDataStream &out) const;
    bool load(CReportReader &in, int version);

    // Whether draw() is running for this page (recursion guard).
    bool isDrawing() const { return m_drawing; }

    CDataFile *file = nullptr;                  // borrowed
    QVector<CREPageItem *> items;               // owned frames, back to front
    QImage *thumbnail = nullptr;                // owned
    CDataFile::sFormulaElement *highlight = nullptr; // borrowed
    bool highlightOn = false;
    double width = 840;
    double height = 1188;
    QString name;
    int sequence = 0;
    int reserved = 0;
    QColor backgroundColor = QColor(255, 255, 255);
    QImage backgroundImage;
    qint8 backgroundMode = -1;  // -1 none, 1 picture, 2 stretched picture, else colour
    double renderScale = 1.0;
    int recordIndex = -1;
    int pageNumber = 0;
    QList<QImage> placeholderPictures;
    QList<QImage> iconPictures;
    CStyle *style = nullptr;                    // borrowed

private:
    void drawBackground(QPainter *painter);
    void drawGrid(QPainter *painter, CDrawMode *mode);
    void bindItem(CREPageItem *content, const CDataFile::slinedata *record);

    bool m_drawing = false;
};

#endif // REPAGE_H
