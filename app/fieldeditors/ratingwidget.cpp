/*
 * Draws a rating as stars and changes it by mouse. The star side comes from the current height,
 * and painting and hit testing both use it, so they stay in step after a resize. Moves and presses
 * turn the x position into a star count through hoverPosition(), store it and ask for a repaint;
 * paintEvent() then reads m_starCount for the stars and m_hoverPos for the markers.
 */
#include "fieldeditors/ratingwidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QStyleOption>

#include <cmath>

#include "widgets/massedit.h"

CRatingWidget::CRatingWidget(bool *ctrlFlag, QWidget *parent)
    : QWidget(parent),
      m_editable(false),
      m_fixedGreen(true),
      m_starCount(0),
      m_maxStarCount(0),
      m_hoverPos(0),
      m_ctrlFlag(ctrlFlag)
{
    m_starColor = QColor();
    starRating(3, 5);
    // Without tracking Qt sends moves only while a button is down, and the hover markers would not
    // follow the pointer.
    setMouseTracking(true);
}

void CRatingWidget::starRating(int count, int maximum)
{
    m_starCount = count;
    m_maxStarCount = maximum;
    // 3.14 rather than pi: the drawn star has always looked like this.
    m_starPolygon.append(QPointF(1.0, 0.5));
    // Each step turns about 144 degrees, so the outline visits every second tip of the star and
    // crosses itself.
    for (int k = 1; k < 5; ++k)
        m_starPolygon.append(QPointF(0.5 + 0.5 * std::cos(k * 0.8 * 3.14),
                                     0.5 + 0.5 * std::sin(k * 0.8 * 3.14)));
    m_markerPolygon << QPointF(0.4, 0.5) << QPointF(0.5, 0.4) << QPointF(0.6, 0.5)
                    << QPointF(0.5, 0.6) << QPointF(0.4, 0.5);
}

int CRatingWidget::hoverPosition(int x) const
{
    const int s = starSize();
    if (s <= 0)
        return 0;
    // The quarter star shifts the switching points. At height 24 a star is 16 wide: x 11 gives 15
    // / 16 = 0, x 12 gives 1, x 28 gives 2.
    const int pos = (x + s / 4) / s;
    return qBound(0, pos, qMax(0, m_maxStarCount));
}

void CRatingWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // A plain QWidget subclass has to draw this itself for a style sheet background to appear.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    const int s = starSize();
    if (s <= 0)
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    const QColor fill = m_fixedGreen ? QColor(144, 186, 36) : m_starColor;
    const QPolygonF star(m_starPolygon.toVector());
    const QPolygonF marker(m_markerPolygon.toVector());
    for (int i = 0; i < m_maxStarCount; ++i) {
        const bool filled = i < m_starCount;
        const bool marked = m_editable && i < m_hoverPos;
        if (!filled && !marked)
            continue;
        painter.save();
        painter.translate(6 + i * s, 4);
        painter.scale(s, s);
        if (filled) {
            painter.setBrush(fill);
            // The winding rule fills the middle too; the odd-even rule would leave a hole where
            // the outline crosses itself.
            painter.drawPolygon(star, Qt::WindingFill);
        }
        if (marked) {
            painter.setBrush(QColor(150, 50, 50));
            painter.drawPolygon(marker, Qt::WindingFill);
        }
        // Undoes the shift and scale, which would otherwise add up from star to star.
        painter.restore();
    }
}

void CRatingWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_editable)
        return;
    m_hoverPos = hoverPosition(event->pos().x());
    update();
}

void CRatingWidget::mousePressEvent(QMouseEvent *event)
{
    // No room for stars: nothing to point at, so a click changes nothing.
    if (!m_editable || starSize() <= 0)
        return;
    if (m_ctrlFlag && event->button() == Qt::LeftButton && isSeveralItemEdit(this))
        setMassEdit(this, *m_ctrlFlag ? massEditTrue() : massEditEdited());
    // The press itself tells where the mouse is, even without a move before it.
    m_hoverPos = hoverPosition(event->pos().x());
    // A press left of the first switching point gives 0, which clears the rating.
    m_starCount = m_hoverPos;
    update();
}

void CRatingWidget::leaveEvent(QEvent *)
{
    m_hoverPos = 0;
    update();
}

// Nothing is cached by size, so there is nothing to recompute.
void CRatingWidget::resizeEvent(QResizeEvent *)
{
}
