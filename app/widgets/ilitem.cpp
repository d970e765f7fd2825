/*
 * Draws one tile and moves it towards a target on its own timer. The first setTarget starts the
 * timer; later calls change only the coordinates, which the next tick picks up through timerEvent
 * and glideStep.
 */
#include "widgets/ilitem.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

namespace {
const int kGlideMs = 30;

// Half of distance, rounded away from zero.
int halfWayUp(int distance)
{
    // Rounding away from zero covers the last pixel: 5 gives 3, -5 gives -3 and 1 gives 1, where
    // plain halving would give 0 and stop short. A distance of 0 stays 0.
    const int s = distance > 0 ? 1 : -1;
    return (distance + s) / 2;
}
} // namespace

CILItem::CILItem(CAppSettings *settings, QWidget *parent)
    : QWidget(parent),
      m_picture(nullptr),
      m_selected(false),
      m_page(nullptr),
      m_value(-1),
      m_userData(nullptr),
      m_timerId(-1),
      m_ghost(false),
      m_settings(settings),
      m_targetX(0),
      m_targetY(0)
{
}

CILItem::~CILItem()
{
    if (m_timerId != -1)
        killTimer(m_timerId);
}

void CILItem::setTarget(int x, int y)
{
    m_targetX = x;
    m_targetY = y;
    if (m_timerId != -1)
        return;
    move(x, y);
    m_timerId = startTimer(kGlideMs);
}

void CILItem::glideStep()
{
    // A dragged tile can still be given a target; it heads there from wherever it is once the flag
    // is cleared.
    if (m_ghost)
        return;
    const int dx = m_targetX - x();
    const int dy = m_targetY - y();
    if (dx == 0 && dy == 0)
        return;
    move(x() + halfWayUp(dx), y() + halfWayUp(dy));
}

void CILItem::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timerId)
        glideStep();
    else
        QWidget::timerEvent(event);
}

void CILItem::mousePressEvent(QMouseEvent *event)
{
    emit startDD(this);
    QWidget::mousePressEvent(event);
}

void CILItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_picture && !m_picture->isNull())
        painter.drawImage(0, 0, *m_picture);
    painter.setPen(m_selected ? QColor(255, 50, 50) : QColor(0, 93, 179));
    painter.setFont(QFont(QStringLiteral("Times"), 10));
    const int w = width();
    const int h = height();
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    // QRect counts both corners as inside: in a tile 60 high the text reaches down to y 51, or to
    // y 43 with a corner text.
    if (!m_cornerText.isEmpty()) {
        painter.drawText(QRect(QPoint(4, 4), QPoint(w - 5, h - 17)), flags, m_text);
        painter.drawText(QRect(QPoint(20, h - 20), QPoint(w - 9, h - 7)),
                         Qt::AlignRight | Qt::AlignVCenter, m_cornerText);
    } else {
        painter.drawText(QRect(QPoint(4, 4), QPoint(w - 5, h - 9)), flags, m_text);
    }
}
