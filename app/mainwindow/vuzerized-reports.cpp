// Reports from the item list: the report hub and its outputs (the PDF table,
// the HTML site, item pages, the report manager and the wizard route).

#include "mainwindow/vuzerized.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QTextDocument>
#include <QWebFrame>
#include <QWebPage>

#include <algorithm>
#include <cmath>

#include "browse/datagrid.h"
#include "browse/listwidget.h"
#include "collection/storage.h"
#include "dialogs/infodlgwin.h"
#include "itempane/itempreview.h"
#include "itempane/previewview.h"
#include "lookup/schemefiltermanager.h"
#include "reports/customreport.h"
#include "reports/customreportwin.h"
#include "reports/reportdlg.h"
#include "reports/reportdlgwin.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "settings/translate.h"
#include "widgets/progressdialog.h"

// ---- Report hub, PDF table and item pages ----

namespace {

// Width at which an item page is laid out, in web pixels.
const int kItemPageWidth = 860;
// Web rows of the neighbouring bands drawn above and below each band.
const int kBandOverlap = 30;
// Side of the box the table's thumbnails are fitted into.
const int kThumbBox = 80;

const char kTableHead[] = "<head><style type=\"text/css\">\r\ntd {\r\npadding: 4px 4px 4px 4px; }\r\n"
                          "th {\r\npadding: 4px 4px 4px 4px; } </style>"
                          " </head> <body> <table rules=\"all\" border=\"1\"> <thead>";
const char kTableSheet[] = "* {font-size: 8pt; } td {\r\npadding: 4px 4px 4px 4px; }\r\n"
                           "th {\r\npadding: 4px 4px 4px 4px; } ";

// A cell text as the table shows it: escaped, so that a value is printed as
// typed and never loads anything, with the rating's black stars as white ones.
QString tableCellHtml(const QVariant &display)
{
    const QString text = display.toString();
    if (!display.isValid() || text.isEmpty())
        return QStringLiteral("&nbsp;");
    return text.toHtmlEscaped().replace(QChar(0x2605), QStringLiteral("&#9734;"));
}

// Removes a file the program wrote, never anything but a plain file.
void removeWrittenFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile() && !info.isSymLink())
        QFile::remove(path);
}

}

QSet<int> CVuzerized::availableReports()
{
    // The HTML site and the two wizards are offered once they are connected
    // in OnReport below.
    return {CReportDlg::PdfTable, CReportDlg::ReportManager, CReportDlg::ItemPages};
}

void CVuzerized::OnReport()
{
    // The hub's window-modal progress keeps users out while item pages are
    // drawn; a call that slips through starts nothing.
    if (m_reportRunning)
        return;
    stopTmr();
    CReportDlgWin *window = new CReportDlgWin(m_dataFile, m_settings, this, availableReports());
    pkExecDialog(window);
    const int code = window->m_dlg->m_result;
    delete window;

    switch (code) {
    case CReportDlg::PdfTable:
        genPDFReport();
        break;
    case CReportDlg::ReportManager: {
        CCustomReportWin *manager = new CCustomReportWin(m_dataFile, m_settings, this);
        manager->m_dlg->m_itemList = m_listWidget;
        pkExecDialog(manager);
        delete manager;
        break;
    }
    case CReportDlg::ItemPages:
        OnGenFullPDFReport();
        break;
    // Not connected yet (offered disabled, see availableReports):
    // HtmlSite: genHTMLReport(false); ChecklistWizard: slotOnContentList(0);
    // CardsWizard: slotOnContentList(1).
    case CReportDlg::HtmlSite:
    case CReportDlg::ChecklistWizard:
    case CReportDlg::CardsWizard:
    default:
        break;
    }
    // Item pages go on drawing after this returns; their end resumes auto-save.
    if (m_reportRunning)
        m_reportResumesAutoSave = true;
    else
        startTmr();
}

QString CVuzerized::askReportPdfName()
{
    QString path = pkGetSaveFileName(this, CTranslate::t("Save Report to") + QStringLiteral(" PDF"),
                                     QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                     QStringLiteral("PDF ") + CTranslate::t("Files") + QStringLiteral(" (*.pdf)"));
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    return path;
}

bool CVuzerized::askAllRows(bool &closed)
{
    closed = false;
    const QItemSelectionModel *selection =
        m_listWidget ? m_listWidget->m_table->selectionModel() : nullptr;
    if (!selection || !selection->hasSelection())
        return true;
    const int answer = CInfoDlgWin::showAskMessagePrint(m_settings, this);
    closed = answer != 0 && answer != -1;
    return answer == -1;
}

void CVuzerized::applyPageMargins(QPrinter *printer) const
{
    printer->setPageMargins(QMarginsF(m_settings->marginLeft, m_settings->marginTop,
                                      m_settings->marginRight, m_settings->marginBottom),
                            QPageLayout::Millimeter);
}

void CVuzerized::showCantCreateFile()
{
    CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"), CTranslate::t("Can't create file!"), m_settings, this);
}

bool CVuzerized::isCompletePdf(const QString &path)
{
    // The last bytes name where the cross-reference table starts; a file cut
    // short by a full disk has no such end, or it points past the file.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 64)
        return false;
    file.seek(file.size() - 64);
    const QByteArray tail = file.read(64);
    const int mark = tail.lastIndexOf("startxref");
    if (mark < 0 || !tail.trimmed().endsWith("%%EOF"))
        return false;
    bool ok = false;
    const qint64 offset = tail.mid(mark + 9).replace("%%EOF", "").trimmed().toLongLong(&ok);
    if (!ok || offset <= 0 || offset >= file.size() || !file.seek(offset))
        return false;
    return file.read(4) == "xref";
}

void CVuzerized::genPDFReport()
{
    if (!m_listWidget)
        return;
    QString path = askReportPdfName();
    if (path.isEmpty())
        return;
    const CDataGrid *table = m_listWidget->m_table;
    const QAbstractItemModel *model = table->model();
    const QItemSelectionModel *selection = table->selectionModel();
    const QHeaderView *header = table->horizontalHeader();
    const QHeaderView *rowHeader = table->verticalHeader();

    const bool wasBusy = m_busy;
    m_busy = true;
    startCsvProgress(CTranslate::t("Generating report..."));
    delete m_reportDoc;
    m_reportDoc = new QTextDocument;
    QString html = QLatin1String(kTableHead);

    // Visible columns in displayed order; the one whose field is "thumb"
    // shows the items' thumbnails.
    QList<QPair<int, int>> columns; // visual, logical
    int thumbColumn = -1;
    int thumbType = -1;
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical))
            continue;
        columns.append(qMakePair(header->visualIndex(logical), logical));
        bool ok = false;
        const int field = model->headerData(logical, Qt::Horizontal, Qt::UserRole).toInt(&ok);
        if (ok && field >= 0 && field < m_doc->fields.size()
            && m_doc->fields.at(field).fieldId == QLatin1String("thumb")) {
            thumbColumn = logical;
            thumbType = m_doc->fields.at(field).type;
        }
    }
    std::sort(columns.begin(), columns.end());

    bool closed = false;
    const bool allRows = askAllRows(closed);
    bool canceled = closed;
    QList<int> rows;
    for (int visual = 0; visual < rowHeader->count() && !canceled; ++visual) {
        const int row = rowHeader->logicalIndex(visual);
        if (allRows || selection->isSelected(model->index(row, 0)))
            rows.append(row);
    }

    html += QStringLiteral("<tr>");
    for (const QPair<int, int> &column : columns)
        html += QStringLiteral("<th>")
                + model->headerData(column.second, Qt::Horizontal).toString().toHtmlEscaped()
                + QStringLiteral("</th>");
    html += QStringLiteral("</tr></thead><tbody>");

    const double step = rows.isEmpty() ? 0.0 : 100.0 / rows.size();
    double progress = 0.0;
    for (int i = 0; i < rows.size() && !canceled; ++i) {
        const int row = rows.at(i);
        html += QStringLiteral("<tr>");
        for (const QPair<int, int> &column : columns) {
            html += QStringLiteral("<td>");
            if (column.second != thumbColumn) {
                html += tableCellHtml(model->index(row, column.second).data(Qt::DisplayRole));
            } else if (thumbType == CDataFile::DT_ICON) {
                const int position = rowItemPosition(row);
                const QList<QImage> thumbs = position >= 0 ? m_storage->getThumbImage(position) : QList<QImage>();
                for (int k = 0; k < thumbs.size(); ++k) {
                    const QImage fitted = thumbs.at(k).scaled(kThumbBox, kThumbBox, Qt::KeepAspectRatio,
                                                              Qt::SmoothTransformation);
                    const QString address = QStringLiteral("mydata://i%1%2.jpg").arg(position).arg(k);
                    m_reportDoc->addResource(QTextDocument::ImageResource, QUrl(address), fitted);
                    html += QStringLiteral("<img border=\"1\" width=\"%1\" height=\"%2\" src=\"%3\" />")
                                .arg(fitted.width() / 2)
                                .arg(fitted.height() / 2)
                                .arg(address);
                }
            }
            html += QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
        if (m_stopReport) {
            canceled = true;
            break;
        }
        progress += step;
        m_progress->setValue(progress);
        QApplication::processEvents();
    }

    if (!canceled) {
        html += QStringLiteral("</tbody></table>");
        m_reportDoc->setDefaultStyleSheet(QLatin1String(kTableSheet));
        m_reportDoc->setHtml(html);
        canceled = CInfoDlgWin::showAskPageSettings(CTranslate::t("Margin"), m_settings, this) != 0;
    }
    if (!canceled) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        applyPageMargins(&printer);
        // The document's printing says nothing about failures: the file is
        // tried first and checked after.
        QFile probe(path);
        bool written = probe.open(QIODevice::WriteOnly);
        probe.close();
        if (written) {
            m_reportDoc->print(&printer);
            written = printer.printerState() != QPrinter::Error && isCompletePdf(path);
        }
        m_progress->hide();
        if (written) {
            pkOpenUrl(QUrl::fromLocalFile(path));
        } else {
            removeWrittenFile(path);
            showCantCreateFile();
        }
    }
    delete m_reportDoc;
    m_reportDoc = nullptr;
    m_progress->hide();
    m_busy = wasBusy;
}

QWebPage *CVuzerized::pdfPage()
{
    if (!m_pdfPage) {
        m_pdfPage = new QWebPage(this);
        CPreviewView::configurePage(m_pdfPage);
        // Templates come from add-ons: only local addresses load, so that a
        // page can neither call out nor tell anyone it was printed.
        m_pdfPage->setNetworkAccessManager(new CSchemeFilterManager(
            {QStringLiteral("file"), QStringLiteral("data"), QStringLiteral("qrc")}, m_pdfPage));
        QWebFrame *frame = m_pdfPage->mainFrame();
        frame->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
        frame->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
        // Queued: each item is drawn from the event loop, never inside the
        // load of the one before.
        connect(m_pdfPage, &QWebPage::loadFinished, this, &CVuzerized::OnGFPDFLoadFinished,
                Qt::QueuedConnection);
    }
    return m_pdfPage;
}

void CVuzerized::OnGenFullPDFReport()
{
    if (m_reportRunning)
        return;
    bool closed = false;
    const bool allRows = askAllRows(closed);
    if (closed)
        return;
    runItemPagesPdf(chosenItemPositions(allRows));
}

void CVuzerized::OnSavePDFItem()
{
    if (m_reportRunning)
        return;
    runItemPagesPdf(chosenItemPositions(false));
}

void CVuzerized::runItemPagesPdf(const QList<int> &positions)
{
    if (positions.isEmpty())
        return;
    const QString path = askReportPdfName();
    if (path.isEmpty())
        return;
    QPrinter *printer = new QPrinter(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setResolution(300);
    printer->setOutputFileName(path);
    printer->setPageSize(QPageSize(QPageSize::A4));
    if (CInfoDlgWin::showAskPageSettings(CTranslate::t("Margin"), m_settings, this) != 0) {
        delete printer;
        return;
    }
    applyPageMargins(printer);
    if (!startItemPages(printer, path, positions)) {
        delete printer;
        removeWrittenFile(path);
        showCantCreateFile();
    }
}

void CVuzerized::OnPrintItem()
{
    OnPrintPreview();
}

void CVuzerized::OnPrintPreview()
{
    if (m_reportRunning)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(300);
    printer.setPageSize(QPageSize(QPageSize::A4));
    if (CInfoDlgWin::showAskPageSettings(CTranslate::t("Margin"), m_settings, this) != 0)
        return;
    applyPageMargins(&printer);
    QPrintPreviewDialog *preview = new QPrintPreviewDialog(&printer, parentWidget());
    preview->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    connect(preview, &QPrintPreviewDialog::paintRequested, this, &CVuzerized::printPreview);
    preview->resize(350, 480);
    pkExecDialog(preview);
    delete preview;
}

void CVuzerized::printPreview(QPrinter *printer)
{
    if (m_reportRunning || !printer)
        return;
    const QList<int> positions = chosenItemPositions(false);
    if (positions.isEmpty() || !startItemPages(printer, QString(), positions))
        return;
    // The preview takes its pages when this returns: wait for the last one.
    QEventLoop loop;
    m_reportLoop = &loop;
    if (m_reportRunning)
        loop.exec();
    m_reportLoop = nullptr;
}

bool CVuzerized::startItemPages(QPrinter *printer, const QString &fileName, const QList<int> &positions)
{
    if (!m_itemPreview)
        return false;
    m_reportPainter = new QPainter;
    if (!m_reportPainter->begin(printer)) {
        delete m_reportPainter;
        m_reportPainter = nullptr;
        return false;
    }
    m_reportRows = positions;
    m_reportRowPos = 0;
    m_reportPrinter = printer;
    m_reportFileName = fileName;
    m_reportRunning = true;
    m_reportWasBusy = m_busy;
    m_busy = true;
    startCsvProgress(CTranslate::t("Generating report..."));
    m_progress->setRange(0, positions.size());
    m_progress->setValue(0);
    loadReportItem();
    return true;
}

void CVuzerized::loadReportItem()
{
    QString html;
    m_itemPreview->genItemHTML(html, m_dataFile, m_doc->items.value(m_reportRows.value(m_reportRowPos)));
    pdfPage()->mainFrame()->setHtml(html, m_itemPreview->m_baseUrl);
}

void CVuzerized::drawReportItem()
{
    QPrinter *printer = m_reportPrinter;
    QPainter *painter = m_reportPainter;
    // The painter's origin is the printable area's corner; x0, y0 are the
    // paper's corner in the same pixels.
    const QRect paper = printer->paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = printer->pageRect(QPrinter::DevicePixel).toRect();
    const int x0 = paper.x() - page.x();
    const int y0 = paper.y() - page.y();
    // Narrow paper would give a zero scale and band: both stay at least 1.
    const int scale = qMax(1, (paper.width() - 400) / kItemPageWidth);
    const int band = qMax(1, (paper.height() - 1000) / scale);
    // About 100 device pixels in from the paper's corner, but never into
    // the margin, where it would be cut off.
    const int left = qMax(0, x0 + 100) / scale;
    const int top = qMax(0, y0 + 100) / scale;

    QWebFrame *frame = pdfPage()->mainFrame();
    pdfPage()->setViewportSize(QSize(kItemPageWidth, 1));
    const int contentHeight = qMax(1, frame->contentsSize().height());
    pdfPage()->setViewportSize(QSize(kItemPageWidth, contentHeight));
    const int pages = (band + contentHeight - 1) / band;
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            printer->newPage();
        painter->resetTransform();
        painter->scale(scale, scale);
        painter->translate(left, top - i * band);
        frame->render(painter, QRegion(0, i * band - kBandOverlap, kItemPageWidth, band + 2 * kBandOverlap));
    }
}

void CVuzerized::OnGFPDFLoadFinished(bool)
{
    // A load that finishes after its run ended (or of another page) draws
    // nothing: the printer and painter may be gone.
    if (!m_reportRunning || !m_reportPainter || !m_reportPrinter)
        return;
    drawReportItem();
    ++m_reportRowPos;
    m_progress->setValue(m_reportRowPos);
    const bool canceled = m_progress->m_canceled || m_stopReport;
    if (canceled || m_reportRowPos >= m_reportRows.size()) {
        finishItemPages(canceled);
        return;
    }
    m_reportPrinter->newPage();
    loadReportItem();
}

void CVuzerized::finishItemPages(bool canceled)
{
    m_reportRunning = false;
    m_reportPainter->end();
    delete m_reportPainter;
    m_reportPainter = nullptr;
    m_progress->hide();
    const QString path = m_reportFileName;
    if (!path.isEmpty()) {
        // A PDF run owns its printer; a preview's belongs to the preview.
        delete m_reportPrinter;
        if (canceled) {
            removeWrittenFile(path);
        } else if (isCompletePdf(path)) {
            pkOpenUrl(QUrl::fromLocalFile(path));
        } else {
            removeWrittenFile(path);
            showCantCreateFile();
        }
    }
    m_reportPrinter = nullptr;
    m_reportFileName.clear();
    m_reportRows.clear();
    if (m_reportResumesAutoSave) {
        m_reportResumesAutoSave = false;
        startTmr();
    } else {
        m_busy = m_reportWasBusy;
    }
    if (m_reportLoop)
        m_reportLoop->exit(0);
}
