#include "browse/customheaderview.h"

#include <QMouseEvent>

CCustomHeaderView::CCustomHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
}

void CCustomHeaderView::mousePressEvent(QMouseEvent *event)
{
    QHeaderView::mousePressEvent(event);
    emit mousePressEventSignal(event);
}
