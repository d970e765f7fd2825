// Report printing benchmark: a label report (one A4 page with record fields
// and a QR code, repeat count "All") written as a PDF file over N items by
// the report manager's PDF command, the program's own path with the save
// dialog and the margins box answered.
//
//   bench_reportprint [pages] [rounds] [command|baseline]
//                                        (default 500 pages, 3 rounds, both)
// Without the last argument each side runs in a process of its own, so that
// neither inherits the other's memory.
//
// Baseline, same run: the same pages bound the same way, each rendered into
// a new 32-bit ARGB picture made for that page (a picture allocated per page,
// and an alpha channel the PDF writer must look through for a soft mask).
// Prints the median time, the time per page, the PDF size per page and the
// rise of peak resident memory.
#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "collection/datafile.h"
#include "collection/storage.h"
#include "dialogs/infodlgwin.h"
#include "measure.h"
#include "report/drawmode.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"
#include "reports/customreport.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "textcollection.h"

namespace {

const int kFields = 6;

// An A4 label page: six record fields and a QR code of field 0.
void buildLabel(CReportPE &doc)
{
    CREPage *page = doc.currentPage;
    page->sequence = 0;
    const QTransform toView = doc.calcDocViewTransform();
    for (int f = 0; f < kFields; ++f) {
        CREPageItem *field = doc.addDataItem(QString("Field %1").arg(f),
                                             toView.map(QPointF(40, 40 + f * 90)).toPoint(), QSize(500, 80));
        field->fieldId = QString("f%1").arg(f);
        field->font.setPointSize(14);
    }
    CREPageItem *qr = doc.addDataItem(QString(), toView.map(QPointF(560, 40)).toPoint(), QSize(240, 240));
    qr->kind = CREPageItem::KindBarcode;
    qr->fieldId = QStringLiteral("f0");
}

double fileMB(const QString &path) { return QFileInfo(path).size() / (1024.0 * 1024.0); }

void report(const char *name, int pages, const SRunStats &stats, double mb)
{
    std::printf("%-30s median %7.2f s (%6.1f ms per page), %.3f MB per page, peak +%.1f MB\n", name,
                stats.medianSeconds, stats.medianSeconds * 1e3 / pages, mb / pages, stats.peakMB);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, atoi(argv[1])) : 500;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const QString which = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (which.isEmpty()) {
        std::printf("label report, %d pages to PDF at 300 dpi, %d rounds\n", pages, rounds);
        for (const char *side : {"baseline", "command"}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QString::number(pages), QString::number(rounds), QString::fromLatin1(side)});
            child.waitForFinished(-1);
            std::printf("%s", child.readAllStandardOutput().constData());
        }
        return 0;
    }

    QTemporaryDir dir;
    CAppSettings settings;
    CStorageSettings storageSettings;
    storageSettings.imageFolder = dir.path() + "/coll/";
    storageSettings.thumbFolder = dir.path() + "/cache/";
    QDir().mkpath(storageSettings.imageFolder);
    CStorage storage(nullptr, storageSettings);
    CDataFile data(&storage, &settings);
    data.folder = dir.path() + "/coll";
    data.doc.title = QStringLiteral("Labels");
    fillTextCollection(data, kFields, pages);

    QString folder = storage.getNamebyID(0, true);
    if (!folder.endsWith('/'))
        folder += '/';
    {
        CReportPE doc(&data, &settings);
        buildLabel(doc);
        QFile file(folder + "report1.pkr");
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QDataStream out(&file);
        out.setVersion(QDataStream::Qt_4_6);
        doc.save(out);
    }
    if (which == QLatin1String("command")) {
        CCustomReport manager(&data, &settings, nullptr);
        for (int i = 0; i < pages; ++i)
            manager.m_records << i;
        const QString pdf = dir.path() + "/labels.pdf";
        const SRunStats run = measureRuns(rounds, [&] {
            CUiSeam::setScriptedPaths({{pdf}});
            CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
            manager.OnPDF();
        });
        if (!QFile::exists(pdf))
            std::printf("the PDF command wrote nothing\n");
        report("PDF command: one RGB32 picture", pages, run, fileMB(pdf));
        return 0;
    }

    // Baseline: a fresh ARGB picture per page.
    const QString basePdf = dir.path() + "/baseline.pdf";
    const SRunStats baseline = measureRuns(rounds, [&] {
        CReportPE doc(&data, &settings);
        QFile file(folder + "report1.pkr");
        file.open(QIODevice::ReadOnly);
        QDataStream in(&file);
        in.setVersion(QDataStream::Qt_4_6);
        doc.load(in);
        QPrinter printer(QPrinter::HighResolution);
        printer.setResolution(300);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(basePdf);
        QPainter painter(&printer);
        const QRect pageRect = printer.pageRect(QPrinter::DevicePixel).toRect();
        CDrawMode mode(false, true, true, &data);
        CREPage *page = doc.currentPage;
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                printer.newPage();
            page->recordIndex = i;
            page->pageNumber = i + 1;
            page->prefillData();
            QImage picture(pageRect.size(), QImage::Format_ARGB32);
            picture.fill(Qt::white);
            QPainter pp(&picture);
            page->draw(&pp, QRectF(0, 0, picture.width(), picture.height()), &mode, doc.style, true);
            pp.end();
            painter.drawImage(QPoint(0, 0), picture);
            QApplication::processEvents();
        }
    });
    report("baseline: ARGB picture per page", pages, baseline, fileMB(basePdf));
    return 0;
}
