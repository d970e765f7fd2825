/*
 * Keeps messages newest first and derives the drift and opacity of each from its age alone. New
 * text enters through addStatus or updateLastStatus; each timeout then runs OnPTmr, which ages the
 * messages, drops the old ones and repaints while something is visible. The timer's interval
 * doubles as state: m_interval while messages move, the idle interval otherwise. A stopped timer
 * is not restarted by any of these steps.
 */
#include "mainwindow/statuswidget.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>

namespace {
// The interval of the timer while no message is shown: it does not come
// round, so an idle window is not woken for a line with nothing to move.
const int kIdleIntervalMs = 24 * 60 * 60 * 1000;
}

CStatusWidget::CStatusWidget(QWidget *parent)
    : QWidget(parent), m_lineHeight(11), m_scale(1), m_timer(nullptr), m_interval(40)
{
    // Replaces the provisional line height of 11 with the measured height of the font.
    setTextScale(1);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CStatusWidget::OnPTmr);
    m_timer->start(kIdleIntervalMs);
}

bool CStatusWidget::isTicking() const
{
    return m_timer->isActive() && m_timer->interval() == m_interval;
}

QFont CStatusWidget::statusFont() const
{
    QFont font(QStringLiteral("Arial"), 11);
    // The pixel size overrides the 11 points above; at scale 1.5, 19.5 rounds to 20 pixels.
    font.setPixelSize(qMax(1, qRound(13 * m_scale)));
    return font;
}

void CStatusWidget::setTextScale(double scale)
{
    m_scale = scale > 0 ? scale : 1;
    // A line as tall as the font's: a message's descenders ("g") stay
    // inside its line and the widget.
    m_lineHeight = QFontMetrics(statusFont()).height();
    update();
}

void CStatusWidget::addStatus(QString text)
{
    stexts message;
    message.text = text;
    message.age = 0;
    m_messages.prepend(message);
    // A timer someone stopped stays stopped (tests step the timeline).
    if (m_timer->isActive() && m_timer->interval() != m_interval)
        m_timer->start(m_interval);
}

void CStatusWidget::updateLastStatus(QString text)
{
    if (!m_messages.isEmpty() && m_messages.first().age <= 999) {
        m_messages.first().text = text;
        m_messages.first().age = 0;
        return;
    }
    addStatus(text);
}

void CStatusWidget::OnPTmr()
{
    if (m_messages.isEmpty()) {
        goIdle();
        return;
    }
    for (stexts &message : m_messages)
        message.age += m_interval;
    // Goes backwards so that a removal does not shift entries still to be visited.
    for (int i = m_messages.size() - 1; i >= 0; --i) {
        if (m_messages.at(i).age > 2000)
            m_messages.remove(i);
    }
    bool ink = false;
    for (const stexts &message : qAsConst(m_messages))
        ink = ink || alphaFor(message.age) > 0;
    if (ink || m_inkShown)
        repaint();
    m_inkShown = ink;
    if (m_messages.isEmpty())
        goIdle();
}

void CStatusWidget::goIdle()
{
    if (m_timer->isActive() && m_timer->interval() != kIdleIntervalMs)
        m_timer->start(kIdleIntervalMs);
}

int CStatusWidget::shiftFor(int age) const
{
    if (age <= 1000)
        return 0;
    // At 40 ms a step is 10 ms, so age 1400 gives a drift of 40 pixels. An interval below 4 would
    // make the step 0, hence the check before dividing.
    const int step = m_interval / 4;
    return step > 0 ? (age - 1000) / step : 0;
}

int CStatusWidget::alphaFor(int age) const
{
    // Opacity reaches 0 at a drift of 43, which is age 1430 at 40 ms, well before the message is
    // removed.
    return qMax(0, 255 - 6 * shiftFor(age));
}

void CStatusWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    painter.setFont(statusFont());
    painter.setRenderHint(QPainter::Antialiasing, true);

    const int W = width();
    const int H = height();
    const int L = m_lineHeight;
    for (int i = 0; i < m_messages.size(); ++i) {
        const int shift = shiftFor(m_messages.at(i).age);
        painter.setPen(QColor(0, 0, 0, alphaFor(m_messages.at(i).age)));
        // The newest message has the bottom row: with H 30, L 15 and no drift it covers y 15 to
        // 29, and the next older one 0 to 14.
        const QRect rect(QPoint(3, H - L - shift - i * L), QPoint(W - 4, H - shift - i * L - 1));
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, m_messages.at(i).text);
    }
}

void CStatusWidget::resizeEvent(QResizeEvent *)
{
}
