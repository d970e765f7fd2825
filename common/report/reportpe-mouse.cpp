// The page editor's mouse: selecting, and moving, panning, rotating,
// scaling and resizing the selected object with snapping and page limits.
#include "report/reportpe.h"

#include <QMouseEvent>

#include <cmath>

#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportmath.h"
#include "report/style.h"

namespace {

// Contents whose box is resized rather than stretched.
bool resizesAsBox(const CREPageItem *frame)
{
    // An empty frame has no content kind to ask, so it is scaled.
    if (!frame->child)
        return false;
    switch (frame->child->kind) {
    case CREPageItem::KindRecordField:
    case CREPageItem::KindLabel:
    case CREPageItem::KindImageList:
    case CREPageItem::KindIcon:
    case CREPageItem::KindBarcode:
        return true;
    default:
        return false;
    }
}

QRectF mappedBound(const CREPageItem *item)
{
    // The upright rectangle around the transformed shape in page units; for a turned object it is
    // larger than the object itself.
    return item->transform.map(item->shape).boundingRect();
}

double snapValue(double v, double step)
{
    // A zero, negative or NaN step fails this test and leaves the value as it is, which also
    // avoids a division by zero.
    if (!(step > 0))
        return v;
    // With a step of 10, 23 becomes 20 and 25 becomes 30.
    return std::floor(v / step + 0.5) * step;
}

// Indexed like the tracker's rects, and scaleByHandle() depends on the same order: 0 to 3 are the
// corners top left, top right, bottom left and bottom right, 4 left, 5 right, 6 bottom, 7 moves,
// and the rest show the open hand. Change them together.
const Qt::CursorShape kHandleCursors[11] = {
    Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor,
    Qt::SizeHorCursor,   Qt::SizeHorCursor,   Qt::SizeVerCursor,   Qt::SizeAllCursor,
    Qt::OpenHandCursor,  Qt::OpenHandCursor,  Qt::OpenHandCursor};

} // namespace

QPointF CReportPE::snapPoint(QPointF p, int on) const
{
    if (on != 1)
        return p;
    return QPointF(snapValue(p.x(), gridStepX), snapValue(p.y(), gridStepY));
}

QPointF CReportPE::toPage(QPointF viewPos)
{
    bool invertible = false;
    const QTransform toPageUnits = calcDocViewTransform().inverted(&invertible);
    // A view that cannot be inverted yields the page's origin instead of a meaningless point.
    return invertible ? toPageUnits.map(viewPos) : QPointF(0, 0);
}

void CReportPE::recordStart(CREPageItem *item, QPointF press)
{
    // Keeps the state at the press. Moving, rotating and scaling compute each step from these
    // values rather than from the previous step, so rounding and snapping do not add up during a
    // drag.
    m_current = item;
    m_startTransform = item->transform;
    m_startRotation = item->rotation;
    m_startShape = item->shape;
    m_pressPoint = press;
    m_startRect = mappedBound(item);
}

void CReportPE::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !currentPage) {
        viewport()->update();
        return;
    }
    const QPointF p = toPage(event->localPos());
    m_lastPoint = p;
    bool started = false;

    // The selection as it was before this press: its first object offers the handles, and the
    // whole list is needed later to fade out what loses its tracker.
    QList<CREPageItem *> before;
    currentPage->getSelected(before, false);
    if (!before.isEmpty()) {
        CREPageItem *item = before.first();
        m_current = item;
        emit selectionChanged();
        CREPageItem::STracker tracker;
        item->genTrackers(&tracker, mappedBound(item), calcDocViewTransform(), style);
        int hit = -1;
        // The first rect that contains the point wins, so a lower index has priority where handles
        // overlap.
        for (int i = 0; i < 11 && hit < 0; ++i) {
            if (tracker.rects[i].contains(p))
                hit = i;
        }
        // A hit on 9 or 10 starts no drag and falls through to a new selection below.
        if (hit >= 0 && hit <= 8) {
            recordStart(item, p);
            m_handle = hit;
            if (hit <= 6)
                m_mouseState = resizesAsBox(item) ? ResizeBox : Scale;
            else if (hit == 7)
                m_mouseState = MoveFrame;
            else
                m_mouseState = Rotate;
            started = true;
        }
    }

    if (!started) {
        for (CREPageItem *item : currentPage->items)
            item->selected = false;
        QList<CREPageItem *> under;
        CREPageItem *chosen = currentPage->getObjectsList(p, under) ? under.first() : nullptr;
        if (chosen)
            chosen->selected = true;
        emit selectionChanged();
        // Only real changes fade: an object selected before and after the press is in neither
        // group.
        for (CREPageItem *old : before) {
            if (old != chosen)
                queueFade(old, false);
        }
        if (chosen && !before.contains(chosen))
            queueFade(chosen, true);
        // A frame without content is selected, but a press on it starts no drag.
        if (chosen && chosen->child) {
            recordStart(chosen, p);
            // Without scale handles the drag moves the frame, as handle 7 would; otherwise it
            // shifts the content inside the frame.
            if (chosen->noScaleHandles) {
                m_mouseState = MoveFrame;
                m_handle = 7;
            } else {
                m_mouseState = PanContent;
            }
        }
    }
    viewport()->update();
}

void CReportPE::mouseMoveEvent(QMouseEvent *event)
{
    // A move without the left button ends a drag whose release was missed.
    const bool finish = m_mouseState != Idle && !(event->buttons() & Qt::LeftButton);
    mouseProcessEvent(event, finish);
}

void CReportPE::mouseReleaseEvent(QMouseEvent *event)
{
    mouseProcessEvent(event, true);
}

void CReportPE::leaveEvent(QEvent *event)
{
    // There is no event to take a position from, so the drag finishes at the last known point.
    mouseProcessEvent(nullptr, true);
    QAbstractScrollArea::leaveEvent(event);
}

bool CReportPE::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave)
        mouseProcessEvent(nullptr, true);
    return QAbstractScrollArea::viewportEvent(event);
}

void CReportPE::mouseProcessEvent(QMouseEvent *event, bool finish)
{
    if (event)
        m_lastPoint = toPage(event->localPos());
    const QPointF point = m_lastPoint;
    // deleteSelectedItems() clears m_current, so a drag whose object is gone ends here instead of
    // using a null pointer.
    if (!currentPage || (m_mouseState != Idle && !m_current)) {
        m_mouseState = Idle;
        viewport()->setCursor(Qt::ArrowCursor);
        return;
    }

    switch (m_mouseState) {
    case Idle: {
        QList<CREPageItem *> selected;
        currentPage->getSelected(selected, false);
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (!selected.isEmpty()) {
            m_current = selected.first();
            CREPageItem::STracker tracker;
            m_current->genTrackers(&tracker, mappedBound(m_current), calcDocViewTransform(), style);
            for (int i = 0; i < 11; ++i) {
                if (tracker.rects[i].contains(point)) {
                    shape = kHandleCursors[i];
                    break;
                }
            }
        }
        viewport()->setCursor(shape);
        break;
    }
    case PanContent: {
        CREPageItem *content = m_current->child;
        if (content) {
            QPointF d = point - m_pressPoint;
            // The mouse step is in page units and is divided by the frame's scale: at a scale of 2
            // a drag of 10 shifts the content by 5. A zero scale gives no shift on that axis.
            const double sx = m_current->transform.m11();
            const double sy = m_current->transform.m22();
            d = QPointF(sx != 0 ? d.x() / sx : 0, sy != 0 ? d.y() / sy : 0);
            d = QTransform().rotate(-m_current->rotation).map(d);
            content->transform.translate(d.x(), d.y());
        }
        // Unlike the other drags, panning adds to the content's current transform, so the press
        // point must follow the mouse or each event would add the whole way again.
        m_pressPoint = point;
        viewport()->update();
        break;
    }
    case MoveFrame: {
        // Only the top left corner is snapped; the size stays that of the press.
        QPointF corner = m_startRect.topLeft() + (point - m_pressPoint);
        corner = snapPoint(corner, snapOn);
        const QRectF r = CREPageItem::fitToPageP(QRectF(corner, m_startRect.size()),
                                                 QSizeF(currentPage->width, currentPage->height));
        m_current->fitToRect(r, false);
        viewport()->update();
        break;
    }
    case Rotate:
        rotateByDrag(point, finish);
        break;
    case Scale:
    case ResizeBox:
        scaleByHandle(point);
        break;
    default:
        break;
    }
    // Done after the switch, so the final position is applied before the state is dropped.
    if (finish && m_mouseState != Idle) {
        m_mouseState = Idle;
        viewport()->setCursor(Qt::ArrowCursor);
    }
}

void CReportPE::rotateByDrag(QPointF point, bool finish)
{
    QPointF c = m_startRect.center();
    QPointF press = m_pressPoint;
    // The angle covers the whole drag since the press, which is why the starting transform and
    // shape are put back before it is applied.
    const double a = std::round(findAngleBetweenVectors(&c, &press, &point));
    m_current->transform = m_startTransform;
    m_current->shape = m_startShape;
    m_current->rotate(-a, finish);
    const QPointF shift = c - mappedBound(m_current).center();
    m_current->transform.translate(shift.x(), shift.y());
    if (m_current->child) {
        const QPointF sc = m_startShape.boundingRect().center();
        // The content's transform is built anew about the centre of the starting shape, so
        // repeated events do not accumulate. A start rotation of 30 and a drag of 20 turn it to
        // 10.
        QTransform turn;
        turn.translate(sc.x(), sc.y());
        turn.rotate(m_startRotation - a);
        turn.translate(-sc.x(), -sc.y());
        m_current->child->transform = turn;
    }
    viewport()->update();
}

void CReportPE::scaleByHandle(QPointF point)
{
    const double W = currentPage->width;
    const double H = currentPage->height;
    // The pointer counts only as far as the page border.
    point.setX(std::min(std::max(point.x(), 0.0), W));
    point.setY(std::min(std::max(point.y(), 0.0), H));
    const double dx = point.x() - m_pressPoint.x();
    double dy = point.y() - m_pressPoint.y();
    double x = m_startRect.x();
    double y = m_startRect.y();
    double w = m_startRect.width();
    double h = m_startRect.height();
    const double A = h != 0 ? w / h : 1;
    const bool corner = m_handle <= 3;
    const bool keepAspect = m_mouseState == Scale && corner;
    // The width leads and the height follows. For 200 x 100 (A = 2), handle 3 with dx = 20 gets dy
    // = 10, so 220 x 110; handle 1 gets dy = -10, because its height grows upward.
    if (keepAspect && A != 0)
        dy = (m_handle == 0 || m_handle == 3) ? dx / A : -dx / A;

    switch (m_handle) {
    case 0: x += dx; y += dy; w -= dx; h -= dy; break;
    case 1: y += dy; w += dx; h -= dy; break;
    case 2: x += dx; w -= dx; h += dy; break;
    case 3: w += dx; h += dy; break;
    case 4: x += dx; w -= dx; break;
    case 5: w += dx; break;
    case 6: h += dy; break;
    default: break;
    }

    if (keepAspect) {
        double nx = x;
        double nw = w;
        if (snapOn == 1) {
            nx = snapValue(x, gridStepX);
            nw = snapValue(nx + w, gridStepX) - nx;
        }
        // Only the horizontal edges snap; the height is derived from the snapped width to keep the
        // ratio. For the top handles y takes up the difference, so the bottom edge stays: y 38.5
        // and height 111.5 become 40 and 110, both ending at 150.
        const double nh = A != 0 ? nw / A : h;
        const double ny = (m_handle == 0 || m_handle == 1) ? y - (nh - h) : y;
        x = nx;
        y = ny;
        w = nw;
        h = nh;
    } else if (snapOn == 1) {
        // Edges are snapped, not sizes: with a step of 10, x 23 and width 44 give a left edge of
        // 20, a right edge of 64 snapped to 60, and a width of 40.
        const double nx = snapValue(x, gridStepX);
        const double ny = snapValue(y, gridStepY);
        w = snapValue(nx + w, gridStepX) - nx;
        h = snapValue(ny + h, gridStepY) - ny;
        x = nx;
        y = ny;
    }

    const QRectF r = CREPageItem::fitToPageR(QRectF(x, y, w, h), QSizeF(W, H), m_handle, 0);
    // Five digits keep floating-point noise from counting as a changed ratio.
    if (keepAspect && r.height() != 0 && cround(r.width() / r.height(), 5) != cround(A, 5))
        return; // the page border would break the aspect: keep the last geometry
    if (m_mouseState == ResizeBox) {
        // The box is resized from its state at the press; the previous move's result would
        // otherwise be the base of the next one.
        m_current->shape = m_startShape;
        m_current->transform = m_startTransform;
        m_current->fitToRect(r, true);
        const QPointF shift = r.topLeft() - mappedBound(m_current).topLeft();
        m_current->transform.translate(shift.x(), shift.y());
    } else {
        m_current->fitToRect(r, false);
    }
    viewport()->update();
}
