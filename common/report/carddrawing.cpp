/*
 * Renders one item through the pages of a report document into a single picture. drawCard checks
 * its arguments, sizes the picture from the current page, then walks the pages of the reports: a
 * page it draws is bound to the item, fills in its contents and is painted over the page before,
 * so the last one drawn is the card. Nothing more is drawn after a page that consumes a record.
 * The binding is stored in the pages themselves, so a call changes doc.
 */
#include "report/carddrawing.h"

#include <QPainter>

#include <cmath>

#include "collection/storage.h"
#include "report/drawmode.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"
#include "report/reportprintjob.h"

namespace {
const double kUnitsPerPixel = 1.334;
// Larger cards are not drawn: a damaged template must not make the program
// allocate pictures its bytes cannot justify.
const qint64 kMaxCardPixels = 16LL * 1000 * 1000;
// A page that repeats while records remain.
const int kUnlimitedRepeats = 1000000;
} // namespace

QImage CCardDrawing::blankCard()
{
    QImage blank(10, 10, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    return blank;
}

QSize CCardDrawing::cardSize(const CREPage *page, double scale)
{
    if (!page)
        return QSize();
    const double w = page->width / kUnitsPerPixel * scale;
    const double h = page->height / kUnitsPerPixel * scale;
    // Checked before the casts, because converting a double that int cannot hold is undefined. The
    // invalid size returned here makes drawCard give the blank card. A page of 840 x 1188 at scale
    // 1 passes and gives 629 x 890.
    if (!std::isfinite(w) || !std::isfinite(h) || w < 0 || h < 0 || w > 1e6 || h > 1e6)
        return QSize();
    return QSize(int(w), int(h));
}

QImage CCardDrawing::drawCard(int id, CDataFile *dat, CReportPE *doc, double scale, bool highlight,
                              CDataFile::sFormulaElement *conditions, const QList<QImage> *icons)
{
    QImage result = blankCard();
    if (!dat || id < 0 || id >= dat->doc.items.size() || !doc || !doc->currentPage)
        return result;
    const QSize size = cardSize(doc->currentPage, scale);
    if (size.width() <= 0 || size.height() <= 0
        || qint64(size.width()) * size.height() > kMaxCardPixels)
        return result;

    // Premultiplied: the card view paints these many times a second.
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    CDrawMode mode(true, true, true, dat);
    // Declared outside the if because icons and iconPointers point into it until the last
    // setThumbImg call below.
    QList<QImage> stored;
    if (!icons && dat->storage) {
        stored = dat->storage->getThumbImage(id);
        icons = &stored;
    }
    QList<QImage *> iconPointers;
    if (icons) {
        for (const QImage &icon : *icons)
            iconPointers.append(const_cast<QImage *>(&icon));
    }

    int recordsUsed = 0;
    int pageNumber = 1;
    for (CReportPE::SPReport *report : qAsConst(doc->reports)) {
        for (CREPage *page : qAsConst(report->pages)) {
            if (recordsUsed != 0)
                break;
            // A card draws each page at most once, whatever its repeat count
            // (0 = up to kUnlimitedRepeats); a negative count skips the page.
            const int allowed = page->sequence == 0 ? kUnlimitedRepeats : page->sequence;
            if (allowed < 0)
                continue;
            page->highlight = conditions;
            if (icons)
                page->setThumbImg(iconPointers);
            page->recordIndex = id;
            page->pageNumber = pageNumber;
            // Needs the index, the page number and the icon pictures set above: it copies or
            // points to them while binding.
            page->prefillData();
            const bool consumes = CReportPrintJob::consumesRecord(page);
            for (CREPageItem *content : page->blockReferences()) {
                if (content->blockPage && !CReportPrintJob::consumesRecord(content->blockPage)) {
                    content->recordIndex = id;
                    content->pageNumber = pageNumber;
                    content->recordMark = 0;
                }
            }
            picture.fill(Qt::white);
            page->renderScale = scale;
            page->highlightOn = highlight;
            {
                // The inner scope ends the painter before result shares the picture's pixels; the
                // fill for a following page then detaches, so result keeps its own.
                QPainter painter(&picture);
                page->draw(&painter, QRectF(0, 0, size.width(), size.height()), &mode, doc->style,
                           true);
            }
            page->highlight = nullptr;
            result = picture;
            ++pageNumber;
            if (consumes)
                recordsUsed = 1;
        }
    }
    return result;
}
