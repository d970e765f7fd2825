// The current item and the selection: the table's current row is the
// collection's current item and the item pane shows it; the cards and the
// table keep the same selection, also across a select-all; the item
// context menu; the card template choice.

#include "mainwindow/vuzerized.h"

#include <QAction>
#include <QCursor>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMouseEvent>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "pictures/camwidget.h"
#include "browse/itemtable.h"
#include "browse/itemtablemodel.h"
#include "widgets/mytablewidgetitem.h"
#include "entryform/entrydlg.h"
#include "entryform/entrydlgwin.h"
#include "itempane/itempreview.h"
#include "browse/listview.h"
#include "browse/listwidget.h"

// ---- Current item and selection ----

int CVuzerized::rowOfLine(int lineNo) const
{
    // Line numbers stay with an item while rows change with sorting and filtering; callers take a
    // negative result as "not in the list".
    return m_listWidget->m_table->m_model->rowOfLine(lineNo);
}

// Gives the line number of a card, or -1 when there is no model, the card is out of range or its
// cell holds no number.
int CVuzerized::cardLineNumber(int card) const
{
    // Card k is table row k: its line number is the row's first cell's.
    const QAbstractItemModel *model = m_listWidget->m_cardsView->model();
    if (!model || card < 0 || card >= model->rowCount())
        return -1;
    bool ok = false;
    const int lineNo = model->index(card, 0).data(MyTableWidgetItem::kLineRole).toInt(&ok);
    return ok ? lineNo : -1;
}

// When both views use one selection model, a change in one is already a change in the other. The
// mirroring methods ask this first and then skip the copying.
bool CVuzerized::cardsShareTableSelection() const
{
    return m_listWidget->m_cardsView->selectionModel() == m_listWidget->m_table->selectionModel();
}

void CVuzerized::OnGridItemChanged(int currentRow, int)
{
    // Qt reports row -1 when the table has no current cell, for example after it was emptied. The
    // current item and its page are kept then.
    if (currentRow < 0)
        return;
    // The row is turned into a position in m_doc->items, which is what currentItem holds.
    const int position = rowItemPosition(currentRow);
    if (position < 0)
        return;
    // Selecting the same item again, as after a rebuild of the list, does not load its page a
    // second time. The controls and the quick edit below are refreshed in either case.
    if (position != m_localRes->currentItem) {
        m_localRes->currentItem = position;
        if (m_itemPageSoon)
            m_itemPreview->setCurrentItemSoon(m_dataFile, m_doc->items.at(position));
        else
            m_itemPreview->setCurrentItem(m_dataFile, m_doc->items.at(position));
    }
    updateControlStatus(true);
    refillQuickEdit();
}

// The id is a position in m_doc->items, not a line number or a row. Positions out of range and
// empty slots are ignored.
void CVuzerized::onSelectItem(int id)
{
    if (id < 0 || id >= m_doc->items.size() || !m_doc->items.at(id))
        return;
    const int lineNo = m_doc->items.at(id)->lineNo;
    if (lineNo != -1) {
        CItemTable *table = m_listWidget->m_table;
        const int row = rowOfLine(lineNo);
        if (row >= 0) {
            // While OnGridItemChanged is connected, moving the current cell leads there, and that
            // sets currentItem and the item page; this method does neither itself.
            table->setCurrentCell(row, 0);
            table->scrollTo(table->model()->index(row, 0));
        }
        CListView *cards = m_listWidget->m_cardsView;
        // With a shared selection the card is current already and only has to be scrolled into
        // view. Otherwise the card is looked up by its line number.
        if (row >= 0 && cardsShareTableSelection()) {
            if (!cards->isHidden())
                cards->scrollTo(cards->model()->index(row, 0));
        } else if (cards->model() && !cards->isHidden()) {
            const int count = cards->model()->rowCount();
            for (int k = 0; k < count; ++k) {
                if (cardLineNumber(k) == lineNo) {
                    cards->setCurrentIndex(cards->model()->index(k, 0));
                    break;
                }
            }
        }
    }
    refillQuickEdit();
}

void CVuzerized::refillQuickEdit()
{
    // entryForm() is asked before m_entryForm is used. A form that is open on the screen is not
    // refilled, so input in it stays.
    if (m_itemPreview && m_itemPreview->isFastEditActive() && entryForm()
        && !m_entryForm->isVisible())
        OnFastEdit();
}

void CVuzerized::stopEntryFormCamera()
{
    // Each link is tested, so the call does nothing as long as the form, its dialog or the camera
    // widget does not exist.
    if (m_entryForm && m_entryForm->m_dlg && m_entryForm->m_dlg->m_camWidget)
        m_entryForm->m_dlg->m_camWidget->OnStopCam();
}

bool CVuzerized::selectFirsItem()
{
    if (!m_listWidget)
        return false;
    int lineNo = 0;
    // An empty table has no line in row 0; false tells the caller that nothing was selected.
    if (!m_listWidget->m_table->lineOf(0, lineNo))
        return false;
    // onSelectItem wants an item position, so row 0 is translated first.
    onSelectItem(rowItemPosition(0));
    return true;
}

// Copies the selection of the cards to the table. With no card chosen, the copy goes the other way
// through slotUpdateThumbsSelect, unless the caller passes true.
void CVuzerized::OnThumbItemChanged(bool isNotUpdateSelection)
{
    CListView *cards = m_listWidget->m_cardsView;
    QItemSelectionModel *selection = cards->selectionModel();
    if (!selection)
        return;
    CItemTable *table = m_listWidget->m_table;
    if (cardsShareTableSelection()) {
        updateControlStatus(false);
        return;
    }
    const QModelIndexList chosen = selection->selectedIndexes();
    // Cleared first because the loop below only adds rows.
    if (!chosen.isEmpty())
        table->clearSelection();
    else if (!isNotUpdateSelection)
        slotUpdateThumbsSelect();

    QList<int> lines;
    for (const QModelIndex &index : chosen)
        lines << cardLineNumber(index.row());

    // Each added row would signal a changed selection and refresh the controls. They are refreshed
    // once at the end instead, so both ways out of the loop must reach the connect below.
    disconnect(table, &CItemTable::itemSelectionChanged, this,
               qOverload<>(&CVuzerized::updateControlStatus));
    const int rows = table->rowCount();
    // Stops as soon as every chosen line is found: with three cards chosen, all within the first
    // ten rows, the rest of the table is not read.
    for (int r = 0; r < rows && !lines.isEmpty(); ++r) {
        int lineNo = 0;
        if (!table->lineOf(r, lineNo))
            continue;
        const int k = lines.indexOf(lineNo);
        if (k < 0)
            continue;
        // Select without Clear keeps the rows added before; Rows extends the selection from column
        // 0 to the whole row.
        table->setCurrentCell(r, 0, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        lines.removeAt(k);
    }
    connect(table, &CItemTable::itemSelectionChanged, this,
            qOverload<>(&CVuzerized::updateControlStatus));
    updateControlStatus(false);
}

// The opposite direction: the table's selection is copied to the cards.
void CVuzerized::slotUpdateThumbsSelect()
{
    CListView *cards = m_listWidget->m_cardsView;
    QItemSelectionModel *selection = cards->selectionModel();
    QAbstractItemModel *model = cards->model();
    if (!selection || !model)
        return;
    if (cardsShareTableSelection()) {
        // One selection serves both views: only the current card is shown.
        const int row = m_listWidget->m_table->currentRow();
        if (row >= 0 && row < model->rowCount())
            cards->scrollTo(model->index(row, 0));
        return;
    }
    const auto mirror = qOverload<>(&CVuzerized::OnThumbItemChanged);
    // Without this the changes below would call OnThumbItemChanged, which would write the
    // half-built selection back into the table.
    disconnect(selection, &QItemSelectionModel::selectionChanged, this, mirror);

    CItemTable *table = m_listWidget->m_table;
    // Setting the current index also selects it, so the selection is cleared afterwards; clearing
    // leaves the current card in place.
    if (table->currentRow() >= 0)
        cards->setCurrentIndex(model->index(table->currentRow(), 0));
    selection->clearSelection();
    // Runs of selected rows become one selection, selected at once.
    QItemSelection chosen;
    // First row of the open run, or -1 between runs. Selected rows 2, 3, 4 and 7 give two ranges,
    // 2 to 4 and 7 to 7.
    int runStart = -1;
    const int rows = table->rowCount();
    int r = 0;
    for (; r < rows; ++r) {
        if (table->isRowSelected(r)) {
            if (runStart < 0)
                runStart = r;
        } else if (runStart >= 0) {
            chosen.select(model->index(runStart, 0), model->index(r - 1, 0));
            runStart = -1;
        }
    }
    // A run that reaches the last row is not closed inside the loop. Here r equals rows, so r - 1
    // is that last row.
    if (runStart >= 0)
        chosen.select(model->index(runStart, 0), model->index(r - 1, 0));
    if (!chosen.isEmpty())
        selection->select(chosen, QItemSelectionModel::Select);

    connect(selection, &QItemSelectionModel::selectionChanged, this, mirror, Qt::UniqueConnection);
}

// Call before selecting everything and follow it with selectAllEnd. In between, the table's
// changing current cell does not load item pages and the cards' changes are not mirrored one by
// one.
void CVuzerized::selectAllStart()
{
    disconnect(m_listWidget->m_table, &CItemTable::currentCellChanged, this,
               &CVuzerized::OnGridItemChanged);
    if (QItemSelectionModel *selection = m_listWidget->m_cardsView->selectionModel())
        disconnect(selection, &QItemSelectionModel::selectionChanged, this,
                   qOverload<>(&CVuzerized::OnThumbItemChanged));
}

void CVuzerized::selectAllEnd()
{
    const auto mirror = qOverload<>(&CVuzerized::OnThumbItemChanged);
    QItemSelectionModel *selection = m_listWidget->m_cardsView->selectionModel();
    if (cardsShown()) {
        // Mirrors the finished selection in one go; true keeps an empty card selection from being
        // refilled from the table.
        OnThumbItemChanged(true);
        if (selection) {
            disconnect(selection, &QItemSelectionModel::selectionChanged, this, mirror);
            connect(selection, &QItemSelectionModel::selectionChanged, this, mirror);
        }
    }
    CItemTable *table = m_listWidget->m_table;
    // Disconnecting first leaves exactly one connection, even if the slot was still connected; two
    // would handle each change of the current cell twice.
    disconnect(table, &CItemTable::currentCellChanged, this, &CVuzerized::OnGridItemChanged);
    connect(table, &CItemTable::currentCellChanged, this, &CVuzerized::OnGridItemChanged);
}

void CVuzerized::OnGridListMouseClick(QMouseEvent *event)
{
    // Set before any test, so the menu follows the present text scale the next time it opens.
    m_itemMenu->setStyleSheet(CAppStyle::fontSizeRule(m_settings->textScale));
    if (event->button() != Qt::RightButton)
        return;
    CItemTable *table = m_listWidget->m_table;
    if (!table->selectionModel() || !table->selectionModel()->hasSelection())
        return;
    const int row = table->currentRow();
    // popup returns at once, so the controls below are refreshed while the menu is open, not after
    // it closes.
    if (row >= 0)
        m_itemMenu->popup(event->globalPos());
    updateControlStatus(false);
}

// The cards give only a point, so a right button press is built to reuse the table's handler. The
// menu opens at the global position, which is taken from the cursor.
void CVuzerized::OnThumbMouseContext(const QPoint &point)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), QPointF(QCursor::pos()),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    OnGridListMouseClick(&press);
}

void CVuzerized::OnThreeMouseContext(const QPoint &point)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), QPointF(QCursor::pos()),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    OnGridListMouseClick(&press);
}

void CVuzerized::OnCatChange()
{
    // The card template menu (OnThumbSelSet) fills m_cardActions: "Default"
    // first, then one entry per card template.
    const int checked = checkedIndex(m_cardActions);
    if (checked >= 0) {
        // The stored value is one less than the menu position: "Default" at 0 gives "-1", and the
        // entry at 3 gives "2".
        const QString value = checked == 0 ? QStringLiteral("-1") : QString::number(checked - 1);
        QStringList &state = m_doc->cardSettings;
        // Another card template is a change the collection keeps.
        if (state.value(0) != value)
            m_localRes->modified = true;
        // Only the first element belongs to the template choice; the others must keep their
        // places.
        if (state.isEmpty())
            state.append(value);
        else
            state[0] = value;
    }
    OnThumb();
}
