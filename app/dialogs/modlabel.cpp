/*
 * Turns mouse presses and drags on a label into signals: a press sends the position and then the
 * colour, and a move sends the position while m_pressed holds.
 */
#include "dialogs/modlabel.h"

#include <QMouseEvent>

CModLabel::CModLabel(QWidget *parent)
    : QLabel(parent), m_rgb(0xff000000u), m_pressed(false)
{
}

void CModLabel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    emit signalClick(event->pos());
    QColor color = QColor::fromRgba(m_rgb);
    // The reference is to a local, so a receiver must copy the colour during the call.
    emit signalClick(color);
}

void CModLabel::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
}

void CModLabel::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed)
        emit signalClick(event->pos());
    QLabel::mouseMoveEvent(event);
}
