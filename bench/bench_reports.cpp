// Report benchmark: the PDF table of every listed item and the item pages as
// PDF, both through the main window's commands, for the mixed-type load
// (every field listed). Baseline: the toolkit printing a plain table of the
// same rows and columns from one HTML string, and one web page rendered
// per item without our controller.
//
//   bench_reports [items] [item pages]     (defaults 2000 and 100)
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QWebFrame>
#include <QWebPage>

#include <cstdio>

#include "benchgenerator.h"
#include "benchwindow.h"
#include "browse/itemtable.h"
#include "browse/listwidget.h"
#include "dialogs/infodlgwin.h"
#include "itempane/itempreview.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "mainwindow/vuzerized.h"
#include "measure.h"
#include "peakmemory.h"
#include "seams/uiseam.h"

namespace {

void report(const char *what, double ms)
{
    std::printf("%-52s %9.1f ms  peak %8ld KiB\n", what, ms, peakKiB());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!pkbench::prepareHome(home))
        return 1;
    QApplication app(argc, argv);
    const int count = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 2000;
    const int pageItems = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 100;

    PK window;
    CVuzerized *c = pkbench::quietController(window);
    CDataFile *data = c->m_dataFile;
    pkbench::buildCollection(*data, count, false, false);
    data->fileName = QStringLiteral("bench.qvd");
    data->folder = home.path();
    data->genLocalData();
    c->UpdateList(false);
    // The generated collection has no layout: an item page that shows the
    // title and value of every field.
    QString itemPage = QStringLiteral("<html><body>");
    for (const CDataFile::sdtype &field : data->doc.fields)
        itemPage += QStringLiteral("<p><b>%%%VAR%1,0%%%</b>: %%%VAR%1,1%%%</p>").arg(field.fieldId);
    c->m_itemPreview->m_template = itemPage + QStringLiteral("</body></html>");
    const int columns = data->doc.fields.size();
    std::printf("%d items x %d fields listed; item pages of %d items\n", count, columns, pageItems);

    // The table through the command: no selection, so every row; the
    // margins box answered.
    const QString table = home.path() + QStringLiteral("/table.pdf");
    const SRunStats command = measureRuns(3, [&]() {
        CUiSeam::setScriptedPaths({{table}});
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        c->genPDFReport();
    });
    report("PDF table, every row (median of 3)", command.medianSeconds * 1000);

    // Baseline: the same number of cells printed by the toolkit alone.
    QString html = QStringLiteral("<table border=\"1\">");
    for (int row = 0; row < count; ++row) {
        html += QStringLiteral("<tr>");
        for (int column = 0; column < columns; ++column)
            html += QStringLiteral("<td>value %1</td>").arg(row);
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    const SRunStats plain = measureRuns(3, [&]() {
        QTextDocument document;
        document.setHtml(html);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(home.path() + QStringLiteral("/plain.pdf"));
        document.print(&printer);
    });
    report("baseline: toolkit prints a plain table (median of 3)", plain.medianSeconds * 1000);

    // Item pages: the first pageItems rows selected, run to the end.
    CItemTable *grid = c->m_listWidget->m_table;
    const QString pages = home.path() + QStringLiteral("/pages.pdf");
    const SRunStats itemPages = measureRuns(3, [&]() {
        grid->clearSelection();
        for (int row = 0; row < qMin(pageItems, grid->rowCount()); ++row)
            grid->selectionModel()->select(grid->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        CUiSeam::setScriptedPaths({{pages}});
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        c->OnSavePDFItem();
        while (c->m_reportRunning)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
    report("item pages as PDF (median of 3)", itemPages.medianSeconds * 1000);
    std::printf("item pages written: %lld bytes\n", QFileInfo(pages).size());

    // Baseline: one plain page per item loaded and painted onto A4.
    const SRunStats webPages = measureRuns(3, [&]() {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(300);
        printer.setOutputFileName(home.path() + QStringLiteral("/web.pdf"));
        QPainter painter(&printer);
        QWebPage page;
        for (int i = 0; i < pageItems; ++i) {
            bool loaded = false;
            QObject::connect(&page, &QWebPage::loadFinished, [&loaded]() { loaded = true; });
            page.mainFrame()->setHtml(QStringLiteral("<p>item %1</p>").arg(i));
            while (!loaded)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QObject::disconnect(&page, &QWebPage::loadFinished, nullptr, nullptr);
            if (i > 0)
                printer.newPage();
            page.setViewportSize(QSize(860, page.mainFrame()->contentsSize().height()));
            page.mainFrame()->render(&painter);
        }
    });
    report("baseline: plain web pages onto A4 (median of 3)", webPages.medianSeconds * 1000);
    return 0;
}
