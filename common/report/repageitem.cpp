/*
 * Builds and frees items and changes their geometry. A frame owns its content through child, while
 * owner points back without owning. Turning changes the outline itself, whereas moving changes
 * only the transform, so the two do not disturb each other.
 */
#include "report/repageitem.h"

#include <cmath>

#include "barcode/barcodeimage.h"
#include "settings/appsettings.h"

CREPageItem::CREPageItem(CDataFile *file)
    : file(file)
{
    if (file && file->settings)
        translation = file->settings->translate;
    font = QFont(QStringLiteral("Times"));
    font.setPointSize(16);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
}

CREPageItem::~CREPageItem()
{
    // Deleting a frame deletes its content too, so the content must not be deleted separately
    // while it is still attached.
    delete child;
}

CREPageItem *CREPageItem::wrapInFrame(CREPageItem *content, double w, double h)
{
    CREPageItem *frame = new CREPageItem(content->file);
    frame->kind = KindFrame;
    frame->child = content;
    content->owner = frame;
    QPainterPath outline;
    outline.addRect(QRectF(0, 0, w, h));
    frame->setShape(outline);
    frame->setBoundSize(QSizeF(w, h));
    content->setBoundSize(QSizeF(w, h));
    return frame;
}

void CREPageItem::rotate(double angle, bool record)
{
    const QPointF c = shape.boundingRect().center();
    QTransform turn;
    turn.translate(c.x(), c.y());
    turn.rotate(angle);
    turn.translate(-c.x(), -c.y());
    shape = turn.map(shape);
    if (!record)
        return;
    // One correction is enough for turns of up to 360 degrees: 350 + 20 gives 10, and 0 - 10 gives
    // 350.
    double r = rotation + angle;
    if (r < 0)
        r += 360;
    if (r > 360)
        r -= 360;
    rotation = r;
    if (child)
        child->rotation = r;
}

void CREPageItem::move(double dx, double dy)
{
    // A scale of 0 (a damaged file) cannot be divided by: that axis stays.
    const double sx = std::fabs(transform.m11());
    const double sy = std::fabs(transform.m22());
    double tx = sx > 0 ? dx / sx : 0;
    double ty = sy > 0 ? dy / sy : 0;
    if (!std::isfinite(tx))
        tx = 0;
    if (!std::isfinite(ty))
        ty = 0;
    // translate() works in the item's scaled coordinates, hence the division above: at scale 2 a
    // move of 10 becomes 5 here.
    transform.translate(tx, ty);
}

void CREPageItem::setBoundSize(QSizeF value)
{
    // An item with both sides 0 stays at 0 x 0, since there is no other side to copy.
    if (value.width() == 0)
        value.setWidth(value.height());
    if (value.height() == 0)
        value.setHeight(value.width());
    size = value;
}

void CREPageItem::setShape(QPainterPath path)
{
    shape = path;
}

QImage CREPageItem::drawBarcode(const QString &value, int type, const QColor &barColor) const
{
    return drawBarcodeImage(value, type, barColor);
}

QImage CREPageItem::getQrCode(const QString &value, const QColor &barColor) const
{
    return qrCodeImage(value, barColor);
}
