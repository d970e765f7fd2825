/*
 * Turns enter and leave events into signals; directly connected slots run inside the handler.
 */
#include "widgets/toolbutton.h"

CToolButton::CToolButton(QWidget *parent)
    : QToolButton(parent)
{
}

void CToolButton::enterEvent(QEvent *)
{
    emit signalEnterEvent();
}

void CToolButton::leaveEvent(QEvent *)
{
    emit signalLeaveEvent();
}
