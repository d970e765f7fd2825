// The designer's page and field commands: they change the working copies of
// the pages and field definitions and rebuild the canvas and the lists.
#include "designer/tmpleditor.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include "collection/gridcells.h"
#include "designer/tefielddlg.h"
#include "designer/tefielddlgwin.h"
#include "designer/tepagedlg.h"
#include "designer/tepagedlgwin.h"
#include "designer/tepageitem.h"
#include "dialogs/infodlgwin.h"
#include "seams/uiseam.h"
#include "settings/translate.h"

namespace {
const int kMaxPageTitle = 32;
// The canvas grid the free-spot search walks, and a new field's block:
// a title of 16 x 2 cells above an editor of 16 x 3.
const int kGridColumns = 65;
const int kGridRows = 62;
const int kBlockWidth = 16;
const int kBlockHeight = 5;

// Sets positions only, leaving the sizes as they are. The editor starts two rows below the title,
// the height of a new title: cell (10, 4) puts the title at (10, 4) and the editor at (10, 6).
void placeAt(CDataFile::sdtype &field, const QPoint &cell)
{
    field.cellPos[0] = CGridCells::packCells(cell.x(), cell.y());
    field.cellPos[1] = CGridCells::packCells(cell.x(), cell.y() + 2);
}

// Fields that stay on their page whatever is moved.
bool staysOnItsPage(const QString &fieldId)
{
    return fieldId == QLatin1String("images") || fieldId == QLatin1String("title")
           || fieldId == QLatin1String("authors");
}
} // namespace

// Needs the buttons and actions to exist, and must run once: a second call would connect them
// again and run each command twice per click.
void CTmplEditor::connectCommands()
{
    connect(m_addPageButton, &QPushButton::clicked, this, &CTmplEditor::OnAddPage);
    connect(m_editPageButton, &QPushButton::clicked, this, &CTmplEditor::OnEditPage);
    connect(m_delPageButton, &QPushButton::clicked, this, &CTmplEditor::OnDelPage);
    connect(m_addFieldButton, &QPushButton::clicked, this, &CTmplEditor::OnAddField);
    connect(m_editFieldButton, &QPushButton::clicked, this, &CTmplEditor::OnEditField);
    connect(m_delFieldButton, &QPushButton::clicked, this, &CTmplEditor::OnDelField);
    connect(m_deleteAction, &QAction::triggered, this, &CTmplEditor::OnDelField);
    connect(m_editAction, &QAction::triggered, this, &CTmplEditor::OnEditField);
    connect(m_copyAction, &QAction::triggered, this, &CTmplEditor::OnCopyField);
}

// Edges that merely touch do not count as overlap: a block at column 0 of width 16 and one
// starting at column 16 are apart, since 16 < 16 is false. An empty rectangle meets nothing.
bool CTmplEditor::rectIntersects(int x1, int y1, int w1, int h1, int x2, int y2, int w2, int h2)
{
    if (w1 <= 0 || h1 <= 0 || w2 <= 0 || h2 <= 0)
        return false;
    return x1 < x2 + w2 && x2 < x1 + w1 && y1 < y2 + h2 && y2 < y1 + h1;
}

namespace {
// Whether a new field's block at cell (c, r) overlaps one of cells.
bool blockHits(const QVector<QRect> &cells, int c, int r)
{
    for (const QRect &cell : cells) {
        if (CTmplEditor::rectIntersects(c, r, kBlockWidth, kBlockHeight, cell.x(), cell.y(), cell.width(),
                                        cell.height()))
            return true;
    }
    return false;
}
} // namespace

// Tries rows from the top and, in each row, columns from the left, so the first hit is the topmost
// spot. Pass a null cell to ask only whether there is room; on failure cell is left untouched.
bool CTmplEditor::findFreeCell(const QVector<QRect> &taken, QPoint *cell)
{
    for (int r = 0; r < kGridRows; ++r) {
        for (int c = 0; c < kGridColumns; ++c) {
            if (!blockHits(taken, c, r)) {
                if (cell)
                    *cell = QPoint(c, r);
                return true;
            }
        }
    }
    return false;
}

QPoint CTmplEditor::freeCell(const QVector<QRect> &taken, const QVector<QRect> &keepClear)
{
    QPoint free;
    if (findFreeCell(taken, &free))
        return free;
    // A full page: the spot that covers the least of the other fields and
    // none of the fields to keep clear, so that the new field stays visible
    // and never lands on the collection's title.
    QPoint best(0, 0);
    // -1 means that no candidate has been seen yet. If each spot touches a field to keep clear,
    // the result stays at (0, 0).
    qint64 bestCover = -1;
    for (int r = 0; r < kGridRows; ++r) {
        for (int c = 0; c < kGridColumns; ++c) {
            if (blockHits(keepClear, c, r))
                continue;
            const QRect block(c, r, kBlockWidth, kBlockHeight);
            qint64 cover = 0;
            for (const QRect &cell : taken) {
                const QRect common = block.intersected(cell);
                // Overlap is counted in cells: a block at (0, 0) and a field at (8, 3) of 16 x 2
                // share 8 x 2, which adds 16. Cells lying under two fields count twice.
                if (common.width() > 0 && common.height() > 0)
                    cover += qint64(common.width()) * common.height();
            }
            // The strict comparison keeps the earlier candidate on a tie, so the topmost and then
            // leftmost spot wins.
            if (bestCover < 0 || cover < bestCover) {
                best = QPoint(c, r);
                bestCover = cover;
            }
        }
    }
    return best;
}

// Reads the items as they stand on the screen, including moves not yet stored by applyItems. A
// cell is 8 pixels: an item at x 24 with width 128 gives column 3 and width 16.
QVector<QRect> CTmplEditor::canvasCells(bool protectedOnly) const
{
    QVector<QRect> cells;
    for (const CTEPageItem *item : m_items) {
        if (protectedOnly && !m_protectedIds.contains(item->m_fieldId))
            continue;
        cells.append(QRect(item->x() / 8, item->y() / 8, item->width() / 8, item->height() / 8));
    }
    return cells;
}

// Reads the stored geometry instead, so it works for pages that are not shown; for the shown page
// it is current only after applyItems. The page number counts from 1, and each field adds two
// rectangles, title and editor.
QVector<QRect> CTmplEditor::fieldCells(int pageMember, bool protectedOnly) const
{
    QVector<QRect> cells;
    for (const CDataFile::sdtype &field : m_fields) {
        if (field.page != pageMember || field.type == CDataFile::DT_ICON)
            continue;
        if (protectedOnly && !m_protectedIds.contains(field.fieldId))
            continue;
        cells.append(CGridCells::cells(field.cellPos[0], field.cellSize[0]));
        cells.append(CGridCells::cells(field.cellPos[1], field.cellSize[1]));
    }
    return cells;
}

// Rebuilds the canvas and the field list after the working copies have changed.
void CTmplEditor::refresh()
{
    selItem(-1, true);
    // Without this setPageData would see the page as already shown and return. It still calls
    // applyItems first, so any items left on the canvas write their geometry into fields of the
    // same id.
    m_currentPage = -1;
    const int page = m_pageCombo->currentIndex();
    if (page >= 0 && page < m_pages.size())
        setPageData(page);
    updateStates();
    update();
    updateFields();
    updateFieldsSel();
}

// Fields are placed in the order of m_fields, title before editor, so the last two items are the
// pair of the page's last field. The title is added after selItem, which clears the selection.
void CTmplEditor::selectLastField()
{
    const int count = m_items.size();
    if (count < 2)
        return;
    selItem(count - 1, true);
    m_items.at(count - 2)->setSelected(true);
}

// A field with both title and editor selected is listed once. The ids remain usable after
// clearItems, unlike the item indexes.
QList<QString> CTmplEditor::selectedIds() const
{
    QList<QString> ids;
    for (int index : getSelected()) {
        const QString &id = m_items.at(index)->m_fieldId;
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

// Gives the position in m_fields of the list's current row, or -1 when there is no row or its
// number no longer fits.
int CTmplEditor::fieldListIndex() const
{
    const QListWidgetItem *row = m_fieldList->currentItem();
    const int index = row ? row->data(Qt::UserRole).toInt() : -1;
    return index >= 0 && index < m_fields.size() ? index : -1;
}

bool CTmplEditor::askToDelete(const QString &question)
{
    const QString text = CTranslate::t("Are You sure?") + QStringLiteral("\r\n") + question;
    // An answer of 0 is the yes; any other value counts as a refusal.
    return CInfoDlgWin::showAskMessageBox(CTranslate::t("Question"), text, m_settings, this,
                                          nullptr)
           == 0;
}

// ---- Pages ----

void CTmplEditor::OnLoadPagesMenuList()
{
    // The actions are deleted before the lists are emptied, as the pointers to them would
    // otherwise be lost. The new ones are appended in page order, so an action's place in
    // m_moveToPageActions is its page index.
    qDeleteAll(m_moveToPageActions);
    m_moveToPageActions.clear();
    m_moveToPageMenu->clear();
    for (int i = 0; i < m_pages.size(); ++i) {
        QAction *action = new QAction(m_pages.at(i).title, m_moveToPageGroup);
        action->setData(i);
        // Checkable because OnMoveSelectedTopage finds the chosen page by looking for the checked
        // action.
        action->setCheckable(true);
        m_moveToPageMenu->addAction(action);
        m_moveToPageActions.append(action);
        connect(action, &QAction::triggered, this, &CTmplEditor::OnMoveSelectedTopage);
    }
    m_moveToPageMenu->setEnabled(!m_moveToPageActions.isEmpty());
}

void CTmplEditor::OnMoveSelectedTopage()
{
    int target = -1;
    for (int i = 0; i < m_moveToPageActions.size(); ++i) {
        if (m_moveToPageActions.at(i)->isChecked()) {
            target = i;
            // Unchecked again so that the next run does not find this page before the one then
            // chosen.
            m_moveToPageActions.at(i)->setChecked(false);
            break;
        }
    }
    if (target < 0)
        return;
    // The ids are collected while the items still exist; they are used again below to select the
    // rebuilt items.
    const QList<QString> ids = selectedIds();
    applyItems();
    for (const QString &id : ids) {
        const int index = CDataFile::indexByFieldID(&m_fields, id);
        // Fields tied to their page are skipped, as are ids no longer in m_fields. The others take
        // their cells along to the new page.
        if (index >= 0 && !staysOnItsPage(id))
            m_fields[index].page = target + 1;
    }
    // Forces a rebuild even when the target is the page on show, and leaves no old items to write
    // anything back.
    m_currentPage = -1;
    clearItems();
    // The combo box reports only a change of index, so when it already stands on the target the
    // handler has to be called directly.
    if (m_pageCombo->currentIndex() == target)
        OnPageChanged(target);
    else
        m_pageCombo->setCurrentIndex(target);
    for (CTEPageItem *item : qAsConst(m_items)) {
        if (ids.contains(item->m_fieldId))
            item->setSelected(true);
    }
    updateFieldsSel();
}

void CTmplEditor::OnAddPage()
{
    // Stops once the number of pages has reached kMaxPages.
    if (m_pageCombo->count() > kMaxPages - 1)
        return;
    CTEPageDlgWin *window = new CTEPageDlgWin(m_dataFile, m_settings, this);
    CTEPageDlg *dialog = window->m_content;
    dialog->m_titleEdit->setText(CTranslate::t("Add On"));
    for (int i = 0; i < m_pageIcons.size(); ++i)
        dialog->m_iconList->addItem(new QListWidgetItem(
            m_pageIcons.at(i).icon, CTranslate::t("Icon") + QStringLiteral(" ") + QString::number(i + 1)));
    dialog->m_iconList->setCurrentRow(dialog->m_iconList->count() - 1);
    pkExecDialog(window);
    if (dialog->m_result != 0) {
        delete window;
        return;
    }
    CDataFile::sentryform page;
    // Runs of white space shrink to single spaces and the ends are trimmed before the title is cut
    // to 32 characters, so the limit is not spent on blanks.
    page.title = dialog->m_titleEdit->text().simplified().left(kMaxPageTitle);
    const QListWidgetItem *row = dialog->m_iconList->currentItem();
    // Nothing chosen falls back to the first icon; with an empty list the page gets an empty icon.
    if (!row)
        row = dialog->m_iconList->item(0);
    page.icon = row ? row->icon() : QIcon();
    m_pages.append(page);
    // Only now may the window go: the title and icon above were read from its dialog.
    delete window;
    applyItems();
    updatePagesList();
    m_pageCombo->setCurrentIndex(m_pageCombo->count() - 1);
    refresh();
}

void CTmplEditor::OnEditPage()
{
    const int i = m_pageCombo->currentIndex();
    if (i < 0 || i >= m_pages.size())
        return;
    CTEPageDlgWin *window = new CTEPageDlgWin(m_dataFile, m_settings, this);
    CTEPageDlg *dialog = window->m_content;
    dialog->m_titleEdit->setText(m_pages.at(i).title);
    // The page's own icon goes in as row 0 and is preselected, so accepting the dialog without
    // choosing another keeps it.
    dialog->m_iconList->addItem(new QListWidgetItem(m_pages.at(i).icon, CTranslate::t("Current")));
    for (int n = 0; n < m_pageIcons.size(); ++n)
        dialog->m_iconList->addItem(new QListWidgetItem(
            m_pageIcons.at(n).icon, CTranslate::t("Icon") + QStringLiteral(" ") + QString::number(n + 1)));
    dialog->m_iconList->setCurrentRow(0);
    pkExecDialog(window);
    if (dialog->m_result != 0) {
        delete window;
        return;
    }
    m_pages[i].title = dialog->m_titleEdit->text().simplified().left(kMaxPageTitle);
    if (const QListWidgetItem *row = dialog->m_iconList->currentItem())
        m_pages[i].icon = row->icon();
    delete window;
    applyItems();
    updatePagesList();
    m_pageCombo->setCurrentIndex(i);
    // The index may not have changed, in which case the combo box stays silent; resetting
    // m_currentPage and calling the handler makes sure the canvas is rebuilt.
    m_currentPage = -1;
    OnPageChanged(i);
    updateFields();
    updateFieldsSel();
}

void CTmplEditor::OnDelPage()
{
    const int i = m_pageCombo->currentIndex();
    // The first page cannot be deleted, because it takes in the protected fields of the pages that
    // go.
    if (i <= 0 || i >= m_pages.size())
        return;
    if (!askToDelete(CTranslate::t("Do You want to delete selected item?") + QStringLiteral("\r\n")
                     + m_pageCombo->currentText()))
        return;
    // The canvas shows the page that goes: its geometry is stored first, and
    // its items must not write old positions back once fields have moved.
    applyItems();
    clearItems();
    m_currentPage = -1;
    // Fields count pages from 1, so this is at least 2 and cannot be the first page.
    const int gone = i + 1;
    // Fields the user may not delete leave with the page to the first page,
    // each at the first free spot there.
    QVector<QRect> taken = fieldCells(1);
    // Fields to keep clear are the protected ones already on the first page; freeCell avoids them
    // even when that page is full.
    QVector<QRect> keepClear = fieldCells(1, true);
    for (CDataFile::sdtype &field : m_fields) {
        if (field.page != gone || !m_protectedIds.contains(field.fieldId))
            continue;
        field.page = 1;
        placeAt(field, freeCell(taken, keepClear));
        // Each field just placed joins both lists, title and editor, so that the next one is not
        // put on top of it.
        for (int k = 0; k < 2; ++k) {
            taken.append(CGridCells::cells(field.cellPos[k], field.cellSize[k]));
            keepClear.append(CGridCells::cells(field.cellPos[k], field.cellSize[k]));
        }
    }
    QVector<CDataFile::sdtype> kept;
    for (CDataFile::sdtype &field : m_fields) {
        // Protected fields already carry page 1 and pass through untouched. What is still on the
        // deleted page is dropped, and later pages move up: with page 3 gone, a field on page 4
        // goes to 3.
        if (field.page == gone)
            continue;
        if (field.page > gone)
            --field.page;
        kept.append(field);
    }
    m_fields = kept;
    m_pages.remove(i);
    updatePagesList();
    refresh();
}

// ---- Fields ----

bool CTmplEditor::runFieldDialog(CDataFile::sdtype &field, bool newField)
{
    // The dialog edits its own copy of the field. The caller's field changes only on acceptance,
    // so after a cancel it is just as it was passed in.
    CTEFieldDlgWin *window = new CTEFieldDlgWin(m_dataFile, m_settings, this);
    CTEFieldDlg *dialog = window->m_content;
    dialog->m_typeCodes = m_fieldTypes;
    // The authors type is not in the general choice: it is added for a field that already has it
    // and for a new field that starts as an image list.
    if (field.type == CDataFile::DT_AUTHORS || (newField && field.type == CDataFile::DT_IMAGELIST))
        dialog->m_typeCodes.append(CDataFile::DT_AUTHORS);
    dialog->m_field = field;
    dialog->m_designFields = &m_fields;
    if (newField) {
        // Ids in use matter only for a new field; an existing one would find its own id among
        // them.
        for (const CDataFile::sdtype &other : qAsConst(m_fields))
            dialog->m_usedIds.append(other.fieldId);
    }
    dialog->init();
    if (newField) {
        dialog->m_idEdit->setEnabled(true);
        dialog->setFieldsData();
    }
    pkExecDialog(window);
    // Result and field are taken out before the window is deleted.
    const bool accepted = dialog->m_result == 0;
    if (accepted)
        field = dialog->m_field;
    delete window;
    return accepted;
}

// Expects field.page to be set by the caller and changes it only when the field has to go to
// another page.
void CTmplEditor::placeNewField(CDataFile::sdtype &field)
{
    QPoint cell;
    if (findFreeCell(canvasCells(), &cell)) {
        placeAt(field, cell);
        return;
    }
    // A field dropped over another hides it: a full page sends the new
    // field to the next page with room, or to a new page.
    applyItems();
    // applyItems has just stored the canvas, so the stored cells read by fieldCells match what is
    // on the screen.
    const int shown = m_pageCombo->currentIndex();
    const int pages = m_pages.size();
    // Starts with the page after the shown one and wraps round, leaving out the shown page itself:
    // with 4 pages and index 2 shown it tries 3, 0 and 1.
    for (int k = 1; shown >= 0 && k < pages; ++k) {
        const int page = (shown + k) % pages;
        if (findFreeCell(fieldCells(page + 1), &cell)) {
            field.page = page + 1;
            placeAt(field, cell);
            return;
        }
    }
    // Every page full: a new page takes it, while pages may be added.
    if (shown >= 0 && pages < kMaxPages) {
        // This number is one past the last page, which does not exist yet; addFromDialog creates
        // it if the user accepts. Being empty, it can take the field at its first cell.
        field.page = pages + 1;
        placeAt(field, QPoint(0, 0));
        return;
    }
    // With no page left to add, or none shown, the field goes where it covers the least on the
    // canvas.
    placeAt(field, freeCell(canvasCells(), canvasCells(true)));
}

// Shared end of adding and copying. The field comes by value and is placed before the dialog
// opens, so a cancel leaves m_fields and m_pages as they were.
void CTmplEditor::addFromDialog(CDataFile::sdtype field)
{
    placeNewField(field);
    if (runFieldDialog(field, true)) {
        field.longName = QString("");
        m_fields.append(field);
        // The page is made only after acceptance, so that a cancelled dialog leaves no empty page
        // behind.
        if (field.page > m_pages.size()) {
            // Named and marked as "+" under the pages offers a new page.
            CDataFile::sentryform page;
            page.title = CTranslate::t("Add On");
            if (!m_pageIcons.isEmpty())
                page.icon = m_pageIcons.last().icon;
            m_pages.append(page);
            applyItems();
            updatePagesList();
        }
        // The new field is shown where it went.
        if (field.page - 1 != m_pageCombo->currentIndex() && field.page - 1 < m_pageCombo->count())
            m_pageCombo->setCurrentIndex(field.page - 1);
    }
    // Both calls also run after a cancel, when the last field of the shown page ends up selected.
    refresh();
    selectLastField();
}

void CTmplEditor::OnAddField()
{
    const int i = m_pageCombo->currentIndex();
    if (i < 0 || m_fieldList->count() > kMaxFieldRows)
        return;
    CDataFile::sdtype field;
    field.type = CDataFile::DT_STRING;
    field.title = QString("");
    field.longName = QString("");
    field.fieldId = QStringLiteral("custom");
    // The combo box index turned into a field's page number, which counts from 1.
    field.page = i + 1;
    field.listPos = 0;
    field.reservedKind = 1;
    field.listWidth = 80;
    field.listAvailable = 1;
    field.previewOrder = 100;
    field.previewZone = 1000000;
    // These sizes belong together with kBlockWidth, kBlockHeight and the two row offset in
    // placeAt: 2 rows of title and 3 of editor fill the block of 5. Change one and the others must
    // follow, or new fields may overlap.
    field.cellSize[0] = CGridCells::packCells(16, 2);
    field.cellSize[1] = CGridCells::packCells(16, 3);
    addFromDialog(field);
}

void CTmplEditor::OnEditField()
{
    const int i = fieldListIndex();
    if (i < 0)
        return;
    CDataFile::sdtype field = m_fields.at(i);
    // Written back by index only on acceptance. refresh then stores the items' places by field id
    // before rebuilding, so a field that keeps its id also keeps its place on the canvas.
    if (runFieldDialog(field, false))
        m_fields[i] = field;
    refresh();
}

void CTmplEditor::OnCopyField()
{
    const int i = fieldListIndex();
    if (i < 0 || m_pageCombo->currentIndex() < 0 || m_fieldList->count() > kMaxFieldRows)
        return;
    // The copy takes everything over, sizes and id included; since it goes through the dialog as a
    // new field, the id can be edited there.
    CDataFile::sdtype field = m_fields.at(i);
    addFromDialog(field);
}

void CTmplEditor::OnDelField()
{
    // Deletes what is selected on the canvas, whereas editing and copying act on the current row
    // of the field list. A field counts as selected by its title or its editor alone.
    const QList<QString> ids = selectedIds();
    if (!askToDelete(CTranslate::t("Do You want to delete selected items?")))
        return;
    // Stores the geometry of the fields that stay before the list changes.
    applyItems();
    for (const QString &id : ids) {
        // Looked up afresh for each id, as every removal shifts the fields behind it. Protected
        // fields are passed over and stay.
        const int index = CDataFile::indexByFieldID(&m_fields, id);
        if (index >= 0 && !m_protectedIds.contains(id))
            m_fields.remove(index);
    }
    refresh();
}
