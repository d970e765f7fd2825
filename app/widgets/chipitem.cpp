/*
 * Moves a chip towards its target in timed steps and paints it, both on screen and as a drag
 * picture. setPos() stores the target and timerEvent() hands each tick to glideStep(), while
 * m_timerId tells whether a timer is running. Both drawItem() overloads share the text painting:
 * the pixmap one lays down the picture itself, then calls the other without background.
 */
#include "widgets/chipitem.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimerEvent>

#include "settings/appsettings.h"
#include "settings/appstyle.h"

const QColor CChipItem::kSelectedColor(255, 50, 50);
const QColor CChipItem::kNormalColor(0, 93, 179);

namespace {
const int kGlideMs = 30;

// Half the remaining distance, the odd pixel included; 0 stays 0.
int glideStepOf(int distance)
{
    // Rounding away from zero makes sure the glide ends: a distance of 5 is covered in steps of 3,
    // 1 and 1.
    if (distance > 0)
        return (distance + 1) / 2;
    if (distance < 0)
        return (distance - 1) / 2;
    return 0;
}
}

CChipItem::CChipItem(CAppSettings *settings, QWidget *parent)
    : QWidget(parent),
      m_selected(false),
      m_pool(false),
      m_parked(false),
      m_timerId(-1),
      m_settings(settings),
      m_targetX(0),
      m_targetY(0),
      m_timerOnlyWhileMoving(false),
      m_placed(false),
      m_scale(1.0)
{
}

CChipItem::~CChipItem()
{
    if (m_timerId != -1)
        killTimer(m_timerId);
}

void CChipItem::setPos(int x, int y)
{
    m_targetX = x;
    m_targetY = y;
    // The running timer picks up the new target at its next tick; starting another would overwrite
    // the id needed to kill it.
    if (m_timerId != -1)
        return;
    // With m_timerOnlyWhileMoving set, a missing timer just means the chip stood still, so only
    // the first placement jumps.
    if (!m_placed || !m_timerOnlyWhileMoving)
        move(x, y);
    m_placed = true;
    if (m_timerOnlyWhileMoving && (m_parked || (x == this->x() && y == this->y())))
        return;
    m_timerId = startTimer(kGlideMs);
}

void CChipItem::stopIdleTimer()
{
    if (m_timerOnlyWhileMoving && m_timerId != -1) {
        killTimer(m_timerId);
        m_timerId = -1;
    }
}

void CChipItem::glideStep()
{
    if (m_parked) {
        stopIdleTimer();
        return;
    }
    const int dx = m_targetX - x();
    const int dy = m_targetY - y();
    if (dx == 0 && dy == 0) {
        // Parking happens on the first tick that finds the chip at its target, not in setPos().
        if (m_pool)
            m_parked = true;
        stopIdleTimer();
        return;
    }
    move(x() + glideStepOf(dx), y() + glideStepOf(dy));
}

void CChipItem::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timerId)
        glideStep();
    else
        QWidget::timerEvent(event);
}

void CChipItem::mousePressEvent(QMouseEvent *event)
{
    emit itemSel(this);
    // The list under the chip starts drags: let the press go on to it.
    event->ignore();
}

void CChipItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawItem(&painter, true);
}

void CChipItem::drawItem(QPainter *painter, bool background)
{
    painter->setPen(m_selected ? kSelectedColor : kNormalColor);
    if (background && m_settings && m_settings->style)
        painter->drawPixmap(0, 0, chipPicture());
    painter->drawText(QRect(1, 1, width() - 2, height() - qRound(5 * m_scale)), Qt::AlignCenter, m_text);
}

void CChipItem::drawItem(QPixmap *pixmap)
{
    if (!pixmap)
        return;
    const QPixmap picture = chipPicture();
    if (!picture.isNull()) {
        *pixmap = picture.copy();
    } else {
        // Without the program's pictures the chip still gets a drag picture.
        *pixmap = QPixmap(size());
        // A new pixmap has undefined contents until it is filled.
        pixmap->fill(Qt::transparent);
    }
    QPainter painter(pixmap);
    // A painter on a pixmap does not pick up the widget's font by itself.
    painter.setFont(font());
    drawItem(&painter, false);
}

QPixmap CChipItem::chipPicture() const
{
    if (!m_settings || !m_settings->style)
        return QPixmap();
    const QPixmap &picture = m_settings->style->chipPixmap;
    if (m_scale == 1.0 || picture.isNull())
        return picture;
    return picture.scaled(qRound(picture.width() * m_scale), qRound(picture.height() * m_scale),
                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
