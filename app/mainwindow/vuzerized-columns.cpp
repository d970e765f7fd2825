// Columns of the item list kept in step with the collection (order, width,
// shown fields, alignment), the header's "Fields" menu, and sorting with the
// "Sorting" and "Sub Sorting" menus.

#include "mainwindow/vuzerized.h"

#include <QAction>
#include <QActionGroup>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "browse/itemtable.h"
#include "browse/itemtablemodel.h"
#include "browse/listwidget.h"
#include "settings/translate.h"

namespace {
// Keeps the item list's header and the collection's field records in agreement, and sorts the
// list. Header moves and resizes are written into the document's fields, while the "Fields" menu
// changes the fields, the list columns and the table together. Sorting runs through
// OnGridMouseClicked, which applies the checked sub-sort first and the chosen column second, each
// through sortTable. While m_ownHeaderChange is set, the move and resize handlers ignore the
// header, so widths the program sets itself are not written back as the user's. Menu entries carry
// a signed code: column + 1 for ascending, its negative for descending, 0 for no sorting.
QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

// Narrower columns are stored at this width.
const int kMinColumnWidth = 8;
}

// ---- Columns, sorting and sub-sorting ----

int CVuzerized::sortIndicatorState() const
{
    const QHeaderView *header = m_listWidget ? m_listWidget->m_table->horizontalHeader() : nullptr;
    // Without columns, or without a sort shown (right after a rebuild that
    // kept none), the stored sort stays.
    if (!header || header->count() == 0 || header->sortIndicatorSection() < 0)
        return m_doc->sortState;
    // The cast keeps the section in the low 16 bits, clear of the direction flag added next.
    const int section = quint16(header->sortIndicatorSection());
    // Bit 0x10000 means descending: column 3 descending gives 0x10003, ascending just 3.
    // applySortState unpacks the same layout.
    return section | (header->sortIndicatorOrder() == Qt::DescendingOrder ? 0x10000 : 0);
}

// Sorts by one column and leaves the indicator on it. OnGridMouseClicked calls this with the sort
// handler switched off, since moving the indicator would otherwise start that method again.
void CVuzerized::sortTable(int column, Qt::SortOrder order)
{
    CItemTable *table = m_listWidget->m_table;
    QHeaderView *header = table->horizontalHeader();
    const bool changed = header->sortIndicatorSection() != column || header->sortIndicatorOrder() != order;
    // The fill has just sorted by this: a second pass would change nothing.
    const int wanted = column | (order == Qt::DescendingOrder ? 0x10000 : 0);
    // The mark is cleared by the next statement whatever the outcome, so it can spare one call at
    // most. A sub-sort pass uses it up too, and the column pass after it then sorts normally.
    const bool fresh = m_freshSortState == wanted && table->isSortingEnabled();
    m_freshSortState = -1;
    if (fresh && !changed)
        return;
    if (table->isSortingEnabled() && changed) {
        // The table sorts itself when its indicator changes.
        header->setSortIndicator(column, order);
        return;
    }
    // Reached when the table does not sort itself or the indicator already stands here. Setting an
    // unchanged indicator triggers no sort, so the model is asked directly.
    table->model()->sort(column, order);
    header->setSortIndicator(column, order);
}

// Unpacks a state made by sortIndicatorState and sorts as a header click would, sub-sort included.
// A column beyond the table falls back to the last one: 0x10005 with 4 columns sorts column 3
// descending.
void CVuzerized::applySortState(int sortState)
{
    const int count = m_listWidget->m_table->columnCount();
    if (count <= 0)
        return;
    int column = sortState & 0xffff;
    if (column >= count)
        column = count - 1;
    OnGridMouseClicked(column, (sortState & 0x10000) ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Rewrites the position of every column, not just the moved one, because one move shifts its
// neighbours. Positions count from 1 and 0 means hidden. Hidden columns still occupy a visual
// index, so gaps can occur: with the middle of three columns hidden, the fields get 1, 0 and 3.
void CVuzerized::OnSectionMoved(int, int, int)
{
    if (m_ownHeaderChange)
        return;
    CItemTable *table = m_listWidget->m_table;
    const QHeaderView *header = table->horizontalHeader();
    for (int i = 0; i < table->columnCount(); ++i) {
        // Table columns and document fields are numbered separately; a column without a valid
        // field is passed over.
        const int field = table->m_model->columnField(i);
        if (field < 0 || field >= m_doc->fields.size())
            continue;
        m_doc->fields[field].listPos = header->isSectionHidden(i) ? 0 : header->visualIndex(i) + 1;
    }
    m_dataFile->genLocalData();
    m_localRes->modified = true;
}

void CVuzerized::OnSectionResized(int logicalIndex, int, int newSize)
{
    // Hiding a section reports a new size of 0. Storing that would lose the width that
    // OnGridRowListChange needs to show the column again.
    if (m_ownHeaderChange || newSize == 0)
        return;
    CItemTable *table = m_listWidget->m_table;
    if (logicalIndex < 0 || logicalIndex >= table->columnCount() || table->isColumnHidden(logicalIndex))
        return;
    const int field = table->m_model->columnField(logicalIndex);
    if (field < 0 || field >= m_doc->fields.size())
        return;
    // Kept at text scale 1, so the column keeps its place at every scale.
    m_doc->fields[field].listWidth
        = qMax(CItemTable::storedColumnWidth(newSize, m_settings->textScale), kMinColumnWidth);
    m_dataFile->genLocalData();
    m_localRes->modified = true;
}

void CVuzerized::setColumnWidths()
{
    if (!m_listWidget)
        return;
    CItemTable *table = m_listWidget->m_table;
    const QVector<CDataFile::snames> &columns = m_localRes->listColumns;
    // The table and the column records may differ in number, so only columns present in both are
    // touched.
    const int count = qMin(columns.size(), table->columnCount());
    // The earlier value is put back at the end, so a caller that already holds the guard does not
    // lose it here.
    const bool own = m_ownHeaderChange;
    m_ownHeaderChange = true;
    QVector<int> stored(count);
    for (int c = 0; c < count; ++c)
        stored[c] = columns.at(c).listWidth;
    const QVector<int> widths = table->shownColumnWidths(stored, m_settings->textScale);
    for (int c = 0; c < count; ++c)
        table->setColumnWidth(c, widths.at(c));
    m_ownHeaderChange = own;
}

// A right click rebuilds and opens the "Fields" menu for the column under the pointer; other
// buttons only refresh the controls. The menus stay alive after this returns, because popup does
// not wait for a choice, and are deleted at the next right click on a column.
void CVuzerized::OnGridMouseClick(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton) {
        updateControlStatus(false);
        return;
    }
    const QVector<CDataFile::snames> &columns = m_localRes->listColumns;
    const int column = m_listWidget->m_table->columnAt(event->pos().x());
    if (column < 0 || column >= columns.size())
        return;
    const int field = m_dataFile->indexByFieldID(columns.at(column).fieldId);
    if (field < 0)
        return;
    const int code = m_doc->fields.at(field).columnAlign;

    for (QAction *action : qAsConst(m_columnActions))
        disconnect(action, &QAction::triggered, this, &CVuzerized::OnGridRowListChange);
    // These actions belong to the menu deleted next, so the list must not keep pointers to them.
    m_columnActions.clear();
    delete m_columnMenu;
    m_columnMenu = nullptr;
    // Adding a submenu does not hand over its ownership, so the alignment menu has to be deleted
    // separately.
    delete m_alignMenu;
    m_alignMenu = nullptr;
    delete m_alignGroup;
    m_alignGroup = nullptr;

    const QString sheet = CAppStyle::fontSizeRule(m_settings->textScale);
    m_columnMenu = new QMenu(QStringLiteral("Fields"), this);
    m_alignMenu = new QMenu(tr_("Alignment"), this);
    m_alignMenu->setStyleSheet(sheet);
    m_alignGroup = new QActionGroup(this);
    m_alignGroup->setExclusive(true);
    // The order here defines the stored alignment code: 0 left, 1 center, 2 right.
    // OnClickColumnAlign saves the entry's place in the group, so reordering these would change
    // the meaning of saved values.
    const char *const names[] = {"Left", "Center", "Right"};
    for (int k = 0; k < 3; ++k) {
        QAction *action = new QAction(tr_(names[k]), m_alignGroup);
        action->setCheckable(true);
        // The field index travels with the entry, since the slot is not told which column was
        // clicked.
        action->setData(field);
        action->setChecked(code == k);
        connect(action, &QAction::triggered, this, &CVuzerized::OnClickColumnAlign);
        m_alignMenu->addAction(action);
    }

    m_columnMenu->addMenu(m_alignMenu);
    m_columnMenu->addSeparator();
    for (int c = 0; c < columns.size(); ++c) {
        QAction *action = m_columnMenu->addAction(columns.at(c).title);
        action->setCheckable(true);
        action->setChecked(columns.at(c).listPos > 0);
        // The first column cannot be hidden.
        if (c == 0)
            action->setEnabled(false);
        // Appended for each column in turn, so an action's place in this list equals its column
        // index, which OnGridRowListChange relies on.
        m_columnActions.append(action);
        connect(action, &QAction::triggered, this, &CVuzerized::OnGridRowListChange);
    }
    if (!m_columnActions.isEmpty()) {
        m_columnMenu->setStyleSheet(sheet);
        m_columnMenu->popup(event->globalPos());
    }
    updateControlStatus(false);
}

// Reads the choice from the exclusive group: the checked entry's place is the alignment code and
// its data is the field. Choosing "Right", the third entry, stores 2.
void CVuzerized::OnClickColumnAlign()
{
    if (!m_alignGroup)
        return;
    const QList<QAction *> entries = m_alignGroup->actions();
    for (int k = 0; k < entries.size(); ++k) {
        if (!entries.at(k)->isChecked())
            continue;
        const int field = entries.at(k)->data().toInt();
        if (field >= 0 && field < m_doc->fields.size()) {
            m_doc->fields[field].columnAlign = qint8(k);
            // Kept with the collection like any other column change.
            m_localRes->modified = true;
        }
        UpdateList(true);
        return;
    }
}

// Compares every check mark with the stored position instead of asking which entry was clicked, so
// only columns whose state differs are changed. A column shown again is numbered after the highest
// position in use: with positions 1, 0 and 4, the hidden one gets 5.
void CVuzerized::OnGridRowListChange()
{
    CItemTable *table = m_listWidget->m_table;
    QVector<CDataFile::snames> &columns = m_localRes->listColumns;
    int next = 0;
    for (const CDataFile::snames &column : qAsConst(columns))
        next = qMax(next, column.listPos);
    ++next;

    // Showing, hiding and setting widths make the header report resizes, which must not be stored
    // as the user's.
    m_ownHeaderChange = true;
    for (int i = 0; i < m_columnActions.size() && i < columns.size(); ++i) {
        CDataFile::snames &column = columns[i];
        const bool checked = m_columnActions.at(i)->isChecked();
        const int field = column.fieldIndex;
        // The position is held both in the list column and in the document's field, and both are
        // written so that they stay equal. Without a valid field only the list column changes.
        const bool known = field >= 0 && field < m_doc->fields.size();
        if (checked && column.listPos == 0) {
            column.listPos = next;
            if (known)
                m_doc->fields[field].listPos = next;
            table->showColumn(i);
            table->setColumnWidth(i, table->shownColumnWidth(i, column.listWidth, m_settings->textScale));
            ++next;
            m_localRes->modified = true;
        } else if (!checked && column.listPos != 0) {
            column.listPos = 0;
            if (known)
                m_doc->fields[field].listPos = 0;
            table->hideColumn(i);
            m_localRes->modified = true;
        }
    }
    m_ownHeaderChange = false;
    updateControlStatus(false);
}

// Sorts by the sub-sort column first and by the given column last, so the given column decides and
// the sub-sort orders its ties. Sorting by year with a sub-sort by title lists each year's items
// by title. Both the header and the sorting menus lead here.
void CVuzerized::OnGridMouseClicked(int column, Qt::SortOrder order)
{
    CItemTable *table = m_listWidget->m_table;
    QHeaderView *header = table->horizontalHeader();
    // Run by the header when its indicator changed: the table has sorted
    // (or sorts) by it itself.
    const bool fromHeader = sender() == header;
    connectSortHandler(false);

    // The checked menu entry sets the sub-sort. While the menu has no entries, the code already
    // held stays in force.
    for (QAction *action : qAsConst(m_subSortActions)) {
        if (action->isChecked()) {
            m_subSortCode = action->data().toInt();
            break;
        }
    }

    QMap<QString, QString> &props = m_doc->properties;
    const int count = table->columnCount();
    const int code = m_subSortCode;
    if (code != 0) {
        // Turns the code back into a column: 3 is column 2 ascending, -3 is column 2 descending.
        const int sub = code > 0 ? code - 1 : -code - 1;
        // A code for a column the table does not have sorts nothing.
        if (sub < count) {
            // This pass disturbs an order the header may have just made, so with a sub-sort the
            // main column is sorted again below even when the header started the call.
            sortTable(sub, code > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
            props[QStringLiteral("subSortingIdAZ")] = code > 0 ? QStringLiteral("true") : QString("");
            if (sub >= 0) {
                const int field = table->m_model->columnField(sub);
                // The field's ID is saved rather than the column number, and slotSubSortingList
                // finds the entry again by that ID.
                for (const CDataFile::snames &record : qAsConst(m_localRes->listColumns)) {
                    if (record.fieldIndex == field) {
                        props[QStringLiteral("subSortingId")] = record.fieldId;
                        break;
                    }
                }
            }
        }
    } else {
        props[QStringLiteral("subSortingId")] = QString("");
        props[QStringLiteral("subSortingIdAZ")] = QString("");
    }

    // The sort is stable: rows equal in this column keep the sub-sort order.
    if (column >= 0 && column < count && !(fromHeader && code == 0 && table->isSortingEnabled()))
        sortTable(column, order);

    connectSortHandler(true);
    if (cardsShown())
        OnThumb();
    m_localRes->modified = true;
}

// Rebuilds the entries of both sorting menus from the current columns and checks those that match
// the header and the saved sub-sort. With noPopup set, the entries are renewed without opening the
// menu.
void CVuzerized::slotSubSortingList(bool noPopup)
{
    const QMap<QString, QString> &props = m_doc->properties;
    const QString subId = props.value(QStringLiteral("subSortingId"));
    const bool subAscending = props.value(QStringLiteral("subSortingIdAZ")) == QLatin1String("true");

    // The actions are children of their groups, so they go before the groups do. Deleting a group
    // first would free them and leave these lists with dead pointers.
    for (QAction *action : qAsConst(m_sortActions))
        delete action;
    for (QAction *action : qAsConst(m_subSortActions))
        delete action;
    m_sortActions.clear();
    m_subSortActions.clear();
    delete m_sortGroup;
    delete m_subSortGroup;
    QObject *owner = mainWindow() ? static_cast<QObject *>(mainWindow()) : this;
    m_sortGroup = new QActionGroup(owner);
    m_sortGroup->setExclusive(true);
    m_subSortGroup = new QActionGroup(owner);
    m_subSortGroup->setExclusive(true);

    auto addEntry = [](QMenu *menu, QActionGroup *group, QList<QAction *> &list,
                       const QString &text, int code) {
        QAction *action = new QAction(text, group);
        action->setCheckable(true);
        action->setData(code);
        menu->addAction(action);
        list.append(action);
        return action;
    };

    // This entry exists even without columns, so there is a sub-sort entry to check in every case.
    QAction *noSorting = addEntry(m_subSortMenu, m_subSortGroup, m_subSortActions,
                                  tr_("No Sorting"), 0);
    noSorting->setChecked(true);
    QAction *sortToCheck = nullptr;
    QAction *subToCheck = noSorting;

    const QHeaderView *header = m_listWidget->m_table->horizontalHeader();
    const QVector<CDataFile::snames> &columns = m_localRes->listColumns;
    const QString az = QLatin1Char(' ') + tr_("(A-Z)");
    const QString za = QLatin1Char(' ') + tr_("(Z-A)");
    for (int c = 0; c < columns.size(); ++c) {
        const QString &title = columns.at(c).title;
        // Codes start at 1 because 0 has no sign to carry a direction and already means no
        // sorting. Column 2 gets 3 and -3.
        QAction *sortUp = addEntry(m_sortMenu, m_sortGroup, m_sortActions, title + az, c + 1);
        QAction *sortDown = addEntry(m_sortMenu, m_sortGroup, m_sortActions, title + za, -(c + 1));
        QAction *subUp = addEntry(m_subSortMenu, m_subSortGroup, m_subSortActions, title + az, c + 1);
        QAction *subDown = addEntry(m_subSortMenu, m_subSortGroup, m_subSortActions, title + za, -(c + 1));
        if (c == header->sortIndicatorSection())
            sortToCheck = header->sortIndicatorOrder() == Qt::AscendingOrder ? sortUp : sortDown;
        if (!subId.isEmpty() && columns.at(c).fieldId == subId)
            subToCheck = subAscending ? subUp : subDown;
    }
    // If the indicator stands on none of the columns, the first column's ascending entry is
    // checked.
    if (!sortToCheck && !m_sortActions.isEmpty())
        sortToCheck = m_sortActions.first();
    // Not connected yet: these only set the check marks.
    if (sortToCheck)
        sortToCheck->trigger();
    subToCheck->trigger();

    for (QAction *action : qAsConst(m_sortActions))
        connect(action, &QAction::triggered, this, &CVuzerized::slotSubSorting);
    for (QAction *action : qAsConst(m_subSortActions))
        connect(action, &QAction::triggered, this, &CVuzerized::slotSubSorting);

    if (!noPopup) {
        const QWidget *holder = m_btnSorting->parentWidget();
        // The button's position is relative to its parent, so the parent maps it to the screen; a
        // button without one maps its own corner.
        QPoint at = holder ? holder->mapToGlobal(m_btnSorting->pos()) : m_btnSorting->mapToGlobal(QPoint());
        at.ry() += 23;
        m_sortingMenu->popup(at);
    }
}

// Serves both menus. It takes the column from the checked sorting entry, and OnGridMouseClicked
// reads the sub-sort itself, so picking a sub-sort repeats the current sort with the new tie
// order. Code -2 sorts column 1 descending.
void CVuzerized::slotSubSorting()
{
    for (QAction *action : qAsConst(m_sortActions)) {
        if (!action->isChecked())
            continue;
        const int code = action->data().toInt();
        if (code > 0)
            OnGridMouseClicked(code - 1, Qt::AscendingOrder);
        else if (code < 0)
            OnGridMouseClicked(-code - 1, Qt::DescendingOrder);
        return;
    }
}
