/*
 * Puts a collection's items in a table view, with CItemTableModel supplying the rows and a custom
 * header measuring the column titles. Row arguments and results are model rows, which differ from
 * places on screen once rows are moved or hidden. Selection and current-cell changes are passed on
 * as signals of the view. Stored column widths are scaled and bounded, then raised to the title's
 * width for display; storing divides the scale out again.
 */
#include "browse/itemtable.h"

#include <QHeaderView>
#include <QMouseEvent>

#include "browse/customheaderview.h"
#include "browse/itemtablemodel.h"

CItemTable::CItemTable(CDataFile *dataFile, QWidget *parent)
    : QTableView(parent)
{
    m_header = new CCustomHeaderView(Qt::Horizontal);
    // What a table widget's own header has: sort clicks and highlighted sections.
    m_header->setSectionsClickable(true);
    m_header->setHighlightSections(true);
    setHorizontalHeader(m_header);
    m_model = new CItemTableModel(dataFile, this);
    setModel(m_model);
    // Connected after setModel, which gives the view a new selection model; connections made
    // earlier would stay with the old one.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CItemTable::itemSelectionChanged);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // A move between columns of one row also arrives here, with both row numbers
                // equal.
                emit currentCellChanged(current.isValid() ? current.row() : -1,
                                        previous.isValid() ? previous.row() : -1);
            });
}

int CItemTable::rowCount() const
{
    return m_model->rowCount();
}

int CItemTable::columnCount() const
{
    return m_model->columnCount();
}

int CItemTable::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void CItemTable::setCurrentCell(int row, int column)
{
    setCurrentIndex(m_model->index(row, column));
}

void CItemTable::setCurrentCell(int row, int column, QItemSelectionModel::SelectionFlags command)
{
    selectionModel()->setCurrentIndex(m_model->index(row, column), command);
}

bool CItemTable::isRowSelected(int row) const
{
    return selectionModel()->isRowSelected(row, QModelIndex());
}

int CItemTable::selectedOrFirstRow() const
{
    const int current = currentRow();
    if (current >= 0 && !isRowHidden(current) && isRowSelected(current))
        return current;
    // The list's order is the header's: rows are hidden by a filter and
    // may have been moved.
    const QHeaderView *rows = verticalHeader();
    // Remembers the first shown row while the loop goes on looking for a selected one.
    int first = -1;
    for (int visual = 0; visual < rows->count(); ++visual) {
        const int row = rows->logicalIndex(visual);
        if (row < 0 || isRowHidden(row))
            continue;
        if (isRowSelected(row))
            return row;
        if (first < 0)
            first = row;
    }
    return first;
}

bool CItemTable::lineOf(int row, int &lineNo) const
{
    return m_model->lineAt(row, lineNo);
}

int CItemTable::shownColumnWidth(int column, int storedWidth, double scale) const
{
    // With a stored width of 100, scale 1.5 and a title needing 170, the scaled 150 gives way to
    // 170.
    return qMax(scaledColumnWidth(storedWidth, scale), m_header->titleWidth(column));
}

QVector<int> CItemTable::shownColumnWidths(const QVector<int> &storedWidths, double scale) const
{
    const QVector<int> titles = m_header->titleWidths();
    QVector<int> widths(storedWidths.size());
    // A column without a measured title counts as 0, so its scaled width stands.
    for (int c = 0; c < widths.size(); ++c)
        widths[c] = qMax(scaledColumnWidth(storedWidths.at(c), scale), c < titles.size() ? titles.at(c) : 0);
    return widths;
}

int CItemTable::scaledColumnWidth(int storedWidth, double scale) const
{
    // A scale from a damaged settings file stays within what a header takes.
    const double s = scale > 0 ? scale : 1.0;
    return qRound(qBound(0.0, storedWidth * s, double(m_header->maximumSectionSize())));
}

// 150 pixels at scale 1.5 are stored as 100; a scale of zero or less leaves the width unchanged.
int CItemTable::storedColumnWidth(int width, double scale)
{
    // Bounded as a header bounds its sections.
    return scale > 0 ? qRound(qBound(0.0, width / scale, 1048575.0)) : width;
}

void CItemTable::selectAll()
{
    emit signalSelectAllStart();
    QTableView::selectAll();
    emit signalSelectAllEnd();
}

void CItemTable::mousePressEvent(QMouseEvent *event)
{
    // The base class goes first, so listeners find the selection and current cell already updated
    // by the press.
    QTableView::mousePressEvent(event);
    emit mousePressEventSignal(event);
}
