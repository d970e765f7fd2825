// The designer's mouse: selecting canvas items, dragging them and dropping
// them back onto the grid.
#include "designer/tmpleditor.h"

#include <QApplication>
#include <QBitmap>
#include <QDrag>
#include <QDropEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>

#include "designer/tepage.h"
#include "designer/tepageitem.h"

// Turns mouse presses on the canvas into a selection, and a press that moves far enough into a
// drag of the selected items. The press handler stores the point in m_pressPos; the move handler
// measures from it and calls startDrag(), which lists the moving items by index in m_dragItems.
// The drop runs while startDrag() is still waiting, so dropPayload() can read both members and
// shift the items by the distance from the press. Afterwards the list is cleared, and drops are
// refused until the next drag.
const char CTmplEditor::kMimeType[] = "int/x-tm-item";

namespace {
CTmplEditor::DragRunner &dragRunner()
{
    // Created on the first call, so it exists however early setDragRunner() is called. All editors
    // share this one runner.
    static CTmplEditor::DragRunner runner;
    return runner;
}
}

void CTmplEditor::setDragRunner(const DragRunner &runner)
{
    dragRunner() = runner;
}

QRect CTmplEditor::canvasRect() const
{
    return m_page->geometry();
}

// Takes canvas coordinates, the same system as the items' geometry. The item's first column and
// row do not count as a hit: at x = 8 with a width of 80, the hits run from 9 to 87.
bool CTmplEditor::isOnItem(int x, int y, int index) const
{
    if (index < 0 || index >= m_items.size())
        return false;
    const QRect g = m_items.at(index)->geometry();
    return g.x() < x && x < g.x() + g.width() && g.y() < y && y < g.y() + g.height();
}

int CTmplEditor::itemAt(const QPoint &canvasPoint, int below) const
{
    // A search without a limit starts at the last item, which lies on top. With below = 4 it
    // starts at 3; with below = 0 it starts at -1, so the loop is skipped and the result is -1.
    const int start = (below < 0 || below > m_items.size()) ? m_items.size() - 1 : below - 1;
    for (int i = start; i >= 0; --i) {
        if (isOnItem(canvasPoint.x(), canvasPoint.y(), i))
            return i;
    }
    return -1;
}

void CTmplEditor::setCurrentFieldRow(int row)
{
    if (row < 0 || m_fieldList->currentRow() == row)
        return;
    // The canvas chose the field: the list follows without changing the canvas.
    connectFieldList(false);
    m_fieldList->setCurrentRow(row);
    connectFieldList(true);
    // Needed here because OnFieldChanged() was cut off during the change, while the edit and
    // delete buttons depend on the current row.
    updateStates();
}

void CTmplEditor::mousePressEvent(QMouseEvent *event)
{
    // (0, 0) stands for "no press": it lies outside the canvas, so mouseMoveEvent() starts no drag
    // after a press beside the canvas.
    m_pressPos = QPoint(0, 0);
    const QRect canvas = canvasRect();
    const QPoint pos = event->pos();
    if (!(canvas.x() < pos.x() && pos.x() < canvas.x() + canvas.width() && canvas.y() < pos.y()
          && pos.y() < canvas.y() + canvas.height()))
        return;
    m_pressPos = pos;
    // From designer to canvas coordinates, as itemAt() and isOnItem() expect them.
    const QPoint p = pos - canvas.topLeft();
    const int top = itemAt(p);

    if (event->button() == Qt::RightButton) {
        if (top < 0)
            return;
        // The item joins whatever is selected already; a right click does not toggle it.
        m_items.at(top)->setSelected(true);
        updateFieldsSel();
        setCurrentFieldRow(rowOfField(m_items.at(top)->m_fieldId));
        m_contextMenu->popup(event->globalPos());
        return;
    }
    if (event->button() == Qt::LeftButton) {
        if (event->modifiers() & Qt::ControlModifier) {
            if (top >= 0)
                m_items.at(top)->setSelected(!m_items.at(top)->m_selected);
            updateFieldsSel();
        } else if (event->modifiers() & Qt::ShiftModifier) {
            // Each Shift click reaches one item deeper into a stack. With items 5 and 2 under the
            // point, the first click selects 5, the next one 2, and a third changes nothing.
            for (int i = top; i >= 0; i = itemAt(p, i)) {
                if (!m_items.at(i)->m_selected) {
                    m_items.at(i)->setSelected(true);
                    break;
                }
            }
            updateFieldsSel();
        } else {
            // A plain press on a selected item leaves the selection alone, so that several items
            // can be dragged by one of them. A selected item counts even when an unselected one
            // covers it.
            const QList<int> selected = getSelected();
            bool pressOnSelected = false;
            for (int i : selected)
                pressOnSelected = pressOnSelected || isOnItem(p.x(), p.y(), i);
            if (selected.isEmpty()) {
                selItem(top, true);
            } else if (!pressOnSelected) {
                selItem(-1, true);
                if (top >= 0)
                    selItem(top, true);
            }
        }
    }
    if (top >= 0)
        setCurrentFieldRow(rowOfField(m_items.at(top)->m_fieldId));
}

void CTmplEditor::mouseReleaseEvent(QMouseEvent *)
{
    releaseMouse();
    setCursor(Qt::ArrowCursor);
    // Back to "no press", so that a later move cannot measure from an old point.
    m_pressPos = QPoint(0, 0);
}

void CTmplEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && canvasRect().contains(event->pos()))
        OnFieldDoubleClicked(nullptr);
}

void CTmplEditor::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking is on, so moves arrive without a button held as well.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // The distance is the sum of both axes: with a start distance of 10, moving 6 right and 4 down
    // is enough. Smaller movements remain a click.
    if ((event->pos() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()
        && canvasRect().contains(m_pressPos))
        startDrag();
}

void CTmplEditor::startDrag()
{
    m_dragItems = getSelected();
    const int n = itemAt(m_pressPos - canvasRect().topLeft());
    // The press need not hit an item: as long as something is selected, a drag from blank canvas
    // moves the selection.
    if (n < 0 && m_dragItems.isEmpty())
        return;

    // The data serves only as a mark of the drag's type; the items to move are looked up in
    // m_dragItems.
    QMimeData *data = new QMimeData;
    data->setData(QLatin1String(kMimeType), QByteArray());
    QDrag *drag = new QDrag(this);
    drag->setMimeData(data);

    // Reached when the press left nothing selected, as when a Ctrl click has just deselected its
    // item; the item under the press is then dragged.
    if (m_dragItems.isEmpty()) {
        selItem(n, true);
        m_dragItems = {n};
    }
    // A field's editor takes its title along; a title dragged alone moves
    // alone, so that a label can still be placed beside its editor.
    m_dragItems = withTheirTitles(m_dragItems);

    // A null rectangle united with another gives the other, so the first item sets the bounds.
    QRect bounds;
    for (int i : qAsConst(m_dragItems))
        bounds = bounds.united(m_items.at(i)->geometry());
    QImage picture(bounds.size(), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is read for the pixmap and its mask.
        QPainter painter(&picture);
        for (int i : qAsConst(m_dragItems)) {
            CTEPageItem *item = m_items.at(i);
            painter.save();
            // Moves the origin to the item's place inside the picture. Font and pen are set by
            // hand because a painter on an image does not take them from the item.
            painter.translate(item->pos() - bounds.topLeft());
            painter.setFont(item->font());
            painter.setPen(item->palette().color(QPalette::WindowText));
            item->drawItem(&painter, false, true);
            painter.restore();
        }
    }
    QPixmap pixmap = QPixmap::fromImage(picture);
    pixmap.setMask(QBitmap::fromImage(picture.createAlphaMask()));
    drag->setPixmap(pixmap);
    // Keeps the picture under the cursor where it was grabbed. With the canvas at (10, 15), a
    // press at (60, 45) is canvas point (50, 30); if the bounds start at (40, 24), the hot spot is
    // (10, 6).
    drag->setHotSpot(m_pressPos - canvasRect().topLeft() - bounds.topLeft());

    // A copy, so that the items hidden here are the ones shown again, whatever becomes of
    // m_dragItems while the drag handles events.
    const QList<int> dragged = m_dragItems;
    for (int i : dragged)
        m_items.at(i)->setItemShown(false);

    if (const DragRunner &runner = dragRunner()) {
        runner(drag, this);
        drag->deleteLater();
    } else {
        // exec deletes the drag object itself once it has finished.
        drag->exec(Qt::MoveAction);
    }

    // The drag runs an event loop, so the item list may be shorter by now; hence the index check.
    for (int i : dragged) {
        if (i < m_items.size())
            m_items.at(i)->setItemShown(true);
    }
    m_dragItems.clear();
}

bool CTmplEditor::acceptsData(const QMimeData *data) const
{
    // The type alone is not enough: m_dragItems is filled only while this editor's own drag runs,
    // so data from another editor is refused.
    return data && data->hasFormat(QLatin1String(kMimeType)) && !m_dragItems.isEmpty();
}

void CTmplEditor::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsData(event->mimeData()))
        event->accept();
    else
        event->ignore();
}

void CTmplEditor::dragMoveEvent(QDragMoveEvent *event)
{
    if (!acceptsData(event->mimeData()))
        return;
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void CTmplEditor::dragLeaveEvent(QDragLeaveEvent *) {}

QList<int> CTmplEditor::withTheirTitles(const QList<int> &items) const
{
    QList<int> all = items;
    for (int i : items) {
        if (i < 0 || i >= m_items.size() || m_items.at(i)->m_isTitle)
            continue;
        for (int j = 0; j < m_items.size(); ++j) {
            const CTEPageItem *title = m_items.at(j);
            // The contains() test keeps a title that was selected together with its editor from
            // being listed, and so moved, twice.
            if (title->m_isTitle && title->m_fieldId == m_items.at(i)->m_fieldId && !all.contains(j))
                all.append(j);
        }
    }
    return all;
}

QVector<QList<int>> CTmplEditor::dragGroups() const
{
    // The dragged items of one field stop at the canvas edges together, so
    // that a title keeps its place beside its editor.
    QVector<QList<int>> groups;
    // ids and groups grow together, so an index found in ids is also the group's index. If items
    // 0/1 and 4/5 are title and editor of two fields, the drag list {1, 5, 0, 4} gives {1, 0} and
    // {5, 4}.
    QStringList ids;
    for (int i : m_dragItems) {
        if (i < 0 || i >= m_items.size())
            continue;
        const QString id = m_items.at(i)->m_fieldId;
        const int g = ids.indexOf(id);
        if (g >= 0) {
            groups[g].append(i);
        } else {
            ids.append(id);
            groups.append(QList<int>{i});
        }
    }
    return groups;
}

bool CTmplEditor::dropPayload(const QMimeData *data, const QPoint &pos)
{
    if (!acceptsData(data))
        return false;
    // Both points are in designer coordinates, so the canvas offset cancels out.
    const QPoint d = pos - m_pressPos;
    const int canvasW = m_page->width();
    const int canvasH = m_page->height();
    for (const QList<int> &group : dragGroups()) {
        QRect bounds;
        for (int i : group)
            bounds = bounds.united(m_items.at(i)->geometry());
        int x = qMax(0, bounds.x() + d.x());
        int y = qMax(0, bounds.y() + d.y());
        x = qMin(x, canvasW - bounds.width());
        y = qMin(y, canvasH - bounds.height());
        // The whole group gets the shift that is left after the cut. On a canvas 600 wide, a group
        // 100 wide at x = 480 dragged by 50 would start at 530; it is cut to 500, so the shift is
        // 20.
        const QPoint shift(x - bounds.x(), y - bounds.y());
        for (int i : group) {
            CTEPageItem *item = m_items.at(i);
            // Nearest grid line; the cut above comes first, so an item may end
            // up to 4 pixels past the right or bottom edge.
            const int ix = (item->x() + shift.x() + 4) & 0xFFF8;
            // Adding 4 and clearing the low three bits rounds to a multiple of 8: 11 becomes 8, 12
            // becomes 16. Items that stood on the grid keep their distances, since all of them
            // round the same way.
            const int iy = (item->y() + shift.y() + 4) & 0xFFF8;
            item->move(ix, iy);
            item->updateGeometry();
        }
    }
    return true;
}

void CTmplEditor::dropEvent(QDropEvent *event)
{
    dropPayload(event->mimeData(), event->pos());
    event->setDropAction(Qt::MoveAction);
    event->accept();
}
