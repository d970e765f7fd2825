// Writing and reading a whole report document (report files and card
// templates share this form).
#include "report/reportpe.h"

#include <QDataStream>

#include "report/drawmode.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportfolder.h"
#include "report/reportstream.h"
#include "settings/translate.h"

namespace {

const int kVersion = CReportFolder::kVersion;
// width, height and item count of the oldest page record
const int kMinPageBytes = 20;

} // namespace

int CReportPE::save(QDataStream &out)
{
    if (reports.isEmpty() || reports.first()->pages.isEmpty())
        return -1;
    out.setVersion(QDataStream::Qt_4_6);
    out.setByteOrder(QDataStream::BigEndian);
    CREPage *first = reports.first()->pages.first();
    first->generateThumbnail(true);
    CReportFolder::writeMarker(out);
    out << qint32(kVersion) << reportName << qint32(1)
        << (first->thumbnail ? *first->thumbnail : QImage());
    first->generateThumbnail(false);

    out << qint32(gridOn) << qint32(snapOn) << qint32(drawMode->boundaries ? 1 : 0) << gridStepX
        << gridStepY;

    // A reference names its block by index. One that names no block of this
    // document (its block deleted from the list, or none linked when it was
    // read) is stored as -1, so that it cannot name a block added later.
    for (SPReport *report : reports) {
        for (CREPage *page : report->pages) {
            for (CREPageItem *content : page->blockReferences())
                content->slot = content->blockPage ? blocks.indexOf(content->blockPage) : -1;
        }
    }

    out << qint32(blocks.size());
    for (const CREPage *block : blocks)
        block->save(out);
    out << qint32(reports.size());
    for (const SPReport *report : reports) {
        out << qint32(report->pages.size());
        for (const CREPage *page : report->pages)
            page->save(out);
    }
    if (out.status() != QDataStream::Ok)
        return -1;
    return 0;
}

int CReportPE::load(QDataStream &in)
{
    currentPage = nullptr;
    CReportReader reader(in);
    if (!CReportFolder::readMarker(reader))
        return -1;
    const int version = reader.readInt();
    if (!reader.ok() || version > kVersion) {
        newReport();
        return -1;
    }

    clear();
    reportName = reader.readString();
    reader.readInt();   // constant 1
    reader.readImage(); // the preview of list views
    if (version >= 257) {
        gridOn = reader.readInt();
        snapOn = reader.readInt();
        if (version >= 262)
            drawMode->boundaries = reader.readInt() != 0;
        gridStepX = reader.readNumber();
        gridStepY = reader.readNumber();
    }
    if (version >= 258) {
        const int count = reader.readCount(kMinPageBytes);
        for (int i = 0; i < count && reader.ok(); ++i) {
            CREPage *block = new CREPage(style, file);
            blocks.append(block);
            if (block->load(reader, version))
                block->generateThumbnail(false);
        }
    }
    const int reportCount = reader.readCount(4);
    for (int i = 0; i < reportCount && reader.ok(); ++i) {
        SPReport *report = new SPReport;
        reports.append(report);
        const int pageCount = reader.readCount(kMinPageBytes);
        for (int j = 0; j < pageCount && reader.ok(); ++j) {
            CREPage *page = new CREPage(style, file);
            report->pages.append(page);
            page->load(reader, version);
        }
    }
    if (!reader.ok()) {
        newReport();
        return -1;
    }

    for (SPReport *report : reports) {
        for (CREPage *page : report->pages) {
            for (CREPageItem *content : page->blockReferences()) {
                if (content->slot >= 0 && content->slot < blocks.size()) {
                    CREPage *block = blocks.at(content->slot);
                    content->fieldId = blockKey(block);
                    content->blockPage = block;
                    content->blockThumbnail = block->thumbnail;
                } else {
                    // No such block: the reference stays unlinked and its
                    // stale key cannot match a block of this document.
                    content->fieldId = QString("");
                    content->blockPage = nullptr;
                    content->blockThumbnail = nullptr;
                }
            }
            page->generateThumbnail(false);
        }
    }

    // A file whose first report has no page keeps what it holds and gets the
    // page of a new document.
    if (reports.isEmpty())
        reports.append(new SPReport);
    if (reports.first()->pages.isEmpty()) {
        CREPage *page = new CREPage(style, file);
        page->name = CTranslate::t(QStringLiteral("Untitled"));
        reports.first()->pages.append(page);
    }
    currentPage = reports.first()->pages.first();
    if (version <= 257)
        currentPage->name = CTranslate::t(QStringLiteral("Pages"));
    zoom = 0.75;
    updateView();
    return 0;
}
