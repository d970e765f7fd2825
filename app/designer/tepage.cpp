/*
 * Sizes the designer's canvas and paints its grey grid.
 */
#include "designer/tepage.h"

#include <QMouseEvent>
#include <QPainter>

CTEPage::CTEPage(QWidget *parent) : QWidget(parent)
{
    resize(kWidth, kHeight);
}

void CTEPage::mouseMoveEvent(QMouseEvent *event)
{
    event->ignore();
}

void CTEPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QColor(180, 180, 180));
    // Lines end at the last full cell: 657 / 8 gives 82, so 656; 530 / 8 gives 66, so 528.
    const int right = kGrid * (width() / kGrid);
    const int bottom = kGrid * (height() / kGrid);
    for (int x = 0; x <= right; x += kGrid)
        painter.drawLine(x, 0, x, bottom);
    for (int y = 0; y <= bottom; y += kGrid)
        painter.drawLine(0, y, right, y);
}
