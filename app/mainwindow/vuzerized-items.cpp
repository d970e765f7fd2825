// Item commands: adding, editing one or several items, previous and next in
// the entry form, quick edit in the item pane, deleting and copying.

#include "mainwindow/vuzerized.h"

#include <QAction>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <cmath>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "pictures/camwidget.h"
#include "browse/itemtable.h"
#include "browse/itemtablemodel.h"
#include "entryform/entrydlg.h"
#include "entryform/entrydlgwin.h"
#include "dialogs/infodlgwin.h"
#include "itempane/itempreview.h"
#include "browse/listview.h"
#include "browse/listwidget.h"
#include "itempane/previewview.h"
#include "widgets/progressdialog.h"
#include "mainwindow/statuswidget.h"
#include "collection/storage.h"
#include "platform/systemsources.h"
#include "settings/translate.h"
#include "seams/uiseam.h"

namespace {
// Reads the literal as UTF-8 before the lookup, so callers can pass plain char strings.
QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

// Decides in OnCopyItem whether the first field can carry the copy mark; both category types count
// as text here.
bool isTextField(int type)
{
    return type == CDataFile::DT_STRING || type == CDataFile::DT_TEXT
           || type == CDataFile::DT_CATEGORY || type == CDataFile::DT_FIXEDCATEGORY;
}
} // namespace

// ---- Helpers ----

bool CVuzerized::hasItem(const CDataFile::slinedata *item) const
{
    // Compares pointers only and never looks inside the item, so it can be asked about an item
    // that may already be freed. The const_cast is there just to match the element type of the
    // list.
    return item && m_doc->items.contains(const_cast<CDataFile::slinedata *>(item));
}

// Table rows and places in m_doc->items are two different numberings, so a row must pass through
// here before it is used as an index. The result is -1 without a table, and callers take any
// negative value as "no item".
int CVuzerized::rowItemPosition(int row) const
{
    const CItemTable *table = m_listWidget ? m_listWidget->m_table : nullptr;
    if (!table)
        return -1;
    return table->m_model->itemPosition(row);
}

// Positions come in table row order, not in collection order. Rows without an item are left out,
// so the result can be shorter than the selection.
QList<int> CVuzerized::chosenItemPositions(bool allRows) const
{
    QList<int> positions;
    const CItemTable *table = m_listWidget ? m_listWidget->m_table : nullptr;
    if (!table)
        return positions;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (!allRows && !table->isRowSelected(row))
            continue;
        const int position = rowItemPosition(row);
        if (position >= 0)
            positions.append(position);
    }
    return positions;
}

// Releases what the line holds before the line itself. The item must no longer be in m_doc->items,
// since the pointer is dead afterwards. Null is accepted, which lets OnAddItem pass on whatever a
// failed online add left behind.
void CVuzerized::discardItem(CDataFile::slinedata *item)
{
    if (!item)
        return;
    m_dataFile->freeDataLine(item);
    delete item;
}

// Works only in collections that have both an icon field and a picture list field; with either one
// missing, or a position out of range, it does nothing.
void CVuzerized::reloadItemThumbs(int position, bool dropDecoded)
{
    if (position < 0 || position >= m_doc->items.size())
        return;
    const int iconField = m_dataFile->indexByFieldType(CDataFile::DT_ICON);
    const int picturesField = m_dataFile->indexByFieldType(CDataFile::DT_IMAGELIST);
    if (iconField < 0 || picturesField < 0)
        return;
    const CDataFile::slinedata *item = m_doc->items.at(position);
    // An item can hold fewer values than the collection has fields, so both indexes are checked
    // against this very item before at() is used.
    if (!item || iconField >= item->values.size() || picturesField >= item->values.size())
        return;
    const SDTIcon *icon = item->values.at(iconField).icon();
    const SDTImageList *pictures = item->values.at(picturesField).imageList();
    const QList<idNameImg> list = pictures ? pictures->images : QList<idNameImg>();
    // An item without icon or pictures still makes the call, with empty lists and key 0.
    m_storage->loadThumbIcon(position, icon ? icon->thumbnails : QList<QImage>(),
                             icon ? icon->changeKey : 0, list, dropDecoded, false);
}

// Called at the end of commands that borrowed the entry form or changed the list. It goes back
// into quick edit only if the pane is still in that mode and the form's window is closed, because
// window and pane share one form.
void CVuzerized::resumeQuickEdit()
{
    if (m_itemPreview && m_itemPreview->isFastEditActive() && entryForm()
        && !m_entryForm->isVisible())
        OnFastEdit();
}

// ---- Adding ----

void CVuzerized::OnAddItemNoWeb()
{
    OnAddItem(false, nullptr, false);
}

void CVuzerized::OnAddItemWeb()
{
    if (m_entryForm && m_entryForm->m_dlg->m_camWidget)
        m_entryForm->m_dlg->m_camWidget->OnStopCam();
    OnAddItem(false, nullptr, true);
}

// Serves three commands: a blank new item, an item from the online add, and a mass edit, where the
// item is only a carrier for values that applyMassEdit writes to the listed positions. The item
// belongs to this method until it is appended to the collection; on every other way out it is
// discarded.
void CVuzerized::OnAddItem(bool isMassEdit, QList<int> *listId, bool isWeb)
{
    m_altDown = false;
    m_aDown = false;
    // Without a collection there is no form to fill.
    if (m_dataFile->isDocEmpty() || !entryForm())
        return;
    // The form is about to be filled anew: a quick edit's changes go first.
    flushQuickEdit();

    // Each way out from here on has to start the timer again, including the early returns.
    stopTmr();

    CDataFile::slinedata *item = nullptr;
    if (isWeb) {
        const int added = seamRunOnlineAdd(&item);
        // A negative result may still come with an item, so the item is discarded in both cases.
        if (added < 0 || !item) {
            discardItem(item);
            startTmr();
            resumeQuickEdit();
            return;
        }
    } else {
        item = new CDataFile::slinedata;
        m_dataFile->construcDataLine(item);
        if (isMassEdit && listId)
            massEditCommonValues(m_dataFile, item, *listId);
    }

    CEntryDlg *form = m_entryForm->m_dlg;
    // The index the item would get when appended: with 10 items in the collection the form works
    // with position 10.
    const int position = m_doc->items.size();
    form->updateLayout(m_dataFile, item, !isWeb && !isMassEdit, position, isMassEdit, true);
    pkExecDialog(m_entryForm);
    const int result = form->m_result;
    // The window is closed: no later save of the form reaches this item.
    form->m_item = nullptr;

    if (result == CEntryDlg::ResultEditTemplate) {
        // The item was built for the present fields, so it goes before the template can be
        // changed. What was typed into the form is dropped with it.
        discardItem(item);
        OnEditTemplate(false);
        startTmr();
        return;
    }

    // Stays -1 after a mass edit, because no item was added that could be selected.
    int selected = -1;
    if (result == CEntryDlg::ResultSaved && isMassEdit) {
        if (listId)
            applyMassEdit(m_dataFile, item, *listId);
        discardItem(item);
        m_localRes->modified = true;
    } else if (result == CEntryDlg::ResultSaved) {
        item->staticId = 0;
        // From here on the collection owns the item, and it must not be discarded any more.
        m_doc->items.append(item);
        selected = m_doc->items.size() - 1;
        m_localRes->modified = true;
        m_statusWidget->addStatus(tr_("New item added"));
        reloadItemThumbs(selected, false);
        OnChectDBToUStaticID();
    } else {
        discardItem(item);
    }
    seamStatsReload();

    if (result == CEntryDlg::ResultSaved) {
        UpdateList(true);
        seamCategoryUpdateMenu();
        if (cardsShown())
            OnThumb();
        updateControlStatus(false);
        startTmr();
        onSelectItem(selected);
    } else {
        startTmr();
    }
    resumeQuickEdit();
    update();
}

// ---- Editing ----

void CVuzerized::OnEditItem()
{
    CItemTable *table = m_listWidget ? m_listWidget->m_table : nullptr;
    if (table && table->currentIndex().isValid())
        OnGridItemDoubleClicked(table->currentIndex());
}

void CVuzerized::OnThumbItemDoubleClicked()
{
    // A double click on a card brings no table index along, so the table's current row tells which
    // item is meant.
    CItemTable *table = m_listWidget ? m_listWidget->m_table : nullptr;
    if (table && table->currentRow() >= 0)
        OnGridItemDoubleClicked(table->model()->index(table->currentRow(), 0));
}

void CVuzerized::OnEditItems()
{
    CItemTable *table = m_listWidget ? m_listWidget->m_table : nullptr;
    if (!table || !entryForm() || m_dataFile->isDocEmpty())
        return;
    QList<int> positions = chosenItemPositions(false);
    // One selected item opens in the ordinary edit form. With three selected, a single form is
    // shown and its values go to all three positions through applyMassEdit.
    if (positions.size() == 1)
        OnGridItemDoubleClicked(table->model()->index(table->currentRow(), 0));
    else
        OnAddItem(true, &positions, false);
    if (m_entryForm)
        m_entryForm->m_dlg->m_item = nullptr;
}

void CVuzerized::OnGridItemDoubleClicked(const QModelIndex &cell)
{
    CItemTable *table = m_listWidget ? m_listWidget->m_table : nullptr;
    // The index must come from the table's own model, because its row is read as a table row
    // below.
    if (!cell.isValid() || !table || !entryForm() || cell.model() != table->model())
        return;
    const int position = rowItemPosition(cell.row());
    if (position < 0)
        return;
    CDataFile::slinedata *item = m_doc->items.at(position);

    stopTmr();
    CEntryDlg *form = m_entryForm->m_dlg;
    // In quick edit the form already holds this item with its pending
    // changes; any other item is filled afresh.
    const bool quickEdit = m_itemPreview && m_itemPreview->isFastEditActive();
    // Refilling would overwrite the pending quick edit changes of another item, so they are
    // flushed first. If the form already holds this item, it is left as it is and the window opens
    // with the unsaved changes in it.
    if (!quickEdit || form->m_item != item) {
        flushQuickEdit();
        form->updateLayout(m_dataFile, item, false, position, false, true);
    }
    // Set even when the form was not refilled, as the item may have moved since the form got it.
    form->m_itemIndex = position;

    // Clears leftovers first: a second connection would make one click move two rows.
    disconnect(form, &CEntryDlg::moveLeft, this, nullptr);
    disconnect(form, &CEntryDlg::moveRight, this, nullptr);
    connect(form, &CEntryDlg::moveLeft, this, [this]() { OnMoveLeft(false); });
    connect(form, &CEntryDlg::moveRight, this, &CVuzerized::OnMoveRight);
    pkExecDialog(m_entryForm);
    // OnAddItem opens the same form for an item that has no table row, so the previous and next
    // buttons must not stay connected.
    disconnect(form, &CEntryDlg::moveLeft, this, nullptr);
    disconnect(form, &CEntryDlg::moveRight, this, nullptr);
    const int result = form->m_result;

    // The item may have been removed while the window was open, so the old pointer is checked
    // before it is used again.
    CDataFile::slinedata *shown = hasItem(item) ? item : nullptr;
    if (result == CEntryDlg::ResultSaved) {
        if (shown && checkItemFilter(shown))
            m_doc->refreshAll = true;
        // Both scroll positions are read before the list is rebuilt and put back afterwards, so
        // that the user stays at the same place.
        const int tableScroll = table->verticalScrollBar()->value();
        QScrollBar *cardsBar = m_listWidget->m_cardsView
                                   ? m_listWidget->m_cardsView->verticalScrollBar()
                                   : nullptr;
        const int cardsScroll = cardsBar ? cardsBar->value() : 0;
        // The flag is set either by the filter check above or by OnMoveLeft while the window was
        // open. Without it, updating the cells of the one item is enough.
        if (m_doc->refreshAll) {
            UpdateList(true);
            seamCategoryUpdateMenu();
            if (cardsShown())
                OnThumb();
            updateControlStatus(false);
            seamItemPaneStatsRefresh();
            m_doc->refreshAll = false;
            table->verticalScrollBar()->setValue(tableScroll);
            if (cardsBar)
                cardsBar->setValue(cardsScroll);
        } else {
            if (shown)
                OnUpdateCellData(shown);
            seamCategoryUpdateMenu();
            if (cardsShown())
                OnThumb();
        }
        // After previous and next the form ended on another item.
        const int current = rowItemPosition(table->currentRow());
        if (current >= 0)
            shown = m_doc->items.at(current);
        seamStatsReload();
        if (m_itemPreview)
            m_itemPreview->setCurrentItem(m_dataFile, shown);
        m_localRes->modified = true;
    }
    // Runs after any result, not only after saving. It is the one call here that passes true for
    // dropDecoded, since this item had thumbnails before the edit.
    if (shown)
        reloadItemThumbs(m_doc->items.indexOf(shown), true);

    if (result == CEntryDlg::ResultEditTemplate)
        OnEditTemplate(false);

    updateControlStatus(false);
    startTmr();
    resumeQuickEdit();
    update();
}

void CVuzerized::OnMoveRight()
{
    OnMoveLeft(true);
}

// Steps to the previous row, or to the next one if isReverse is true. It runs while the entry
// window is open: the row being left is brought up to date, the target is selected, and the same
// form is refilled.
void CVuzerized::OnMoveLeft(bool isReverse)
{
    CItemTable *table = m_listWidget ? m_listWidget->m_table : nullptr;
    if (!table)
        return;
    const int row = table->currentRow();
    const int current = rowItemPosition(row);
    if (current >= 0)
        OnUpdateCellData(m_doc->items.at(current));
    // Several items may be changed in one session, so OnGridItemDoubleClicked is told to rebuild
    // the whole list after saving instead of one row.
    m_doc->refreshAll = true;

    // In a table of 5 rows, next on row 4 gives 5 and previous on row 0 gives -1; both stop at the
    // check below.
    const int target = isReverse ? row + 1 : row - 1;
    if (row < 0 || target < 0 || target >= table->rowCount())
        return;
    const int position = rowItemPosition(target);
    if (position < 0)
        return;
    onSelectItem(position);
    m_localRes->modified = true;

    // The current row is read again, so the form shows the item the table really ended on.
    const int now = rowItemPosition(table->currentRow());
    if (now < 0 || !entryForm())
        return;
    CEntryDlg *form = m_entryForm->m_dlg;
    form->m_itemIndex = now;
    form->updateLayout(m_dataFile, m_doc->items.at(now), false, now, false, false);
}

// ---- Quick edit ----

void CVuzerized::flushQuickEdit()
{
    // While its window is open the form belongs to the window's command.
    if (!m_itemPreview || !m_entryForm || !m_itemPreview->isFastEditActive()
        || m_entryForm->isVisible())
        return;
    CEntryDlg *form = m_entryForm->m_dlg;
    if (!form->m_item)
        return;
    if (!hasItem(form->m_item)) {
        // Its item went away behind the form: nothing to write it into.
        form->m_item = nullptr;
        return;
    }
    // Leaving an unchanged form alone keeps the collection from being marked as modified.
    if (!form->isChanged())
        return;
    // Formulas see the item's place now (rows before it may have gone).
    const int position = m_doc->items.indexOf(form->m_item);
    form->m_itemIndex = position;
    form->OnOk(true);
    m_localRes->modified = true;
    CItemTable *table = m_listWidget ? m_listWidget->m_table : nullptr;
    if (!table)
        return;
    // A filtered list may not show the item. Then no row matches, and just the collection has the
    // new values.
    for (int row = 0; row < table->rowCount(); ++row) {
        if (rowItemPosition(row) == position) {
            // The row keeps its place until the list is sorted again.
            const bool sorting = table->isSortingEnabled();
            table->setSortingEnabled(false);
            UpdateListRow(row, position);
            table->setSortingEnabled(sorting);
            break;
        }
    }
}

void CVuzerized::OnFastEdit()
{
    // The three buttons act as one choice. They are set by hand because resumeQuickEdit also calls
    // this method without a click.
    m_btnFastEdit->setChecked(true);
    m_btnDetails->setChecked(false);
    m_btnStatistic->setChecked(false);
    if (!m_itemPreview)
        return;
    // The state of the delete button serves as the sign that there is an item to work on; without
    // one the pane gets no form.
    if (!m_btnDelete->isEnabled()) {
        m_itemPreview->OnFastEdit(nullptr);
        return;
    }
    CItemTable *table = m_listWidget ? m_listWidget->m_table : nullptr;
    // An open entry window keeps its form.
    if (!table || table->currentRow() < 0 || !entryForm() || m_entryForm->isVisible())
        return;

    CEntryDlg *form = m_entryForm->m_dlg;
    // The form may still hold the item edited before. Its changes must be written now, because
    // updateLayout below fills the form with the current row's item.
    if (form->m_item) {
        if (!hasItem(form->m_item)) {
            // Deleted behind the form: its changes have no item to go to.
            form->m_item = nullptr;
        } else {
            const int position = m_doc->items.indexOf(form->m_item);
            form->m_itemIndex = position;
            // Only edits written from the form change the collection.
            if (form->isChanged()) {
                form->OnOk(true);
                m_localRes->modified = true;
            }
            // The table row is looked up by line number, since it need not equal the position in
            // the collection. Sorting is off meanwhile, so the row found stays the right one
            // during the update.
            const int line = form->m_item->lineNo;
            const bool sorting = table->isSortingEnabled();
            table->setSortingEnabled(false);
            const int row = table->m_model->rowOfLine(line);
            if (row >= 0) {
                UpdateListRow(row, position);
                seamCategoryUpdateMenu();
                if (cardsShown())
                    OnThumb();
                seamStatsReload();
            }
            // The table sorts again; the current row follows its item.
            table->setSortingEnabled(sorting);
        }
    }

    // Looked up only after sorting is back on, as that can move the current row.
    const int position = rowItemPosition(table->currentRow());
    if (position < 0)
        return;
    CDataFile::slinedata *item = m_doc->items.at(position);

    stopTmr();
    form->m_itemIndex = position;
    form->updateLayout(m_dataFile, item, false, position, false, false);
    // Takes the form out of its window. In Qt, setParent also hides the widget, so it has to be
    // shown again in its new place.
    form->setParent(this);
    // These buttons belong to the window. In the pane, changes are written by flushQuickEdit or by
    // the next call of this method.
    for (QPushButton *button : {form->m_okButton, form->m_cancelButton, form->m_applyButton,
                                form->m_prevButton, form->m_nextButton, form->m_editTemplateButton})
        button->hide();
    reloadItemThumbs(position, false);
    m_itemPreview->OnFastEdit(form);
    update();
}

// ---- Deleting ----

void CVuzerized::OnDelItem()
{
    CItemTable *table = m_listWidget ? m_listWidget->m_table : nullptr;
    if (!table || !table->selectionModel()->hasSelection())
        return;
    // The form's item pointer is cleared further down, which would lose changes still pending for
    // an item that is kept.
    flushQuickEdit();

    const QString ask = m_doc->properties[QStringLiteral("askDeleteItemDB")];
    if (ask != QLatin1String("skip_ask")) {
        bool doNotAsk = false;
        const int answer = CInfoDlgWin::showAskMessageBox(
            tr_("Question"),
            tr_("Are You sure?") + QStringLiteral("\r\n") + tr_("Do You want to delete selected item?"),
            m_settings, this, &doNotAsk);
        if (answer != 0) {
            if (m_itemPreview)
                m_itemPreview->m_item = nullptr;
            return;
        }
        // Stored only after a yes: ticking the box and then answering no leaves the question in
        // place. The choice lives in the collection's properties, not in the program settings.
        m_doc->properties[QStringLiteral("askDeleteItemDB")] =
            doNotAsk ? QStringLiteral("skip_ask") : QString("");
    }

    int lastRow = -1;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (!table->isRowSelected(row))
            continue;
        lastRow = row;
        const int position = rowItemPosition(row);
        if (position < 0)
            continue;
        CDataFile::slinedata *item = m_doc->items.at(position);
        // The images are addressed by position, so they go first, while the position still belongs
        // to this item.
        m_storage->delImageId(position);
        m_doc->items.remove(position);
        // Nothing may point at the item once it is freed.
        if (m_entryForm && m_entryForm->m_dlg->m_item == item)
            m_entryForm->m_dlg->m_item = nullptr;
        if (m_itemPreview && m_itemPreview->m_item == item)
            m_itemPreview->m_item = nullptr;
        discardItem(item);
    }
    if (m_entryForm)
        m_entryForm->m_dlg->m_item = nullptr;
    // The remembered index could now name a different item.
    m_localRes->currentItem = -1;

    // Formulas are given the item's position, and removal shifts all later items: after deleting
    // position 2, the item from position 4 sits at 3.
    for (int i = 0; i < m_doc->items.size(); ++i)
        m_dataFile->calcFormula(m_doc->items.at(i), i);

    UpdateList(true);
    // Must follow UpdateList, because OnFastEdit picks its item from the table's current row.
    resumeQuickEdit();
    seamCategoryUpdateMenu();
    m_listWidget->updateThumbs(m_dataFile);
    m_statusWidget->addStatus(tr_("Item deleted"));
    m_localRes->modified = true;

    if (m_itemPreview) {
        if (m_doc->items.isEmpty())
            m_itemPreview->setDefaulText();
        else
            m_itemPreview->m_webView->clearPage();
    }
    seamStatsReload();
    updateControlStatus(false);

    if (table->rowCount() > 0 && lastRow >= 0) {
        // Selects the row that moved into the gap, or the last one. If rows 6 and 7 of 8 were
        // deleted, 6 rows remain and qMin(7, 5) gives row 5.
        const int row = qMin(lastRow, table->rowCount() - 1);
        const int position = rowItemPosition(row);
        if (position >= 0)
            onSelectItem(position);
    }
    if (m_itemPreview)
        m_itemPreview->m_item = nullptr;
    update();
}

// ---- Copying ----

void CVuzerized::OnCopyItem()
{
    CItemTable *table = m_listWidget ? m_listWidget->m_table : nullptr;
    if (!table || m_dataFile->isDocEmpty())
        return;
    // A copy carries what the quick-edit form shows.
    flushQuickEdit();

    CProgressDialog progress(tr_("Copy Item"), tr_("Cancel"), 0, 100, this,
                             Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                 | Qt::CustomizeWindowHint);
    progress.setStyleSheet(m_settings->style->progressBarSheet);
    // The copy loop does not look for a cancel, so the button is not offered.
    progress.hideCancelButton();
    progress.setWindowModality(Qt::WindowModal);
    progress.setFixedSize(250, 110);
    progress.show();
    progress.setValue(25);

    // Copies are appended at the end, so this count is also the index of the first one.
    const int before = m_doc->items.size();
    const bool firstIsText = !m_doc->fields.isEmpty() && isTextField(m_doc->fields.at(0).type);
    const QString mark = QLatin1Char(' ') + tr_("(Copy)");
    for (int row = 0; row < table->rowCount(); ++row) {
        if (!table->isRowSelected(row))
            continue;
        const int position = rowItemPosition(row);
        if (position < 0)
            continue;
        CDataFile::slinedata *copy = new CDataFile::slinedata;
        m_dataFile->construcDataLine(copy);
        m_dataFile->copyDataLine(m_doc->items.at(position), copy);
        // Only a text field can take the mark, and text() may still return null. In an
        // untranslated interface "Vase" becomes "Vase (Copy)".
        if (firstIsText && !copy->values.isEmpty()) {
            if (QString *title = copy->values[0].text())
                *title += mark;
        }
        copy->stamp = CSystemSources::currentDateTimeUtc();
        // The copy must not go on under the id of its source.
        copy->staticId = 0;
        m_doc->items.append(copy);
        m_localRes->modified = true;
        reloadItemThumbs(m_doc->items.size() - 1, false);
    }

    OnChectDBToUStaticID();
    UpdateList(true);
    seamCategoryUpdateMenu();
    m_listWidget->updateThumbs(m_dataFile);
    updateControlStatus(false);
    m_statusWidget->addStatus(tr_("Item copied"));
    // With 10 items before, the first copy sits at index 10 and gets selected. If nothing was
    // copied, the selection is left alone.
    if (m_doc->items.size() > before)
        onSelectItem(before);
    seamItemPaneStatsRefresh();
    progress.setValue(100);
    progress.close();
    update();
}
