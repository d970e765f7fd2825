/*
 * Creates and tears down the report document held by the editor widget, and places data, picture
 * and block objects on the current page. The three functions that add items choose the content's
 * kind and its size in page units, then hand it to placeItem(), which maps the viewport point back
 * to the page through the inverse of calcDocViewTransform() and wraps the content in a frame. The
 * reports and blocks lists own the pages while currentPage only borrows one, so clear() resets the
 * borrowed pointers before it deletes.
 */
#include "report/reportpe.h"

#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "collection/datafile.h"
#include "report/drawmode.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportmath.h"
#include "report/style.h"
#include "settings/appsettings.h"
#include "settings/translate.h"

namespace {

// Longest side, in pixels, that addImageItem() keeps; larger pictures are scaled down to it.
const int kLargestPictureSide = 1024;

} // namespace

// settings may be null, and translation is then null too. style and drawMode must exist before
// newReport() runs, because it passes style to the first page and sets a flag in drawMode.
CReportPE::CReportPE(CDataFile *file, CAppSettings *settings, QWidget *parent)
    : QAbstractScrollArea(parent), file(file), settings(settings)
{
    translation = settings ? settings->translate : nullptr;
    drawMode = new CDrawMode(false, false, true, file);
    style = new CStyle(settings ? settings->style : nullptr);
    // Qt no longer erases the viewport before a repaint, so the paint code has to cover every
    // exposed pixel itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    viewport()->setAutoFillBackground(false);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    m_fadeTimer = new QTimer(this);
    // Each start gives one OnFadeTimer() call, so a further frame needs the timer started again.
    m_fadeTimer->setSingleShot(true);
    connect(m_fadeTimer, &QTimer::timeout, this, &CReportPE::OnFadeTimer);
    newReport();
}

CReportPE::~CReportPE()
{
    // The pages were built with the style pointer, so they go before the style does.
    clear();
    delete style;
    delete drawMode;
}

void CReportPE::newReport()
{
    clear();
    CREPage *page = new CREPage(style, file);
    page->name = CTranslate::t(QStringLiteral("Untitled"));
    SPReport *report = new SPReport;
    report->pages.append(page);
    reports.append(report);
    currentPage = page;
    reportName = CTranslate::t(QStringLiteral("New report"));
    fileName = QStringLiteral("untitled.pkr");
    gridOn = 1;
    snapOn = 1;
    drawMode->boundaries = true;
    gridStepX = 10;
    gridStepY = 10;
    zoom = 0.75;
    updateView();
}

void CReportPE::clear()
{
    // Running fades borrow frames of the pages, so they are dropped while those frames still
    // exist.
    dropFades(nullptr);
    m_mouseState = Idle;
    m_current = nullptr;
    currentPage = nullptr;
    for (SPReport *report : reports) {
        qDeleteAll(report->pages);
        delete report;
    }
    reports.clear();
    qDeleteAll(blocks);
    blocks.clear();
}

// Spare viewport space is split evenly to centre the page; when the page is larger there is none,
// and only margin and scroll position count. With width 800, zoom 0.75, viewport 1000 and no
// scrolling, zw is 620, fx is 380, hx is 190 and the x offset is 200.
QPointF CReportPE::calcDocViewTranslate()
{
    const double pageWidth = currentPage ? currentPage->width : 0;
    const double pageHeight = currentPage ? currentPage->height : 0;
    const int zw = truncToInt(std::round(pageWidth * zoom + 2 * viewMargin));
    const int zh = truncToInt(std::round(2 * viewMargin + zoom * pageHeight));
    const qint64 fx = qint64(viewport()->width()) - zw;
    const qint64 fy = qint64(viewport()->height()) - zh;
    // The halving is done on integers, so the offset stays on whole pixels.
    const double hx = fx >= 0 ? double(fx / 2) : 0;
    const double hy = fy >= 0 ? double(fy / 2) : 0;
    return QPointF(viewMargin - double(horizontalScrollBar()->value()) + hx,
                   viewMargin - double(verticalScrollBar()->value()) + hy);
}

QTransform CReportPE::calcDocViewTransform()
{
    const QPointF offset = calcDocViewTranslate();
    QTransform mapping;
    // The offset is set before the zoom so that it is not scaled itself: with offset 200 and zoom
    // 0.75, page x 100 lands on pixel 275.
    mapping.translate(offset.x(), offset.y());
    mapping.scale(zoom, zoom);
    return mapping;
}

QString CReportPE::blockKey(const CREPage *block)
{
    // The key is the block's address, so it is valid only while that block object lives.
    return QString::number(quintptr(block));
}

// Takes over content in every case: it is deleted when there is no current page, otherwise the new
// frame owns it. The caller gets the content back, not the frame.
CREPageItem *CReportPE::placeItem(CREPageItem *content, QPoint viewPos, double w, double h)
{
    if (!currentPage) {
        delete content;
        return nullptr;
    }
    bool invertible = false;
    const QTransform toView = calcDocViewTransform();
    const QTransform toPage = toView.inverted(&invertible);
    // A zoom of 0 cannot be inverted; the object then goes to the page's origin.
    dropPoint = invertible ? toPage.map(QPointF(viewPos)) : QPointF(0, 0);

    CREPageItem *frame = CREPageItem::wrapInFrame(content, w, h);
    frame->noScaleHandles = true;

    const double pageWidth = currentPage->width;
    const double pageHeight = currentPage->height;
    // Keeps the right and bottom edges one unit inside the page: at page width 600, an object 100
    // wide dropped at x 550 moves to 499.
    if (pageWidth < dropPoint.x() + w + 1)
        dropPoint.setX(pageWidth - w - 1);
    if (pageHeight < dropPoint.y() + h + 1)
        dropPoint.setY(pageHeight - h - 1);

    frame->move(dropPoint.x(), dropPoint.y());
    currentPage->moveToPage(frame);
    currentPage->items.append(frame);
    viewport()->update();
    return content;
}

CREPageItem *CReportPE::addDataItem(QString text, QPoint viewPos, QSize size)
{
    CREPageItem *content = new CREPageItem(file);
    content->kind = CREPageItem::KindRecordField;
    content->text = text;
    return placeItem(content, viewPos, size.width(), size.height());
}

CREPageItem *CReportPE::addImageItem(QImage &picture, QPoint viewPos)
{
    // Checked here because currentPage is read below, before placeItem() makes its own check.
    if (picture.isNull() || !currentPage)
        return nullptr;
    const int longer = std::max(picture.width(), picture.height());
    // The caller's picture is replaced by the smaller one. A 4096 x 2 picture gives f = 4 and
    // becomes 1024 x 1, since the lower bound stops the height from truncating to 0.
    if (longer > kLargestPictureSide) {
        const double f = double(longer) / kLargestPictureSide;
        const int scaledWidth = std::max(1, truncToInt(picture.width() / f));
        const int scaledHeight = std::max(1, truncToInt(picture.height() / f));
        picture = picture.scaled(scaledWidth, scaledHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    int offX = 0;
    int offY = 0;
    // The frame is fitted to a quarter of the page in each direction, for example a 200 x 250 box
    // on an 800 x 1000 page.
    const double s = calcFitScale(picture.width(), picture.height(), truncToInt(currentPage->width * 0.25),
                                  truncToInt(currentPage->height * 0.25), offX, offY);
    int w = truncToInt(picture.width() * s);
    int h = truncToInt(picture.height() * s);
    if (w <= 0)
        w = 1;
    if (h <= 0)
        h = 1;
    CREPageItem *content = new CREPageItem(file);
    content->kind = CREPageItem::KindPicture;
    content->image = picture;
    return placeItem(content, viewPos, w, h);
}

CREPageItem *CReportPE::addBlockItem(CREPage *block, QPoint viewPos)
{
    if (!block || !currentPage)
        return nullptr;
    // Counted before the new frame is added, so the first reference on a page gets order 0;
    // CReportPrintJob hands out records by this number.
    const int references = currentPage->blockReferences().size();
    const double pageWidth = currentPage->width;
    const double pageHeight = currentPage->height;
    int w = truncToInt(block->width);
    int h = truncToInt(block->height);
    // The limit matches the one-unit margin in placeItem(), so a block as large as the page is
    // shrunk to fit inside it.
    if (w >= pageWidth - 1 || h >= pageHeight - 1) {
        int offX = 0;
        int offY = 0;
        const double s = calcFitScale(w, h, truncToInt(pageWidth - 1), truncToInt(pageHeight - 1), offX, offY);
        w = std::max(1, truncToInt(block->width * s));
        h = std::max(1, truncToInt(block->height * s));
    }
    CREPageItem *content = new CREPageItem(file);
    content->kind = CREPageItem::KindBlock;
    content->order = references;
    content->slot = std::max(0, blocks.indexOf(block));
    return placeItem(content, viewPos, w, h);
}

CREPage *CReportPE::addBlock(QSizeF size, QString name)
{
    CREPage *block = new CREPage(style, file);
    block->width = size.width();
    block->height = size.height();
    block->name = name;
    blocks.append(block);
    return block;
}

// The page joins the first report, and currentPage stays as it was. Returns null when there is no
// report, as after clear().
CREPage *CReportPE::addPage(QSizeF size, QString name)
{
    if (reports.isEmpty())
        return nullptr;
    CREPage *page = new CREPage(style, file);
    page->width = size.width();
    page->height = size.height();
    page->name = name;
    reports.first()->pages.append(page);
    return page;
}
