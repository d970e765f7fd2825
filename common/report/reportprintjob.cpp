/*
 * Prints a report document to a paged device, drawing each page into a bitmap that is then copied
 * to the output. The calls go begin(), printPages(), end(), and an inactive painter makes the
 * later two return early. printPages() carries an index into m_records from page to page:
 * bindPage() assigns records from that index on and returns the first unused one, which decides
 * whether a page repeats, the next page follows or the run ends.
 */
#include "report/reportprintjob.h"

#include <QPagedPaintDevice>

#include <algorithm>

#include "report/drawmode.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"

namespace {
// A page with the repeat count 0 ("All") prints at most this many times.
const int kUnlimitedPrints = 1000000;
} // namespace

CReportPrintJob::CReportPrintJob(CReportPE *document, CDataFile *file, const QList<int> &records)
    : m_document(document), m_file(file), m_records(records)
{
}

// A null page consumes nothing, so bindPage() can pass a reference's blockPage without checking
// it.
bool CReportPrintJob::consumesRecord(const CREPage *page)
{
    if (!page)
        return false;
    for (const CREPageItem *frame : page->items) {
        const CREPageItem *content = frame ? frame->child : nullptr;
        if (!content)
            continue;
        if (content->kind == CREPageItem::KindRecordField
            || content->kind == CREPageItem::KindImageList
            || content->kind == CREPageItem::KindBarcode)
            return true;
    }
    return false;
}

bool CReportPrintJob::begin(QPagedPaintDevice *output, const QRect &pageRect)
{
    m_output = output;
    m_pageRect = pageRect;
    m_pagesPrinted = 0;
    if (!output || pageRect.width() < 1 || pageRect.height() < 1)
        return false;
    if (!m_painter.begin(output))
        return false;
    // RGB32: an opaque picture needs no soft mask in a PDF file.
    m_picture = QImage(pageRect.size(), QImage::Format_RGB32);
    // An image that cannot be allocated is null; closing the painter again makes printPages() do
    // nothing.
    if (m_picture.isNull()) {
        m_painter.end();
        return false;
    }
    return true;
}

// Needs next to be below the record count. With records {4, 7, 9}, next 0, a consuming page and
// two consuming references, the page gets 4, the references get 7 and 9, and 3 is returned.
int CReportPrintJob::bindPage(CREPage *page, int next, int pageNumber)
{
    const int n = m_records.size();
    page->recordIndex = m_records.at(next);
    page->pageNumber = pageNumber;
    page->prefillData();

    QList<CREPageItem *> waiting;
    for (CREPageItem *reference : page->blockReferences()) {
        if (consumesRecord(reference->blockPage)) {
            waiting.append(reference);
        } else {
            reference->recordIndex = m_records.first();
            reference->pageNumber = pageNumber;
            reference->recordMark = 0;
        }
    }
    // Equal numbers keep the order in which they lie on the page.
    std::stable_sort(waiting.begin(), waiting.end(),
                     [](const CREPageItem *a, const CREPageItem *b) { return a->order < b->order; });

    // When the page itself consumes nothing, the first waiting reference takes the record at next.
    int k = consumesRecord(page) ? next + 1 : next;
    for (CREPageItem *reference : waiting) {
        reference->pageNumber = pageNumber;
        if (k < n) {
            reference->recordIndex = m_records.at(k);
            reference->recordMark = 0;
            ++k;
        } else {
            // No record is left: the index still names an existing record, and the mark of -1
            // tells this reference from the bound ones.
            reference->recordIndex = m_records.first();
            reference->recordMark = -1;
        }
    }
    return k;
}

void CReportPrintJob::drawPage(CREPage *page, const QRect &pageRect)
{
    CDrawMode mode(false, true, true, m_file);
    QPainter picturePainter(&m_picture);
    page->draw(&picturePainter, QRectF(0, 0, m_picture.width(), m_picture.height()), &mode,
               m_document->style, true);
    // Ends drawing into the picture before it is copied to the output.
    picturePainter.end();
    m_painter.drawImage(pageRect.topLeft(), m_picture);
}

void CReportPrintJob::printPages(const std::function<bool(int)> &progress)
{
    const int n = m_records.size();
    // bindPage() reads the first record, so an empty list must not get past this point.
    if (!m_painter.isActive() || n == 0)
        return;
    // The painter draws in page-rectangle coordinates: its origin is the
    // printable area's corner.
    const QRect target(QPoint(0, 0), m_pageRect.size());
    int next = 0;
    int pageNumber = 1;
    for (CReportPE::SPReport *report : m_document->reports) {
        for (CREPage *page : report->pages) {
            // Running out of records ends the whole run, so later pages are not printed even if
            // they consume none.
            if (next >= n)
                return;
            if (!page || page->sequence < 0)
                continue;
            const int allowed = page->sequence == 0 ? kUnlimitedPrints : page->sequence;
            int prints = 0;
            while (next < n && prints < allowed) {
                int k = bindPage(page, next, pageNumber);
                // The device already starts on its first page; asking for a new one only before
                // later prints avoids a blank page at either end.
                if (pageNumber > 1)
                    m_output->newPage();
                // The picture is reused, so the previous page has to be wiped.
                m_picture.fill(Qt::white);
                // Setting k to n still lets this page be drawn, then stops both the repeat loop
                // and the page loops.
                if (progress && progress(k))
                    k = n;
                drawPage(page, target);
                ++m_pagesPrinted;
                ++pageNumber;
                ++prints;
                // next stays unchanged here, so the following page starts with the same record.
                if (k == next)
                    break; // nothing consumed: one print of this page
                next = k;
            }
        }
    }
}

// Returns false if begin() failed or the run was already ended.
bool CReportPrintJob::end()
{
    if (!m_painter.isActive())
        return false;
    return m_painter.end();
}
