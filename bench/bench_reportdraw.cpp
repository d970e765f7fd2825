// Report drawing benchmark: the path the card view and printing call per
// card and per page. A card of 20 record fields and one QR code is bound to
// an item and drawn into a 300 x 300 picture, again and again; then one A4
// page (the same card placed 6 times) at 300 dpi.
//
//   bench_reportdraw [draws] [items]      (default 1000 draws, 1000 items)
//
// Baseline, same run: every record field is laid out by a rich-text label
// made for that field and that paint (one widget per field per paint).
// Times are medians of 5 rounds; memory is the rise of peak resident memory.
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "collection/datafile.h"
#include "collection/storage.h"
#include "measure.h"
#include "report/drawmode.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"
#include "report/style.h"
#include "settings/appsettings.h"
#include "textcollection.h"

namespace {

const int kFields = 20;

// A 300 x 300 unit card: 20 fields in two columns and a QR code of field 0.
CREPage *buildCard(CReportPE &doc)
{
    CREPage *card = doc.addBlock(QSizeF(300, 300), QStringLiteral("Card"));
    doc.currentPage = card;
    const QTransform toView = doc.calcDocViewTransform();
    for (int f = 0; f < kFields; ++f) {
        const QPointF at(5 + (f % 2) * 110, 5 + (f / 2) * 28);
        CREPageItem *field = doc.addDataItem(QString("Field %1").arg(f), toView.map(at).toPoint(), QSize(105, 26));
        field->fieldId = QString("f%1").arg(f);
        field->font.setPointSize(8);
    }
    CREPageItem *qr = doc.addDataItem(QString(), toView.map(QPointF(225, 5)).toPoint(), QSize(70, 70));
    qr->kind = CREPageItem::KindBarcode;
    qr->fieldId = QStringLiteral("f0");
    qr->alignment = 4;
    return card;
}

// The baseline's record field: a label per field per paint.
void drawWithLabels(QPainter *painter, CREPage *card, CDrawMode *mode, CStyle *style)
{
    for (CREPageItem *frame : card->items) {
        CREPageItem *content = frame->child;
        if (content->kind != CREPageItem::KindRecordField) {
            frame->draw(painter, mode, style, nullptr, false);
            continue;
        }
        const double s = 6;
        QLabel label;
        label.setWordWrap(true);
        label.resize(int(content->size.width() * s), int(content->size.height() * s));
        label.setStyleSheet("QLabel { background-color : transparent }");
        QFont font = content->font;
        font.setPointSize(int(font.pointSize() * s));
        label.setFont(font);
        label.setText(CDataFile::styleToHtml(content->text, font, content->color, content->alignment));
        painter->save();
        painter->setTransform(frame->transform, true);
        painter->scale(1 / s, 1 / s);
        label.render(painter, QPoint(0, 0), QRegion(0, 0, label.width(), label.height()),
                     QWidget::DrawWindowBackground | QWidget::DrawChildren);
        painter->restore();
    }
}

void report(const char *name, int draws, const std::function<void()> &round)
{
    const SRunStats stats = measureRuns(5, round);
    const double m = stats.medianSeconds;
    std::printf("%-34s median %.3f s (%.2f ms per draw), peak +%.1f MB\n", name, m, m * 1e3 / draws, stats.peakMB);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int draws = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int items = argc > 2 ? std::max(1, atoi(argv[2])) : 1000;

    QTemporaryDir dir;
    CAppSettings settings;
    CStorageSettings storageSettings;
    storageSettings.imageFolder = dir.path() + "/coll/";
    storageSettings.thumbFolder = dir.path() + "/cache/";
    CStorage storage(nullptr, storageSettings);
    CDataFile data(&storage, &settings);
    fillTextCollection(data, kFields, items);
    CReportPE doc(&data, &settings);
    CREPage *card = buildCard(doc);

    std::printf("card of %d fields and a QR code, %d draws into 300 x 300, %d items\n", kFields, draws, items);
    QImage picture(300, 300, QImage::Format_ARGB32_Premultiplied);
    CDrawMode printMode(false, true, true, &data);
    const QRectF target(0, 0, 300, 300);

    // Binds item i % items to the card, then paints it the given way.
    auto bindAndPaint = [&](const std::function<void(QPainter &)> &paint) {
        for (int i = 0; i < draws; ++i) {
            card->recordIndex = i % items;
            card->pageNumber = i + 1;
            card->prefillData();
            picture.fill(Qt::white);
            QPainter painter(&picture);
            paint(painter);
        }
    };
    report("baseline: label per field", draws, [&] {
        bindAndPaint([&](QPainter &painter) {
            painter.setTransform(CREPage::targetTransform(card->width, card->height, target, nullptr));
            drawWithLabels(&painter, card, &printMode, doc.style);
        });
    });
    report("card: bind + draw", draws, [&] {
        bindAndPaint([&](QPainter &painter) { card->draw(&painter, target, &printMode, doc.style, true); });
    });

    // An A4 page holding the card 6 times, each reference bound to its own item.
    doc.currentPage = doc.reports.first()->pages.first();
    CREPage *page = doc.currentPage;
    const QTransform toView = doc.calcDocViewTransform();
    for (int i = 0; i < 6; ++i) {
        CREPageItem *ref = doc.addBlockItem(card, toView.map(QPointF(10 + (i % 2) * 310, 10 + (i / 2) * 310)).toPoint());
        ref->blockPage = card;
        ref->fieldId = CReportPE::blockKey(card);
        ref->recordIndex = i % items;
        ref->pageNumber = 1;
    }
    QImage a4(2480, 3508, QImage::Format_ARGB32_Premultiplied);
    std::printf("A4 page, 6 cards, at 300 dpi (%d x %d)\n", a4.width(), a4.height());
    report("A4 page: bind + draw", 1, [&] {
        page->recordIndex = 0;
        page->pageNumber = 1;
        page->prefillData();
        a4.fill(Qt::white);
        QPainter painter(&a4);
        page->draw(&painter, QRectF(0, 0, a4.width(), a4.height()), &printMode, doc.style, true);
    });
    return 0;
}
