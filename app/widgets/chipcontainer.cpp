/*
 * Hosts a chip list in a scroll area and lays the list out again after every resize.
 */
#include "widgets/chipcontainer.h"

#include <QResizeEvent>

#include "widgets/chipcontainerwidget.h"

CChipContainer::CChipContainer(CChipContainerWidget *area, QWidget *parent)
    : QScrollArea(parent), m_chipArea(area)
{
    setBackgroundRole(QPalette::Dark);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // setWidget() makes the viewport the list's parent, which is where updateContainer() reads its
    // minimum height from.
    setWidget(m_chipArea);
    connect(m_chipArea, &CChipContainerWidget::signalDroped, this, &CChipContainer::signalDroped);
    connect(m_chipArea, &CChipContainerWidget::signalRel, this, &CChipContainer::signalPress);
}

void CChipContainer::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    m_chipArea->updateContainer();
}
