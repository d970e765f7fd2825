// The page editor's view: scrolling, zoom, painting with the page frame and
// the selection trackers, deleting, drawing order and drops.
#include "report/reportpe.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "report/drawmode.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportmath.h"
#include "report/style.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/translate.h"

namespace {

const char kItemModelFormat[] = "application/x-qabstractitemmodeldatalist";
const double kZoomStep = 1.1;
const double kZoomMax = 2.0;
const double kZoomMin = 0.2;
const double kZoomNormal = 0.75;
const int kFadeFrameMs = 30;

CReportPE::Asker &asker()
{
    // One instance for all editors, created at first use, so it is ready even if setAsker() runs
    // during static initialisation. It starts empty, and deleting needs one to be set.
    static CReportPE::Asker instance;
    return instance;
}

} // namespace

void CReportPE::setAsker(const Asker &value)
{
    asker() = value;
}

void CReportPE::updateView()
{
    updateScrollRanges();
    viewport()->update();
}

void CReportPE::updateScrollRanges()
{
    const double pageWidth = currentPage ? currentPage->width : 0;
    const double pageHeight = currentPage ? currentPage->height : 0;
    // A page 600 wide at zoom 0.75 with a margin of 20 takes 490 pixels; a viewport of 300 then
    // scrolls from 0 to 190. A size beyond int range becomes 0 and leaves nothing to scroll.
    const qint64 zw = truncToInt(std::round(pageWidth * zoom + 2 * viewMargin));
    const qint64 zh = truncToInt(std::round(2 * viewMargin + zoom * pageHeight));
    const int vw = viewport()->width();
    const int vh = viewport()->height();
    horizontalScrollBar()->setRange(0, int(std::max<qint64>(0, std::min<qint64>(zw - vw, 0x7FFFFFFF))));
    horizontalScrollBar()->setPageStep(vw / 2);
    horizontalScrollBar()->setSingleStep(8);
    verticalScrollBar()->setRange(0, int(std::max<qint64>(0, std::min<qint64>(zh - vh, 0x7FFFFFFF))));
    verticalScrollBar()->setPageStep(vh / 2);
    verticalScrollBar()->setSingleStep(8);
    // Grid lines at every second snap step.
    drawMode->gridStepX = gridOn == 1 ? 2 * gridStepX : 0;
    drawMode->gridStepY = gridOn == 1 ? 2 * gridStepY : 0;
}

void CReportPE::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRanges();
}

void CReportPE::OnZoomIn()
{
    // Capped steps are not retraced: 1.9 goes to 2.0, not 2.09, and zooming out from there gives
    // about 1.82.
    zoom = std::min(zoom * kZoomStep, kZoomMax);
    updateView();
}

void CReportPE::OnZoomOut()
{
    zoom = std::max(zoom / kZoomStep, kZoomMin);
    updateView();
}

void CReportPE::OnZoomNormal()
{
    zoom = kZoomNormal;
    updateView();
}

void CReportPE::OnGrid()
{
    // Only 1 means on; any other stored value counts as off and is switched to 1. Snapping follows
    // the same rule.
    gridOn = gridOn == 1 ? 0 : 1;
    updateView();
}

void CReportPE::OnSnap()
{
    snapOn = snapOn == 1 ? 0 : 1;
}

void CReportPE::OnBoundaries()
{
    // The page's size and grid are unaffected, so a repaint is enough.
    drawMode->boundaries = !drawMode->boundaries;
    viewport()->update();
}

void CReportPE::OnFadeTimer()
{
    viewport()->update();
}

void CReportPE::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    renderView(painter);
}

void CReportPE::renderView(QPainter &painter)
{
    if (!currentPage) {
        painter.fillRect(QRect(QPoint(0, 0), viewport()->size()), palette().window());
        return;
    }
    const QTransform view = calcDocViewTransform();
    // The page's rectangle in viewport pixels, which the frame is laid out around.
    const QRectF pageRect = view.mapRect(QRectF(0, 0, currentPage->width, currentPage->height));
    const CAppStyle *appStyle = settings ? settings->style : nullptr;
    // Without a style drawPageFrame() paints nothing, so the surroundings need a plain background
    // first.
    if (!appStyle)
        painter.fillRect(QRect(QPoint(0, 0), viewport()->size()), palette().window());
    // Only the page is drawn in page units. The painter is back in its former state for the frame,
    // which works in pixels, and for the trackers, which are given the view transform. The frame
    // comes after the page so that it can cover what reaches past the page's edges.
    painter.save();
    painter.setTransform(view);
    currentPage->draw(&painter, drawMode, style, true);
    painter.restore();
    drawPageFrame(painter, pageRect);
    drawTrackers(painter, view);
}

void CReportPE::drawPageFrame(QPainter &painter, const QRectF &pageRect)
{
    const CAppStyle *appStyle = settings ? settings->style : nullptr;
    if (!appStyle)
        return;
    const CAppStyle::SPage &f = appStyle->page;
    const int vw = viewport()->width();
    const int vh = viewport()->height();
    // Whole pixels let neighbouring pieces share exact edges. Values may be negative or beyond the
    // viewport when the page is scrolled or zoomed.
    const int L = truncToInt(pageRect.left());
    const int T = truncToInt(pageRect.top());
    const int R = truncToInt(pageRect.right());
    const int B = truncToInt(pageRect.bottom());
    const int lw = f.imgLeft.width();
    const int rw = f.imgRight.width();
    const int th = f.imgTop.height();
    const int bh = f.imgBottom.height();
    // Each corner has its own picture; the fills use the top-left's size
    // for the left side and the right-hand pictures for the right.
    const int cwl = f.imgLeftTop.width();
    const int chl = f.imgLeftTop.height();
    const int cwr = f.imgRightTop.width();
    const int chr = f.imgRightTop.height();
    const int cwlb = f.imgLeftBottom.width();
    const int chlb = f.imgLeftBottom.height();
    const int cwrb = f.imgRightBottom.width();
    const int chrb = f.imgRightBottom.height();

    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The four plain fills reach one or two pixels under the corner pictures, which are drawn last
    // and cover the overlap.
    painter.fillRect(QRect(0, 0, L - cwl + 2, T - chl + 2), f.clrLeftTop);
    painter.fillRect(QRect(R + cwr - 1, 0, vw - R - cwr + 2, T - chr + 2), f.clrRightTop);
    painter.fillRect(QRect(0, B + chlb - 1, L - cwlb + 2, vh - B - chlb + 2), f.clrLeftBottom);
    painter.fillRect(QRect(R + cwrb - 1, B + chrb - 1, vw - R - cwrb + 2, vh - B - chrb + 2), f.clrRightBottom);

    // Picks the first or last pixel line of a picture; stretched outward it continues the
    // picture's edge to the viewport's border.
    auto column = [](const QImage &img, bool last) {
        return img.isNull() ? QRect() : QRect(last ? img.width() - 1 : 0, 0, 1, img.height());
    };
    auto row = [](const QImage &img, bool last) {
        return img.isNull() ? QRect() : QRect(0, last ? img.height() - 1 : 0, img.width(), 1);
    };
    auto stretch = [&painter](const QRect &target, const QImage &img, const QRect &source) {
        // With the page close to the border a target can be empty or negative: L = 5 and a left
        // picture 12 wide give -7, and the strip is left out.
        if (!img.isNull() && target.width() > 0 && target.height() > 0)
            painter.drawImage(target, img, source);
    };
    // Outermost pixel lines out to the viewport's border.
    stretch(QRect(0, T, L - lw, B - T), f.imgLeft, column(f.imgLeft, false));
    stretch(QRect(R + rw, T, vw - R - rw, B - T), f.imgRight, column(f.imgRight, true));
    stretch(QRect(L, 0, R - L, T - th), f.imgTop, row(f.imgTop, false));
    stretch(QRect(L, B + bh, R - L, vh - B - bh), f.imgBottom, row(f.imgBottom, true));
    stretch(QRect(0, T - chl, L - cwl, chl), f.imgLeftTop, column(f.imgLeftTop, false));
    stretch(QRect(0, B, L - cwlb, chlb), f.imgLeftBottom, column(f.imgLeftBottom, false));
    stretch(QRect(R + cwr, T - chr, vw - R - cwr, chr), f.imgRightTop, column(f.imgRightTop, true));
    stretch(QRect(R + cwrb, B, vw - R - cwrb, chrb), f.imgRightBottom, column(f.imgRightBottom, true));
    stretch(QRect(L - cwl, 0, cwl, T - chl), f.imgLeftTop, row(f.imgLeftTop, false));
    stretch(QRect(R, 0, cwr, T - chr), f.imgRightTop, row(f.imgRightTop, false));
    stretch(QRect(L - cwlb, B + chlb, cwlb, vh - B - chlb), f.imgLeftBottom, row(f.imgLeftBottom, true));
    stretch(QRect(R, B + chrb, cwrb, vh - B - chrb), f.imgRightBottom, row(f.imgRightBottom, true));
    // The edges along the page, then the corners.
    stretch(QRect(L - lw, T, lw, B - T), f.imgLeft, f.imgLeft.rect());
    stretch(QRect(R, T, rw, B - T), f.imgRight, f.imgRight.rect());
    stretch(QRect(L, T - th, R - L, th), f.imgTop, f.imgTop.rect());
    stretch(QRect(L, B, R - L, bh), f.imgBottom, f.imgBottom.rect());
    // Corners keep their own size and are not stretched.
    painter.drawImage(QPoint(L - cwl, T - chl), f.imgLeftTop);
    painter.drawImage(QPoint(R, T - chr), f.imgRightTop);
    painter.drawImage(QPoint(L - cwlb, B), f.imgLeftBottom);
    painter.drawImage(QPoint(R, B), f.imgRightBottom);
    painter.restore();
}

void CReportPE::drawTrackers(QPainter &painter, const QTransform &view)
{
    // At rest each selected frame shows its tracker. While fades are queued, only the fading
    // objects are drawn, each at its own opacity.
    if (fades.list.isEmpty()) {
        for (CREPageItem *item : currentPage->items) {
            if (item->kind == CREPageItem::KindFrame && item->selected)
                item->drawTracker(&painter, view, style);
        }
        return;
    }
    for (STrackerAnim *fade : fades.list) {
        // A fade advances by one step per paint, not by elapsed time, so other repaints move it on
        // too.
        if (fade->remaining > 0)
            --fade->remaining;
        const double part = fade->frames > 0 ? double(fade->remaining) / fade->frames : 0;
        painter.save();
        // Counted down before drawing: a fade-in of 5 frames starts at 0.2 and reaches 1 on the
        // fifth paint; a fade-out of 3 goes through about 0.67 and 0.33 to 0.
        painter.setOpacity(fade->fadeIn ? 1 - part : part);
        fade->item->drawTracker(&painter, view, style);
        painter.restore();
    }
    // Finished fades are removed from the back, so that the indices still to visit stay valid.
    for (int i = fades.list.size() - 1; i >= 0; --i) {
        if (fades.list.at(i)->remaining == 0)
            delete fades.list.takeAt(i);
    }
    // Started even when the last fade has just been removed: the paint that follows finds the list
    // empty and draws the trackers at rest.
    m_fadeTimer->start(kFadeFrameMs);
}

void CReportPE::dropFades(CREPageItem *item)
{
    for (int i = fades.list.size() - 1; i >= 0; --i) {
        // A null item drops all fades. They hold plain pointers to their objects, so this has to
        // run before an object is deleted.
        if (!item || fades.list.at(i)->item == item)
            delete fades.list.takeAt(i);
    }
}

void CReportPE::queueFade(CREPageItem *item, bool fadeIn)
{
    for (const STrackerAnim *fade : fades.list) {
        // One fade per object: one already running goes on, and the new request is ignored.
        if (fade->item == item)
            return;
    }
    STrackerAnim *fade = new STrackerAnim;
    fade->remaining = fadeIn ? 5 : 3;
    fade->frames = fade->remaining;
    fade->fadeIn = fadeIn;
    fade->item = item;
    fades.list.append(fade);
}

void CReportPE::keyPressEvent(QKeyEvent *event)
{
    // Deleting waits for the end of a drag, since the drag works on the selected object. The key
    // is passed to the base class in either case.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && m_mouseState == Idle
        && currentPage)
        deleteSelectedItems();
    QAbstractScrollArea::keyPressEvent(event);
}

void CReportPE::deleteSelectedItems()
{
    if (!currentPage)
        return;
    QList<CREPageItem *> selected;
    currentPage->getSelected(selected, false);
    if (selected.isEmpty())
        return;
    QWidget *owner = parentWidget();
    // Climbs at most two levels above the parent and stops at a widget without a parent, so owner
    // is null only when the editor itself has none.
    for (int i = 0; i < 2 && owner && owner->parentWidget(); ++i)
        owner = owner->parentWidget();
    const QString title = CTranslate::t(QStringLiteral("Question"));
    const QString text = CTranslate::t(QStringLiteral("Are You sure?")) + QStringLiteral("\r\n")
                         + CTranslate::t(QStringLiteral("Do You want to delete selected item?"));
    // With no asker set nothing can confirm the question, so nothing is deleted.
    if (!asker() || !asker()(title, text, settings, owner))
        return;
    for (CREPageItem *item : selected) {
        // Fades and m_current point at the object and must let go of it before the delete; it also
        // leaves the page's list first, so that no paint can reach it.
        dropFades(item);
        if (m_current == item)
            m_current = nullptr;
        currentPage->items.removeOne(item);
        delete item;
    }
    // The block references left are numbered again in their order.
    QList<CREPageItem *> references = currentPage->blockReferences();
    // Orders 0, 1 and 2 with 1 deleted become 0 and 1. References with equal orders keep their
    // sequence.
    std::stable_sort(references.begin(), references.end(),
                     [](const CREPageItem *a, const CREPageItem *b) { return a->order < b->order; });
    for (int i = 0; i < references.size(); ++i)
        references.at(i)->order = i;
    emit selectionChanged();
    viewport()->update();
}

void CReportPE::moveToFrontSelItems()
{
    moveSelectedToEnd(true);
}

void CReportPE::moveToBackSelItems()
{
    moveSelectedToEnd(false);
}

void CReportPE::moveSelectedToEnd(bool front)
{
    if (!currentPage)
        return;
    QList<CREPageItem *> selected;
    currentPage->getSelected(selected, false);
    // Each object goes to the outermost place in turn, so the one handled last ends up outermost.
    // The end of the list is the front, its beginning the back.
    for (CREPageItem *item : selected) {
        currentPage->items.removeOne(item);
        if (front)
            currentPage->items.append(item);
        else
            currentPage->items.prepend(item);
    }
    viewport()->update();
}

bool CReportPE::acceptsSource(const QObject *source)
{
    // A drag from another program has no source object here.
    return source && source->isWidgetType();
}

bool CReportPE::dropPayload(const QMimeData *data, QPoint pos, QObject *source)
{
    // Only the format's presence is checked. The data is not decoded here; the signal carries just
    // the position, and its receiver has to know what is being dragged.
    if (!data || !data->hasFormat(QLatin1String(kItemModelFormat)) || !acceptsSource(source))
        return false;
    emit itemDropped(pos);
    return true;
}

void CReportPE::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QLatin1String(kItemModelFormat)) && acceptsSource(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CReportPE::dragMoveEvent(QDragMoveEvent *event)
{
    // The format was checked when the drag entered, so the source is enough here; the drop checks
    // both again.
    if (acceptsSource(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CReportPE::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

void CReportPE::dropEvent(QDropEvent *event)
{
    // The action is accepted only after itemDropped() has been emitted; a refused payload emits
    // nothing.
    if (dropPayload(event->mimeData(), event->pos(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}
