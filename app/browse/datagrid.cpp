/*
 * Gives the table a custom column header and adds signals around the base class's handling of
 * select-all and mouse presses.
 */
#include "browse/datagrid.h"

#include <QMouseEvent>

#include "browse/customheaderview.h"

CDataGrid::CDataGrid(QWidget *parent)
    : QTableWidget(parent)
{
    m_header = new CCustomHeaderView(Qt::Horizontal);
    // What the table's own header has: sort clicks and highlighted sections.
    m_header->setSectionsClickable(true);
    m_header->setHighlightSections(true);
    setHorizontalHeader(m_header);
}

void CDataGrid::selectAll()
{
    emit signalSelectAllStart();
    QTableWidget::selectAll();
    emit signalSelectAllEnd();
}

void CDataGrid::mousePressEvent(QMouseEvent *event)
{
    // The base class goes first, so listeners see the selection as the press left it.
    QTableWidget::mousePressEvent(event);
    emit mousePressEventSignal(event);
}
