#ifndef DATAGRID_H
#define DATAGRID_H

#include <QTableWidget>

class CCustomHeaderView;
class QMouseEvent;

// A table of MyTableWidgetItem cells with the item table's column header,
// for dialogs that list a few rows (the book updater, the cloud sync
// dialog). The main window's list is CItemTable, which holds no cells.
//
// Filling many rows: switch sorting and updates off, set the row count once,
// make each cell with all its roles before setItem (a cell that is already in
// the table reports every change to the view), and set one row height for all
// rows through the vertical header's default section size; then switch updates
// and sorting on again, which sorts once.
class CDataGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit CDataGrid(QWidget *parent = nullptr);

    // The horizontal header (owned by the table).
    CCustomHeaderView *m_header;

signals:
    void mousePressEventSignal(QMouseEvent *event);
    // Bracket a select-all, so listeners can drop their per-row handlers and
    // pay for one update instead of one per row.
    void signalSelectAllStart();
    void signalSelectAllEnd();

public slots:
    void selectAll() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

#endif // DATAGRID_H
