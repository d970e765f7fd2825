/*
 * Turns drags on an item's resize handles into grid-sized changes of its geometry. A left press
 * notes the cursor in canvas coordinates and the item's rectangle; each drag move then takes the
 * whole offset since that press, adds it to the starting size and rounds the result, so rounding
 * errors do not build up over a drag. Right, Bottom and BottomRight only resize, while the other
 * handles also shift the item's left or top edge and go through trySetGeometry, which enforces the
 * size limits without losing the opposite edge.
 */
#include "designer/tepageitemhandle.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
Qt::CursorShape cursorOf(CTEPageItemHandle::Type type)
{
    switch (type) {
    case CTEPageItemHandle::TopLeft:
    case CTEPageItemHandle::BottomRight:
        return Qt::SizeFDiagCursor;
    case CTEPageItemHandle::TopRight:
    case CTEPageItemHandle::BottomLeft:
        return Qt::SizeBDiagCursor;
    case CTEPageItemHandle::Top:
    case CTEPageItemHandle::Bottom:
        return Qt::SizeVerCursor;
    default:
        return Qt::SizeHorCursor;
    }
}

// Cuts a size down to a multiple of the step (toward zero).
int snap(int value, int step)
{
    // With a step of 8, 37 becomes 32 and -13 becomes -8, because the remainder takes the sign of
    // the value.
    return value - value % step;
}
}

CTEPageItemHandle::CTEPageItemHandle(QWidget *item, Type type)
    : QWidget(item ? item->parentWidget() : nullptr), m_grid(8, 8), m_item(item), m_type(type)
{
    // An explicit hide keeps the handle out of sight even when the canvas is shown later; it
    // appears only once something shows it.
    hide();
    setFixedSize(8, 8);
    setAutoFillBackground(true);
    setCursor(cursorOf(type));
}

void CTEPageItemHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::blue);
    painter.drawRect(0, 0, width() - 2, height() - 2);
}

void CTEPageItemHandle::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !m_item || !m_item->parentWidget())
        return;
    // Taken in canvas coordinates, since the handle itself may move with the frame during the drag
    // and its own coordinates would move along.
    m_pressPos = m_item->parentWidget()->mapFromGlobal(event->globalPos());
    m_startRect = m_item->geometry();
}

void CTEPageItemHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        event->accept();
}

void CTEPageItemHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_item || !m_item->parentWidget() || !(event->buttons() & Qt::LeftButton))
        return;
    event->accept();
    resizeItem(m_item->parentWidget()->mapFromGlobal(event->globalPos()));
}

void CTEPageItemHandle::resizeItem(const QPoint &cursor)
{
    const QWidget *canvas = m_item->parentWidget();
    const int cx = cursor.x();
    const int cy = cursor.y();
    const int dx = cx - m_pressPos.x();
    const int dy = cy - m_pressPos.y();
    const int W = canvas->width();
    const int H = canvas->height();
    // 16 pixels for the 8 pixel handle. The cases below ignore a cursor that comes closer than
    // this to the canvas side opposite the dragged edge.
    const int s = 2 * width(); // the handle is square: twice its side both ways
    const int sw = m_startRect.width();
    const int sh = m_startRect.height();
    const QRect item = m_item->geometry();
    const int gx = m_grid.width();
    const int gy = m_grid.height();

    // Handles on the right or bottom edge only resize; the toolkit keeps the
    // size within the item's maximum.
    auto resizeTo = [this](int w, int h) {
        m_item->resize(qMax(qMax(m_item->minimumWidth(), 16), w),
                       qMax(qMax(m_item->minimumHeight(), 16), h));
    };
    // Handles on the left or top edge keep the opposite edge where it is.
    auto moveEdges = [&](int w, int h) {
        trySetGeometry(m_item, item.x() + item.width() - w, item.y() + item.height() - h, w, h);
    };

    switch (m_type) {
    case TopLeft:
        if (cx > W - s || cy > H - s)
            return;
        // Dragging left gives a negative dx and so a wider item: a start width of 100 and dx -10
        // make snap(110, 8) = 104, and moveEdges sets x so that the right edge stays put.
        moveEdges(snap(sw - dx, gx), snap(sh - dy, gy));
        break;
    case Top:
        if (cy > H - s)
            return;
        moveEdges(item.width(), snap(sh - dy, gy));
        break;
    case TopRight: {
        if (cx < s || cy > H - s)
            return;
        const int h = snap(sh - dy, gy);
        // The top edge moves and the left one stays, so y follows from the snapped height while x
        // is passed unchanged.
        trySetGeometry(m_item, item.x(), item.y() + item.height() - h, snap(sw + dx, gx), h);
        break;
    }
    case Right:
        if (cx < s)
            return;
        resizeTo(snap(sw + dx, gx), item.height());
        break;
    case BottomRight:
        if (cx < s || cy < s)
            return;
        resizeTo(snap(sw + dx, gx), snap(sh + dy, gy));
        break;
    case Bottom:
        if (cy < s)
            return;
        resizeTo(item.width(), snap(sh + dy, gy));
        break;
    case BottomLeft: {
        if (cx > W - s || cy < s)
            return;
        const int w = snap(sw - dx, gx);
        trySetGeometry(m_item, item.x() + item.width() - w, item.y(), w, snap(sh + dy, gy));
        break;
    }
    case Left: {
        if (cx > W - s)
            return;
        const int w = snap(sw - dx, gx);
        trySetGeometry(m_item, item.x() + item.width() - w, item.y(), w, item.height());
        break;
    }
    }
}

void CTEPageItemHandle::trySetGeometry(QWidget *widget, int x, int y, int w, int h)
{
    if (!widget)
        return;
    const int minW = qMax(widget->minimumWidth(), 2 * m_grid.width());
    const int minH = qMax(widget->minimumHeight(), 2 * m_grid.height());
    const int newW = qMax(minW, w);
    // Too large a size in either direction drops the whole change, position included. Setting it
    // anyway would let the toolkit cut the size while the item still moved.
    if (newW > widget->maximumWidth())
        return;
    const int newH = qMax(minH, h);
    if (newH > widget->maximumHeight())
        return;
    // An x that differs from the current one means the left edge is being dragged. Far edge at 72,
    // w 8 and minW 16: the caller passes x 64, which becomes 56, and 56 + 16 is 72 again.
    if (w < minW && x != widget->x())
        x = x + w - minW;
    if (h < minH && y != widget->y())
        y = y + h - minH;
    widget->setGeometry(x, y, newW, newH);
}
