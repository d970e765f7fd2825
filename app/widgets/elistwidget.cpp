/*
 * Copies dragged rows within one list and reports possible changes to its owner. A drop passes
 * from dropEvent() to dropPlace(), which turns the pointer position into a row and a place, and on
 * to dropRow(), which writes the copy and emits signalMoved(). Drags from another source are
 * ignored at each stage. event() and closeEditor() add the signals for layout changes, removed
 * children and finished edits.
 */
#include "widgets/elistwidget.h"

#include <QDropEvent>
#include <QEvent>
#include <QMouseEvent>

#include "widgets/massedit.h"

namespace {
// Distance from a row's top or bottom edge within which a drop inserts.
const int kInsertMargin = 2;
}

CEListWidget::CEListWidget(QWidget *parent)
    : QListWidget(parent), ctrlFlag(nullptr), owner(nullptr)
{
}

bool CEListWidget::event(QEvent *e)
{
    // The signals go out before the base class handles the event, so receivers run ahead of that
    // handling.
    if (e->type() == QEvent::LayoutRequest)
        emit signalEdited();
    else if (e->type() == QEvent::ChildRemoved)
        emit signalMoved();
    return QListWidget::event(e);
}

void CEListWidget::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QListWidget::closeEditor(editor, hint);
    // The edited text is in the item now.
    emit signalEdited();
}

void CEListWidget::mousePressEvent(QMouseEvent *e)
{
    if (ctrlFlag && owner && e->button() == Qt::LeftButton)
        markMassEdit(owner, ctrlFlag);
    QListWidget::mousePressEvent(e);
}

QAbstractItemView::DropIndicatorPosition CEListWidget::dropPlace(const QPoint &pos, int *row) const
{
    *row = -1;
    QListWidgetItem *target = itemAt(pos);
    if (!target)
        return OnViewport;
    *row = this->row(target);
    // A row 18 pixels high with its top at 20 ends at 37, as QRect::bottom() is top + height - 1:
    // y 20 and 21 insert above, 36 and 37 below, and 22 to 35 hit the row itself.
    const QRect rect = visualItemRect(target);
    if (pos.y() - rect.top() < kInsertMargin)
        return AboveItem;
    if (rect.bottom() - pos.y() < kInsertMargin)
        return BelowItem;
    return OnItem;
}

int CEListWidget::dropRow(int from, int to, QAbstractItemView::DropIndicatorPosition where)
{
    const int rows = count();
    if (from < 0 || from >= rows || where == OnViewport)
        return -1;
    QListWidgetItem *source = item(from);
    int written = -1;
    if (where == OnItem) {
        if (to < 0 || to >= rows || to == from)
            return -1;
        // Every role of the dragged row (text, icon, user data); the flags stay.
        QAbstractItemModel *data = model();
        data->setItemData(data->index(to, 0), data->itemData(data->index(from, 0)));
        written = to;
    } else {
        int at = (to < 0 || to >= rows) ? rows : to;
        if (where == BelowItem && to >= 0 && to < rows)
            ++at;
        // An insertion above the source pushes it down: copying row 2 above row 0 leaves the
        // original at row 3.
        QListWidgetItem *copy = source->clone();
        insertItem(at, copy);
        written = at;
    }
    emit signalMoved();
    return written;
}

void CEListWidget::dragEnterEvent(QDragEnterEvent *e)
{
    if (e->source() != this) {
        e->ignore();
        return;
    }
    QListWidget::dragEnterEvent(e);
}

void CEListWidget::dragMoveEvent(QDragMoveEvent *e)
{
    if (e->source() != this) {
        e->ignore();
        return;
    }
    QListWidget::dragMoveEvent(e);
}

void CEListWidget::dropEvent(QDropEvent *e)
{
    // Only our own rows move here; anything else goes on to the owner.
    if (e->source() != this) {
        e->ignore();
        return;
    }
    int from = -1;
    // Just the first selected row is dropped, or the current row when none is selected; dropRow()
    // refuses a -1.
    const QList<QListWidgetItem *> chosen = selectedItems();
    if (!chosen.isEmpty())
        from = row(chosen.first());
    else
        from = currentRow();
    int to = -1;
    const DropIndicatorPosition where = dropPlace(e->pos(), &to);
    dropRow(from, to, where);
    // A copy action keeps the view from removing the dragged row after the drag.
    e->setDropAction(Qt::CopyAction);
    e->accept();
}

QSize CEListWidget::rowSizeHint(int row) const
{
    // A row outside the list gives an invalid index and so an invalid QSize.
    const QModelIndex index = model()->index(row, 0);
    QAbstractItemDelegate *delegate = index.isValid() ? itemDelegate(index) : nullptr;
    return delegate ? delegate->sizeHint(viewOptions(), index) : QSize();
}
