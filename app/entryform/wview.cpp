#include "entryform/wview.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>

void CWView::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsWebView::mousePressEvent(event);
    emit mousePressEventSignal(event);
}

void CWView::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsWebView::mouseDoubleClickEvent(event);
    emit mouseDoubleClickEventSignal(event);
}

void CWView::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsWebView::mouseReleaseEvent(event);
    emit mouseReleaseEventSignal(event);
}

void CWView::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    // The right button adds the picture under the pointer instead.
    event->accept();
}
