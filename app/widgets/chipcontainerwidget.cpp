/*
 * Keeps a column of chips and lets them be moved by drag and drop. The order of m_items gives the
 * rows, and since a hover can leave a null entry there, loops over it must skip nulls. A press
 * stores the position, a later move starts the drag, and startDrag() waits while the target list
 * handles hover and drop. When source and target are the same list, m_items therefore changes in
 * the middle of startDrag(). prepareItemPlace() and removeGap() only edit m_items; their callers
 * run updateContainer() afterwards to resize the list and give the chips their targets.
 */
#include "widgets/chipcontainerwidget.h"

#include <QApplication>
#include <QByteArray>
#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>

#include "widgets/chipitem.h"

const char *const CChipContainerWidget::kMimeType = "int/x-lm-item";

namespace {
CChipContainerWidget::DragRunner &dragRunner()
{
    // One runner shared by all lists, built on first use and empty until setDragRunner() is
    // called.
    static CChipContainerWidget::DragRunner runner;
    return runner;
}
}

CChipContainerWidget::CChipContainerWidget(CAppSettings *settings, int rowHeight, int chipWidth,
                                           int chipHeight, QWidget *parent)
    : QWidget(parent),
      m_settings(settings),
      m_pressPos(0, 0),
      m_rowHeight(rowHeight),
      m_chipWidth(chipWidth),
      m_chipHeight(chipHeight),
      m_chipScale(1.0),
      m_keep(true),
      m_acceptDrag(true),
      m_reportDragEnd(false),
      m_reportDrops(false)
{
    setMouseTracking(true);
    setAcceptDrops(true);
}

CChipContainerWidget::~CChipContainerWidget() = default;

void CChipContainerWidget::setDragRunner(const DragRunner &runner)
{
    dragRunner() = runner;
}

void CChipContainerWidget::OnItemSel(void *item)
{
    emit itemSel(item);
}

void CChipContainerWidget::scaleChips(double scale)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative scales.
    if (!(scale > 0) || scale == m_chipScale)
        return;
    // Relative to the scale already applied: from 1.0 to 1.5 a row of 20 becomes 30, and from 1.5
    // to 3.0 the factor is 2 and the row becomes 60.
    const double factor = scale / m_chipScale;
    m_rowHeight = qRound(m_rowHeight * factor);
    m_chipWidth = qRound(m_chipWidth * factor);
    m_chipHeight = qRound(m_chipHeight * factor);
    m_chipScale = scale;
    for (CChipItem *item : qAsConst(m_items)) {
        if (!item)
            continue;
        item->m_scale = scale;
        item->resize(m_chipWidth, m_chipHeight);
    }
    updateContainer();
}

void CChipContainerWidget::updateContainer()
{
    const int n = m_items.size();
    // The extra row leaves free space below the last chip: three entries with rows of 20 give 80
    // pixels. An empty list keeps its current height unless the viewport is taller.
    const int content = n > 0 ? (n + 1) * m_rowHeight : height();
    const int viewport = parentWidget() ? parentWidget()->height() : 0;
    resize(m_chipWidth + 8, qMax(content, viewport));
    for (int i = 0; i < n; ++i) {
        if (CChipItem *item = m_items.at(i))
            calcItemPos(item, i);
    }
}

void CChipContainerWidget::calcItemPos(CChipItem *item, int row)
{
    if (item)
        item->setPos(6, row * m_rowHeight + 4);
}

void CChipContainerWidget::removeGap()
{
    m_items.removeAll(nullptr);
}

int CChipContainerWidget::gapIndex() const
{
    return m_items.indexOf(nullptr);
}

void CChipContainerWidget::prepareItemPlace(int x, int y)
{
    // Closing the old gap first keeps it unique and lets the row be counted over chips alone. With
    // rows of 20, y = 45 gives row 2, which a list of two chips appends at its end.
    removeGap();
    if (x > 0 && x < width() && y > 0 && y < height()) {
        const int row = y / m_rowHeight;
        if (row >= m_items.size())
            m_items.append(nullptr);
        else
            m_items.insert(row, nullptr);
    }
}

bool CChipContainerWidget::acceptsData(const QMimeData *data) const
{
    return m_acceptDrag && data && data->hasFormat(QLatin1String(kMimeType));
}

bool CChipContainerWidget::acceptsSource(const QObject *source) const
{
    // Every family shares the drag type but not the payload: only a list of
    // exactly this class may hand a chip over.
    return source && source->metaObject() == metaObject();
}

void CChipContainerWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressPos = event->pos();
    // The list takes the press (also one a chip passed on), so that the
    // following moves reach it and can start a drag.
    event->accept();
}

void CChipContainerWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking also delivers moves with no button held, so the held buttons are tested; the
    // distance keeps a slightly shaky click from starting a drag.
    if ((event->buttons() & Qt::LeftButton)
        && (event->pos() - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        startDrag();
    QWidget::mouseMoveEvent(event);
}

Qt::DropAction CChipContainerWidget::runDrag(QDrag *drag)
{
    const DragRunner &runner = dragRunner();
    if (runner) {
        const Qt::DropAction action = runner(drag, this);
        // Stands in for the clean-up exec would do, deferred until control is back in the event
        // loop.
        drag->deleteLater();
        return action;
    }
    // exec deletes the drag object itself once it has finished.
    return drag->exec(Qt::MoveAction);
}

void CChipContainerWidget::startDrag()
{
    // The cast gives null for a press beside the chips, and the contains test guarantees a valid
    // index for the removal below.
    CChipItem *item = qobject_cast<CChipItem *>(childAt(m_pressPos));
    if (!item || !m_items.contains(item))
        return;

    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        // Has to match the version set in dropPayload(), since both ends must agree on the
        // encoding.
        out.setVersion(QDataStream::Qt_4_6);
        item->writePayload(out);
    }
    QMimeData *data = new QMimeData;
    data->setData(QLatin1String(kMimeType), payload);

    QPixmap picture;
    item->drawItem(&picture);
    QDrag *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));

    if (!item->m_pool)
        item->hide();
    const int index = m_items.indexOf(item);
    // Out of the list before the drag runs, so that hovering over this same list counts rows
    // without the dragged chip.
    m_items.removeAt(index);

    const Qt::DropAction action = runDrag(drag);

    // The drop (inside the drag) may have changed this list: put the chip
    // back no further than its end.
    const auto putBack = [this, item, index]() {
        // An open gap would count as an entry and shift the remembered index.
        removeGap();
        // Index 4 in a list that now holds two chips becomes 2, which appends.
        m_items.insert(qMin(index, m_items.size()), item);
    };
    // After a move the target holds its own copy. If the target was this list, the copy is already
    // in m_items, and deleting the original leaves just one.
    if (action == Qt::MoveAction) {
        if (item->m_pool)
            putBack();
        else
            delete item;
    } else {
        item->show();
        putBack();
    }
    removeGap();
    updateContainer();
    // Emitted last, so that slots find the entries and the layout settled.
    if (m_reportDragEnd)
        emit signalDroped();
}

void CChipContainerWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsData(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CChipContainerWidget::dragMoveEvent(QDragMoveEvent *event)
{
    // Hovering tests only the data; the source's class is tested at the drop, so a gap can open
    // for a chip that is then refused.
    if (!acceptsData(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    prepareItemPlace(event->pos().x(), event->pos().y());
    updateContainer();
}

void CChipContainerWidget::dragLeaveEvent(QDragLeaveEvent *event)
{
    removeGap();
    updateContainer();
    QWidget::dragLeaveEvent(event);
}

void CChipContainerWidget::dropEvent(QDropEvent *event)
{
    if (dropPayload(event->mimeData(), event->pos(), event->source())) {
        // This action comes back from runDrag() in the source list and decides what happens to its
        // chip.
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

bool CChipContainerWidget::dropPayload(const QMimeData *data, const QPoint &pos, QObject *source)
{
    bool accepted = false;
    CChipItem *item = nullptr;
    if (acceptsData(data) && acceptsSource(source)) {
        item = createItem();
        QDataStream in(data->data(QLatin1String(kMimeType)));
        in.setVersion(QDataStream::Qt_4_6);
        // A partly read chip is deleted before it ever enters m_items.
        if (!item->readPayload(in) || in.status() != QDataStream::Ok) {
            delete item;
            item = nullptr;
        }
    }

    if (!item) {
        // Refused: no drag-leave follows a drop, so the gap closes here.
        removeGap();
        updateContainer();
    } else {
        item->m_scale = m_chipScale;
        item->resize(m_chipWidth, m_chipHeight);
        item->show();
        connect(item, &CChipItem::itemSel, this, &CChipContainerWidget::OnItemSel);

        // Opens the gap at the drop point even without a preceding hover. A point outside the list
        // opens none, and the chip goes to row 0.
        prepareItemPlace(pos.x(), pos.y());
        const int gap = gapIndex();
        m_items.insert(gap >= 0 ? gap : 0, item);
        removeGap();
        updateContainer();
        accepted = true;
        emit itemSel(nullptr);

        // The drop still counts as accepted, so the source gives up its chip unless that is a pool
        // chip.
        if (!m_keep) {
            // A pool keeps its own chips only.
            m_items.removeAll(item);
            delete item;
            updateContainer();
        }
    }
    if (m_reportDrops)
        emit signalRel();
    return accepted;
}
