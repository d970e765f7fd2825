/*
 * Undoes a move right of the parent's left edge; the correcting move to 0 ends there.
 */
#include "itempane/fastedit.h"

#include <QMoveEvent>

CFastEdit::CFastEdit(QWidget *parent)
    : QLabel(parent)
{
}

void CFastEdit::moveEvent(QMoveEvent *event)
{
    QLabel::moveEvent(event);
    if (!parentWidget())
        return;
    const QPoint p = event->pos();
    if (p.x() > 0)
        move(0, p.y());
}
