/*
 * Holds picture tiles in containers and lets the user click them or drag them to another place. A
 * press arrives through OnStartDD(), which notes the tile and the position; the rest happens in
 * processItems(), which therefore has to be called again and again. Each call reads pointer() and,
 * depending on m_pressed and m_dragging, starts a drag, moves the floating copy, drops the tile or
 * reports a click. A dragged tile is in no container's list, which clear() has to allow for and
 * which keeps it out of items().
 */
#include "widgets/iconlist.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QResizeEvent>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "widgets/ilcontainer.h"
#include "widgets/ilcontainerwidget.h"
#include "widgets/ilitem.h"

namespace {
// Horizontal plus vertical travel in pixels that a press must exceed: 5 and 5 is still a click, 6
// and 5 starts a drag.
const int kDragDistance = 10;

// One source shared by all lists and created at first use; while it is empty, pointer() reads the
// real mouse.
CIconList::PointerSource &pointerSource()
{
    static CIconList::PointerSource source;
    return source;
}
} // namespace

void CIconList::setPointerSource(const PointerSource &source)
{
    pointerSource() = source;
}

CIconList::SPointer CIconList::pointer()
{
    if (pointerSource())
        return pointerSource()();
    return SPointer{QCursor::pos(), QGuiApplication::mouseButtons()};
}

CIconList::CIconList(CDataFile *file, CAppSettings *settings, QWidget *parent)
    : QWidget(parent),
      m_currentItem(nullptr),
      m_floating(nullptr),
      m_dragging(false),
      m_pressed(false),
      m_sourceContainer(nullptr),
      m_sourceIndex(-1),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_file(file)
{
    if (settings && settings->style)
        m_itemPicture = settings->style->iconListItemImage;
    if (settings)
        m_listPicture = QImage(settings->imagesFolder + QStringLiteral("ilcont.png"));
    setMouseTracking(true);
    CILContainer *container = new CILContainer(this);
    container->resize(100, 250);
    container->move(0, 0);
    m_containers.append(container);
}

CILItem *CIconList::addItem(QString text, int value, CREPage *page)
{
    CILContainer *container = m_containers.first();
    CILItem *item = new CILItem(m_settings, container->m_widget);
    // The tile points at this list's own picture, so it must not outlive the list.
    item->m_picture = &m_itemPicture;
    item->m_value = value;
    item->m_page = page;
    item->m_text = text;
    item->resize(CILContainer::kItemWidth, CILContainer::kItemHeight);
    connect(item, &CILItem::startDD, this, &CIconList::OnStartDD);
    container->m_items.append(item);
    item->show();
    container->updateContainer();
    return item;
}

void CIconList::clear()
{
    // A drag in progress ends with its tile.
    if (m_dragging) {
        // startDrag() took this tile out of its container, so the loop below would not reach it.
        delete m_currentItem;
        delete m_floating;
        m_floating = nullptr;
        m_dragging = false;
    }
    m_pressed = false;
    m_currentItem = nullptr;
    for (CILContainer *container : qAsConst(m_containers)) {
        qDeleteAll(container->m_items); // gaps are null: deleting them is harmless
        container->m_items.clear();
    }
}

void CIconList::clearSel()
{
    for (CILItem *item : items()) {
        if (item->m_selected) {
            item->m_selected = false;
            item->update();
        }
    }
    m_currentItem = nullptr;
}

void CIconList::setCurrentItemByPData(void *data, bool select)
{
    // Clearing comes before the null check: null data with select set just removes the selection.
    if (select)
        clearSel();
    if (!data)
        return;
    for (CILItem *item : items()) {
        if (item->m_userData != data)
            continue;
        m_currentItem = item;
        if (select)
            item->m_selected = true;
        item->update();
        return;
    }
}

CILItem *CIconList::getSelectedItem()
{
    for (CILItem *item : items()) {
        if (item->m_selected)
            return item;
    }
    return nullptr;
}

QList<CILItem *> CIconList::items() const
{
    QList<CILItem *> all;
    for (const CILContainer *container : m_containers) {
        for (CILItem *item : container->m_items) {
            if (item)
                all.append(item);
        }
    }
    return all;
}

void CIconList::OnStartDD(void *item)
{
    CILItem *entry = static_cast<CILItem *>(item);
    // The address is looked up before the tile is touched; an unknown one leaves m_currentItem as
    // it was.
    if (entry && items().contains(entry)) {
        m_currentItem = entry;
        entry->update();
    }
    m_pressPos = pointer().globalPos;
    m_pressed = true;
}

void CIconList::processItems(QWidget *top)
{
    if (!m_currentItem || !top)
        return;
    const SPointer state = pointer();
    const QPoint p = state.globalPos;
    if (!(state.buttons & Qt::LeftButton)) {
        if (m_dragging) {
            drop(p);
            return;
        }
        // A press that did not become a drag is a click.
        if (m_pressed) {
            m_currentItem->m_selected = true;
            m_currentItem->update();
            emit itemSelected(m_currentItem);
        }
        m_pressed = false;
        return;
    }
    if (!m_dragging && m_pressed
        && qAbs(m_pressPos.x() - p.x()) + qAbs(m_pressPos.y() - p.y()) > kDragDistance)
        startDrag(top);
    if (m_dragging)
        followCursor(top, p);
}

void CIconList::startDrag(QWidget *top)
{
    CILItem *item = m_currentItem;
    for (CILContainer *container : qAsConst(m_containers)) {
        const int index = container->m_items.indexOf(item);
        if (index < 0)
            continue;
        // Container and index are kept so that a drop outside can put the tile back. The widget
        // itself lives on, moved out of sight, while a copy on top follows the cursor.
        container->m_items.removeAt(index);
        m_sourceContainer = container;
        m_sourceIndex = index;
        m_dragging = true;
        item->m_ghost = true;
        item->move(0, -100);

        m_floating = new CILItem(m_settings, top);
        m_floating->m_picture = &m_itemPicture;
        m_floating->m_ghost = true;
        m_floating->m_text = item->m_text;
        m_floating->m_value = item->m_value;
        m_floating->m_userData = item->m_userData;
        m_floating->m_selected = item->m_selected;
        m_floating->resize(item->size());
        m_floating->show();
        m_floating->raise();
        return;
    }
}

void CIconList::followCursor(QWidget *top, const QPoint &globalPos)
{
    const QPoint p = top->mapFromGlobal(globalPos);
    const int w = m_currentItem->width();
    const int h = m_currentItem->height();
    // In a window 300 pixels wide, an 80 pixel tile with the cursor at 290 would start at 250 and
    // is held at 220.
    const int x = qMin(qMax(p.x() - w / 2, 0), top->width() - m_floating->width());
    const int y = qMin(qMax(p.y() - h / 2, 0), top->height());
    m_floating->move(x, y);
    layoutAll(mapFromGlobal(globalPos));
}

void CIconList::layoutAll(const QPoint &gapPoint)
{
    for (CILContainer *container : qAsConst(m_containers)) {
        container->prepareItemPlace(this, gapPoint.x(), gapPoint.y());
        container->updateContainer();
    }
}

void CIconList::drop(const QPoint &globalPos)
{
    CILItem *item = m_currentItem;
    const QPoint p = mapFromGlobal(globalPos);
    CILContainer *target = nullptr;
    for (CILContainer *container : qAsConst(m_containers)) {
        if (container->geometry().contains(p)) {
            target = container;
            break;
        }
    }
    if (target) {
        // setParent() hides the widget; show() further down brings it back.
        item->setParent(target->m_widget);
        int index = target->gapIndex();
        // An open gap takes the tile; without one it goes to the end.
        if (index < 0) {
            index = target->m_items.size();
            target->m_items.append(item);
        } else {
            target->m_items[index] = item;
        }
        const QPoint slot = CILContainer::slotPosition(index);
        item->m_targetX = slot.x();
        item->m_targetY = slot.y();
        item->move(slot);
    } else {
        CILContainer *source = m_sourceContainer ? m_sourceContainer : m_containers.first();
        item->setParent(source->m_widget);
        // m_sourceIndex was counted without gaps, so these go first: the last of four tiles then
        // returns to index 3, behind the other three.
        source->m_items.removeAll(nullptr);
        source->m_items.insert(qBound(0, m_sourceIndex, source->m_items.size()), item);
        // The tile is back in its list by now but is used again after this signal, so receivers
        // must not delete it.
        emit itemDropped(item, globalPos);
    }
    item->m_ghost = false;
    item->show();
    m_dragging = false;
    m_pressed = false;
    m_currentItem = nullptr;
    delete m_floating;
    m_floating = nullptr;
    // A point outside the containers, now that no tile hovers over them.
    layoutAll(QPoint(-1000, -1000));
    emit signalItemDrop();
}

void CIconList::paintEvent(QPaintEvent *)
{
    if (m_listPicture.isNull())
        return;
    QPainter painter(this);
    // The picture is drawn in three slices: with a height of 40 in a list 100 high, the top 19
    // rows stay as they are, row 19 is stretched over 61 pixels from y 19, and the lower 19 rows
    // start at y 80.
    const int hh = m_listPicture.height() / 2;
    const int pw = m_listPicture.width();
    const int H = height();
    painter.drawImage(QPoint(0, 0), m_listPicture, QRect(0, 0, pw, hh - 1));
    painter.drawImage(QRect(0, hh - 1, pw, H - 2 * hh + 1), m_listPicture, QRect(0, hh - 1, pw, 1));
    painter.drawImage(QPoint(0, H - hh), m_listPicture, QRect(0, hh + 1, pw, hh - 1));
}

void CIconList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Relies on the container the constructor made; a list of 200 by 300 gives it 192 by 292.
    CILContainer *container = m_containers.first();
    container->move(4, 4);
    container->resize(qMax(0, width() - 8), qMax(0, height() - 8));
}
