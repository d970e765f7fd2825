#ifndef ITEMTABLE_H
#define ITEMTABLE_H

#include <QItemSelectionModel>
#include <QTableView>

#include "collection/datafile.h"

class CCustomHeaderView;
class CItemTableModel;
class QMouseEvent;

// The main window's item list: a table view over the collection's items
// (CItemTableModel) with its own column header. It reports mouse presses
// after handling them, brackets a select-all, and offers the row-level
// questions the controller asks (row count, current row, the line number of
// a row, whether a row is selected).
class CItemTable : public QTableView
{
    Q_OBJECT
public:
    explicit CItemTable(CDataFile *dataFile, QWidget *parent = nullptr);

    CCustomHeaderView *m_header; // owned by the view
    CItemTableModel *m_model;    // child

    int rowCount() const;
    int columnCount() const;
    int currentRow() const;
    // Makes a cell current; without a command the selection becomes that
    // row, as a click does. (-1, -1) clears the current cell.
    void setCurrentCell(int row, int column);
    void setCurrentCell(int row, int column, QItemSelectionModel::SelectionFlags command);
    bool isRowSelected(int row) const;
    // The row of the selected item (the current row when it is selected and
    // shown, else the first selected row the list shows), else the first row
    // the list shows, in the list's order; -1 when it shows none.
    int selectedOrFirstRow() const;
    // The line number of a row's item; false for no such row.
    bool lineOf(int row, int &lineNo) const;

    // Column widths are stored in pixels at text scale 1, as the row height
    // is. The width a column is shown at: its stored width scaled with the
    // text, never narrower than its title needs in the header's font.
    int shownColumnWidth(int column, int storedWidth, double scale) const;
    // shownColumnWidth of columns 0 .. storedWidths.size() - 1 (the header's
    // measures are taken once).
    QVector<int> shownColumnWidths(const QVector<int> &storedWidths, double scale) const;
    // The stored width of a column shown width pixels wide.
    static int storedColumnWidth(int width, double scale);

signals:
    void mousePressEventSignal(QMouseEvent *event);
    void signalSelectAllStart();
    void signalSelectAllEnd();
    // The selection changed (any part of it).
    void itemSelectionChanged();
    // The current cell changed (its row is given); -1 when none is current.
    void currentCellChanged(int currentRow, int previousRow);

public slots:
    void selectAll() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    // A stored width at the text scale, within what the header takes.
    int scaledColumnWidth(int storedWidth, double scale) const;
};

#endif // ITEMTABLE_H
