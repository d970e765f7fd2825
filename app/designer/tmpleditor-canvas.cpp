// The designer's canvas: placing a page's fields as items, storing their
// geometry back into the working copy, and selecting items.
#include "designer/tmpleditor.h"

#include <QComboBox>
#include <QFont>
#include <QListWidget>
#include <QSignalBlocker>

#include "designer/tepage.h"
#include "designer/tepageitem.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "collection/gridcells.h"

namespace {
// A missing or empty description gives the default font.
QFont fontOf(const QString &description)
{
    QFont font;
    if (!description.isEmpty())
        font.fromString(description);
    return font;
}

}

// Destroys the items without saving them: geometry that matters must go through applyItems first.
// Indexes from getSelected mean nothing after this.
void CTmplEditor::clearItems()
{
    m_dragItems.clear();
    qDeleteAll(m_items);
    m_items.clear();
}

// Switches the canvas to a page, counted from 0; a negative page stands for the combo box's
// choice. Asking for the page already shown does nothing, which is why callers that need a rebuild
// set m_currentPage to -1 first.
void CTmplEditor::setPageData(int page)
{
    if (page < 0)
        page = m_pageCombo->currentIndex();
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    // The old page's items must be stored before they are destroyed, or moves and resizes made on
    // the canvas would be lost.
    applyItems();
    clearItems();
    if (page < 0 || page >= m_pages.size())
        return;
    for (const CDataFile::sdtype &field : qAsConst(m_fields)) {
        // Fields count pages from 1 and the combo box from 0. Icon fields get no items on the
        // canvas.
        if (field.page == page + 1 && field.type != CDataFile::DT_ICON)
            addFieldItems(field);
    }
}

// Appends two items per field, the title and then the editor. selectLastField relies on this
// order, and slot 0 of cellPos and cellSize belongs to the title, slot 1 to the editor.
void CTmplEditor::addFieldItems(const CDataFile::sdtype &field)
{
    CAppStyle *style = m_settings ? m_settings->style : nullptr;
    const int canvasW = m_page->width();
    const int canvasH = m_page->height();

    // Stored geometry may lie anywhere in 0..255 cells: items are kept within
    // their largest size and on the canvas, where the user can reach them.
    auto place = [&](CTEPageItem *item, int posWord, int sizeWord, const QSize &maximum) {
        item->setMinimumSize(16, 8);
        item->setMaximumSize(maximum);
        // The maximum is applied last, so it wins where the two limits conflict.
        const QSize size = CGridCells::size(sizeWord).expandedTo(item->minimumSize()).boundedTo(maximum);
        QPoint at = CGridCells::point(posWord);
        // On a canvas 520 pixels wide, an item of width 128 stored at x 600 is placed at 392, its
        // right edge on the canvas border.
        at.setX(qBound(0, at.x(), canvasW - size.width()));
        at.setY(qBound(0, at.y(), canvasH - size.height()));
        item->setGeometry(QRect(at, size));
        item->updateGeometry();
        item->show();
        m_items.append(item);
    };

    const QFont titleFont = fontOf(field.props.value(QStringLiteral("Title/Font")));
    QColor titleColor;
    titleColor.setNamedColor(field.props.value(QStringLiteral("Title/Color")));
    CTEPageItem *title = new CTEPageItem(m_page, m_settings, m_dataFile, true);
    title->m_align = style ? int(style->getAlignment(field.props, true)) : 0;
    if (style)
        title->setStyleSheet(style->genStyleToItem(titleFont, titleColor, 1.0));
    title->m_text = field.title;
    title->m_fieldId = field.fieldId;
    place(title, field.cellPos[0], field.cellSize[0], QSize(canvasW - 8, 64));

    const QFont editFont = fontOf(field.props.value(QStringLiteral("Edit/Font")));
    const QString colorName = field.props.value(QStringLiteral("Edit/Color"));
    QColor editColor;
    // With no name given the colour stays invalid, which the item reads as having none of its own.
    if (!colorName.isEmpty())
        editColor.setNamedColor(colorName);
    CTEPageItem *editor = new CTEPageItem(m_page, m_settings, m_dataFile, false);
    // The cache, alignment, style and colours are set before setType at the end, because they go
    // into the picture and into the key it is cached under.
    editor->m_cache = &m_sampleCache;
    editor->m_align = style ? int(style->getAlignment(field.props, false)) : 0;
    editor->m_styleMod = style ? style->genStyleToItem(editFont, editColor, 1.0) : QString();
    editor->m_defaultColor = colorName.isEmpty();
    editor->m_color = editColor;
    editor->m_text = field.title;
    editor->m_fieldId = field.fieldId;
    // Sized before the sample is made, so that its picture is rendered once.
    place(editor, field.cellPos[1], field.cellSize[1], QSize(canvasW - 8, canvasH - 16));
    editor->setType(field.type);
}

// Writes the geometry of the items on the canvas back into the working copy, matched by field id.
// Call it before changing a field's cells or page, not after: items still standing would put their
// old positions over the new ones.
void CTmplEditor::applyItems()
{
    for (const CTEPageItem *item : qAsConst(m_items)) {
        const int pos = CGridCells::pack(item->x(), item->y());
        const int size = CGridCells::pack(item->width(), item->height());
        const int slot = item->m_isTitle ? 0 : 1;
        for (CDataFile::sdtype &field : m_fields) {
            if (field.fieldId != item->m_fieldId)
                continue;
            field.cellPos[slot] = pos;
            field.cellSize[slot] = size;
        }
    }
}

// Returns indexes into m_items in canvas order, valid only until the items are rebuilt.
QList<int> CTmplEditor::getSelected() const
{
    QList<int> selected;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i)->m_selected)
            selected.append(i);
    }
    return selected;
}

// Makes the given item the only selected one; an index outside the list, such as -1, leaves
// nothing selected. With updateList the field list follows the canvas.
void CTmplEditor::selItem(int index, bool updateList)
{
    for (CTEPageItem *item : qAsConst(m_items))
        item->setSelected(false);
    if (index >= 0 && index < m_items.size())
        m_items.at(index)->setSelected(true);
    if (updateList)
        updateFieldsSel();
}

// Rows carry an index into m_fields as their user data, so row numbers and field numbers need not
// agree. Returns -1 when no row holds the field.
int CTmplEditor::rowOfField(const QString &fieldId) const
{
    for (int row = 0; row < m_fieldList->count(); ++row) {
        const int d = m_fieldList->item(row)->data(Qt::UserRole).toInt();
        if (d >= 0 && d < m_fields.size() && m_fields.at(d).fieldId == fieldId)
            return row;
    }
    return -1;
}

// Brings the field list in line with the canvas: the row of the first selected item's field, or
// row 0 when nothing is selected or the field has no row.
void CTmplEditor::updateFieldsSel()
{
    int row = 0;
    const QList<int> selected = getSelected();
    if (!selected.isEmpty()) {
        const int found = rowOfField(m_items.at(selected.first())->m_fieldId);
        if (found >= 0)
            row = found;
    }
    if (m_fieldList->currentRow() != row)
        m_fieldList->setCurrentRow(row);
    updateStates();
}

// The opposite direction of updateFieldsSel: the canvas follows the row chosen in the list,
// changing the page if the field lies on another one.
void CTmplEditor::OnFieldChanged()
{
    const QListWidgetItem *current = m_fieldList->currentItem();
    const int d = current ? current->data(Qt::UserRole).toInt() : -1;
    if (d < 0 || d >= m_fields.size()) {
        selItem(-1, false);
    } else {
        const CDataFile::sdtype &field = m_fields.at(d);
        const int p = field.page;
        if (p < 1 || p > m_pages.size()) {
            // On no page, or on one that does not exist: nothing to show, but
            // the field stays chosen and editable.
            selItem(-1, false);
        } else {
            if (p != m_pageCombo->currentIndex() + 1) {
                setPageData(p - 1);
                // The page is already built at this point; blocking the signals lets the combo box
                // catch up without announcing another page change.
                const QSignalBlocker block(m_pageCombo);
                m_pageCombo->setCurrentIndex(p - 1);
            }
            bool alreadySelected = false;
            int firstEditor = -1;
            for (int i = 0; i < m_items.size(); ++i) {
                const CTEPageItem *item = m_items.at(i);
                if (item->m_fieldId != field.fieldId)
                    continue;
                alreadySelected = alreadySelected || item->m_selected;
                if (firstEditor < 0 && !item->m_isTitle)
                    firstEditor = i;
            }
            // A field with one of its items already selected is left alone. Otherwise a title
            // picked on the canvas would lose its selection to the editor, and a selection of
            // several items would shrink to one.
            if (!alreadySelected) {
                if (firstEditor >= 0)
                    selItem(firstEditor, true);
                else
                    selItem(-1, false);
            }
        }
    }
    updateStates();
    update();
}
