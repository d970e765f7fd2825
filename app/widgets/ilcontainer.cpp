/*
 * Keeps the tiles in list order and turns each index into a position in the column.
 * prepareItemPlace edits only the list; the tiles move once updateContainer has given them new
 * targets. A null entry takes up an index like a tile, so those behind it make room.
 */
#include "widgets/ilcontainer.h"

#include <QResizeEvent>

#include "widgets/ilcontainerwidget.h"
#include "widgets/ilitem.h"

CILContainer::CILContainer(QWidget *parent) : QScrollArea(parent)
{
    m_widget = new CILContainerWidget;
    setWidget(m_widget);
    setBackgroundRole(QPalette::Dark);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

QPoint CILContainer::slotPosition(int i)
{
    return QPoint(3, kSlotHeight * i + 4);
}

void CILContainer::updateContainer()
{
    const int n = m_items.size();
    const int columnHeight = n == 0 ? height() : qMax((n + 1) * kSlotHeight, height());
    m_widget->resize(kItemWidth + 8, columnHeight);
    for (int i = 0; i < n; ++i) {
        CILItem *item = m_items.at(i);
        if (!item)
            continue;
        const QPoint slot = slotPosition(i);
        item->setTarget(slot.x(), slot.y());
    }
}

void CILContainer::prepareItemPlace(QWidget *listWidget, int x, int y)
{
    m_items.removeAll(nullptr);
    const QPoint p = m_widget->mapFromGlobal(listWidget->mapToGlobal(QPoint(x, y)));
    if (p.x() < 1 || p.y() < 1 || p.x() >= m_widget->width() || p.y() >= m_widget->height())
        return;
    // The old gap is already out, so the index counts tiles alone: y 150 gives 150 / 64 = 2, and a
    // point below the last tile is cut to the list's size and appends.
    m_items.insert(qMin(p.y() / kSlotHeight, m_items.size()), nullptr);
}

int CILContainer::gapIndex() const
{
    return m_items.indexOf(nullptr);
}

void CILContainer::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    updateContainer();
}
