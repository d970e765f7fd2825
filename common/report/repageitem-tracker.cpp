// The selection tracker of a frame and the geometry rules of resizing it.
#include "report/repageitem.h"

#include <QPainter>

#include <cmath>

#include "report/style.h"

namespace {

const double kSmallest = 15; // page units: the smallest frame side

} // namespace

// Maps the outline through the item's transform and the view into viewport pixels, then draws
// there directly, so that handles and icons keep their size at any zoom. genTrackers() repeats
// this geometry for hit testing, so the two must change together.
void CREPageItem::drawTracker(QPainter *painter, const QTransform &view, CStyle *style)
{
    if (!style)
        return;
    // The upright bounding box is used, so a turned frame still gets a tracker with level sides.
    const QRectF mapped = view.mapRect(transform.map(shape).boundingRect());
    // The box lies just outside the frame: a mapped span from 100 to 150 gives a box from 98 to
    // 151.
    const double bx = mapped.x() - 2;
    const double by = mapped.y() - 2;
    const double bw = mapped.width() + 3;
    const double bh = mapped.height() + 3;
    const CStyle::SPage &pics = style->page;

    painter->save();
    // The coordinates are already in viewport pixels; the painter's own transform would apply the
    // view a second time.
    painter->resetTransform();
    painter->setRenderHint(QPainter::Antialiasing, false);
    QPen pen(style->page.boundaryColor, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);

    const QSize ms = pics.moveImage.size();
    // The icon is left out when it would crowd the box. One of 20 x 10 needs a box wider than 60
    // and higher than 20.
    if (bw > 3 * ms.width() && bh > 2 * ms.height())
        painter->drawImage(QPoint(int(bx + bw / 2 - ms.width() / 2), int(by - ms.height() / 2 - 1)),
                           pics.moveImage);
    const QSize ss = pics.scaleImage.size();
    const bool scaleDrawn = bw > 3 * ss.width() && bh > 2 * ss.height();
    if (scaleDrawn)
        painter->drawImage(QPoint(int(bx + bw - ss.width() + 2), int(by + bh - ss.height() + 1)),
                           pics.scaleImage);
    const QSize rs = pics.rotateImage.size();
    // Stands outside the box on the right, so it needs no test for room.
    painter->drawImage(QPoint(int(bx + bw + rs.width() / 4), int(by + bh - rs.height() + 1)),
                       pics.rotateImage);
    const QSize s4 = pics.scaleResIconImage.size();
    const QSize s3 = pics.scaleIconImage.size();
    // The two icons sit at one quarter and three quarters of the width: at 50 and 150 in a box 200
    // wide.
    if (child && !noScaleHandles && bw > 3 * s4.width() && bh > 2 * s4.height()) {
        painter->drawImage(QPointF(bx + bw / 2 - bw / 4 - s4.width() / 2, by + bh / 2 - s4.height() / 2),
                           pics.scaleResIconImage);
        painter->drawImage(QPointF(bx + bw / 2 + bw / 4 - s4.width() / 2, by + bh / 2 - s3.height() / 2),
                           pics.scaleIconImage);
    }

    painter->drawRect(QRectF(bx, by, bw, bh));
    painter->drawRect(QRectF(bx, by + bh - 8, 8, 8));
    painter->drawRect(QRectF(bx, by, 8, 8));
    painter->drawRect(QRectF(bx + bw - 8, by, 8, 8));
    // The scale icon takes the place of this corner's square when there is room for it.
    if (!scaleDrawn)
        painter->drawRect(QRectF(bx + bw - 8, by + bh - 8, 8, 8));
    // The side handles need a gap between the corner squares. At a height of 27 the ellipse would
    // start at 9.5, just clear of the square that ends at 8.
    if (bh > 27) {
        painter->drawEllipse(QRectF(bx - 3, by + bh / 2 - 4, 6, 8));
        painter->drawEllipse(QRectF(bx + bw - 3, by + bh / 2 - 4, 6, 8));
    }
    if (bw > 27)
        painter->drawEllipse(QRectF(bx + bw / 2 - 4, by + bh - 3, 8, 6));
    painter->drawLine(QPointF(bx, by - 2), QPointF(bx + bw, by - 2));
    painter->restore();
}

// The same layout as in drawTracker(), but in page units: each pixel length is divided by the
// zoom, so the targets keep their size on the screen.
void CREPageItem::genTrackers(STracker *out, QRectF bound, const QTransform &view, CStyle *style) const
{
    if (!out)
        return;
    // The horizontal scale stands for both axes. A value that cannot be divided by is replaced by
    // 1.
    double s = view.m11();
    if (!(s > 0) || !std::isfinite(s))
        s = 1;
    const double X = bound.x() - 2 / s;
    const double Y = bound.y() - 2 / s;
    const double W = bound.width() + 3 / s;
    const double H = bound.height() + 3 / s;
    // At zoom 2 this is 4 units, so a corner target is 8 x 8 units or 16 x 16 pixels, centred on
    // the corner and larger than the square drawn there.
    const double a = 8 / s;
    QSizeF s3(0, 0);
    QSizeF s4(0, 0);
    if (style) {
        s3 = style->page.scaleIconImage.size();
        s4 = style->page.scaleResIconImage.size();
    }
    QRectF *r = out->rects;
    r[0] = QRectF(X - a, Y - a, 2 * a, 2 * a);
    r[1] = QRectF(X + W - a, Y - a, 2 * a, 2 * a);
    r[2] = QRectF(X - a, Y + H - a, 2 * a, 2 * a);
    r[3] = QRectF(X + W - a, Y + H - a, 2 * a, 2 * a);
    r[4] = QRectF(X - a, Y + H / 2 - a, 2 * a, 2 * a);
    r[5] = QRectF(X + W - a, Y + H / 2 - a, 2 * a, 2 * a);
    r[6] = QRectF(X + W / 2 - a, Y + H - a, 2 * a, 2 * a);
    // Starts and ends one a inside the corners, so the move bar does not cover the corner targets
    // beside it.
    r[7] = QRectF(X + a, Y, W - 2 * a, 3 * a);
    r[8] = QRectF(X + W + 3 / s, Y + H - 15 / s, 15 / s, 15 / s);
    // The offset uses the width of the other icon because drawTracker() places this one the same
    // way. Without a style both icon sizes are 0 and these two rectangles are empty.
    r[9] = QRectF(X + W / 2 + W / 4 - s4.width() / (2 * s), Y + H / 2 - s3.height() / (2 * s),
                  s3.width() / s, s3.height() / s);
    r[10] = QRectF(X + W / 2 - W / 4 - s4.width() / (2 * s), Y + H / 2 - s4.height() / (2 * s),
                   s4.width() / s, s4.height() / s);
}

void CREPageItem::fitToRect(QRectF target, bool boxMode)
{
    if (kind != KindFrame)
        return;
    if (!boxMode) {
        const QRectF b = shape.boundingRect();
        if (!(b.width() > 0) || !(b.height() > 0))
            return; // an outline without area cannot be stretched
        // The last call acts first on a point: the outline goes to the origin, is scaled and then
        // moved to the target. An outline from 10 to 60 with a target at 100, 200 wide, maps 10 to
        // 100 and 60 to 300.
        transform.reset();
        transform.translate(target.x(), target.y());
        transform.scale(target.width() / b.width(), target.height() / b.height());
        transform.translate(-b.x(), -b.y());
        return;
    }
    // Snaps to the nearest quarter, with the limits falling to the lower one: 45 gives 0, 50 gives
    // 90, 315 gives 270 and 330 gives 0.
    double quarter = 0;
    if (rotation > 315)
        quarter = 0;
    else if (rotation > 225)
        quarter = 270;
    else if (rotation > 135)
        quarter = 180;
    else if (rotation > 45)
        quarter = 90;
    rotation = quarter;
    transform = QTransform::fromTranslate(target.x(), target.y());
    QPainterPath box;
    // The sides are swapped because the box is turned afterwards: a target of 200 x 100 needs a
    // box of 100 x 200 to be 200 wide after a quarter turn.
    if (quarter == 90 || quarter == 270)
        box.addRect(QRectF(0, 0, target.height(), target.width()));
    else
        box.addRect(QRectF(0, 0, target.width(), target.height()));
    shape = box;
    // Taken before the turn, because the content is laid out in the unturned box.
    size = box.boundingRect().size();
    // The angle is already stored in rotation; recording it here would add it a second time.
    rotate(rotation, false);
    if (child) {
        // A turn about the centre leaves the centre in place, so the child turns about the same
        // point as the outline did.
        const QPointF c = shape.boundingRect().center();
        QTransform turn;
        turn.translate(c.x(), c.y());
        turn.rotate(rotation);
        turn.translate(-c.x(), -c.y());
        child->transform = turn;
        child->size = size;
        child->rotation = rotation;
    }
}

QRectF CREPageItem::fitToPageR(QRectF rect, QSizeF page, int handle, double aspect)
{
    double x = rect.x();
    double y = rect.y();
    double w = rect.width();
    double h = rect.height();
    // Taken from the rectangle before the minimum size changes its sides.
    double A = aspect == 0 ? w / h : aspect;
    if (!std::isfinite(A) || A <= 0)
        A = 1; // a rectangle without height has no aspect to keep
    if (w < kSmallest) {
        // These handles move the right edge, so the left one stays. For the others the right edge
        // stays: x = 100 with w = 5 becomes x = 90 with w = 15.
        if (handle == 1 || handle == 3 || handle == 5) {
            w = kSmallest;
        } else {
            x = x + w - kSmallest;
            w = kSmallest;
        }
    }
    if (h < kSmallest) {
        // The two top handles keep the bottom edge in place, the others keep the top edge.
        if (handle == 0 || handle == 1) {
            y = y + h - kSmallest;
            h = kSmallest;
        } else {
            h = kSmallest;
        }
    }
    const double W = page.width();
    const double H = page.height();
    // What sticks out is cut off and the height shrinks in proportion. With A = 2 and x = -20 the
    // width loses 20 and the height 10; for the top left handle y moves down by 10, so the bottom
    // edge stays.
    if (x < 0) {
        const double e = -x;
        x = 0;
        w -= e;
        h -= e / A;
        if (handle == 0)
            y += e / A;
    }
    if (x + w > W) {
        const double e = x + w - W;
        w -= e;
        h -= e / A;
        if (handle == 1)
            y += e / A;
    }
    // Here the height leads and the width follows: 10 units above the page at A = 2 cost 20 units
    // of width.
    if (y < 0) {
        const double e = -y;
        y = 0;
        h -= e;
        w -= A * e;
        if (handle == 0)
            x += A * e;
    }
    if (y + h > H) {
        const double e = y + h - H;
        h -= e;
        w -= A * e;
        if (handle != 3)
            x += A * e;
    }
    return QRectF(x, y, w, h);
}

// Moves the rectangle without changing its size: x = 90 with a width of 30 on a page 100 wide
// gives a shift of -20.
QRectF CREPageItem::fitToPageP(QRectF rect, QSizeF page)
{
    const double x = rect.x();
    const double y = rect.y();
    double dx = 0;
    double dy = 0;
    if (x < 0)
        dx += -x;
    if (x + rect.width() > page.width())
        dx -= x + rect.width() - page.width();
    if (y < 0)
        dy += -y;
    if (y + rect.height() > page.height())
        dy -= y + rect.height() - page.height();
    return rect.translated(dx, dy);
}
