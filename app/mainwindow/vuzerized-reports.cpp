// Reports from the item list: the report hub and its outputs (the PDF table,
// the HTML site, item pages, the report manager and the wizard route).

#include "mainwindow/vuzerized.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>

#include <algorithm>

#include "browse/itemtable.h"
#include "browse/listwidget.h"
#include "collection/datafile.h"
#include "collection/storage.h"
#include "dialogs/infodlgwin.h"
#include "itempane/itempreview.h"
#include "platform/partfile.h"
#include "platform/workpool.h"
#include "reports/siteitempage.h"
#include "reports/sitemanifest.h"
#include "reports/sitewriter.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "settings/failurereason.h"
#include "settings/translate.h"
#include "widgets/progressdialog.h"

// ---- HTML site export ----

namespace {

QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

const QString kSitePictures = QStringLiteral("items/images");
const QString kNoThumb = QStringLiteral("thumb-noimage.png");
// Longest title of an item page, in characters.
const int kMaxPageTitle = 200;
// Index thumbnails fit into a square of this side.
const int kThumbSide = 80;
// The bar moves once per slice of this many milliseconds: painting it for
// every item costs more than writing the item's files.
const int kBarSliceMs = 50;

QString thumbElement(const QString &name)
{
    return QStringLiteral("<img src=\"") + QStringLiteral("items/images/") + name
           + QStringLiteral("\" hspace=\"1\" vspace=\"1\" />");
}

QImage fitThumb(const QImage &image)
{
    return image.scaled(kThumbSide, kThumbSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The run-time line number in a row's first cell; -1 without one.
int rowLineNumber(const QAbstractItemModel *model, int row)
{
    bool ok = false;
    const int line = model->index(row, 0).data(Qt::UserRole).toInt(&ok);
    return ok ? line : -1;
}

// The visible columns of the table in the order shown, and the one whose
// field is the thumbnail field ("thumb"), -1 without one.
QList<int> siteColumns(const CItemTable *table, const QVector<CDataFile::sdtype> &fields, int *thumbColumn)
{
    const QHeaderView *header = table->horizontalHeader();
    const QAbstractItemModel *model = table->model();
    QList<int> columns;
    *thumbColumn = -1;
    for (int place = 0; place < header->count(); ++place) {
        const int column = header->logicalIndex(place);
        if (column < 0 || header->isSectionHidden(column))
            continue;
        columns.append(column);
        bool ok = false;
        const int field = model->headerData(column, Qt::Horizontal, Qt::UserRole).toInt(&ok);
        if (ok && field >= 0 && field < fields.size() && fields.at(field).fieldId == QLatin1String("thumb"))
            *thumbColumn = column;
    }
    return columns;
}

QString thumbName(int position, int k)
{
    return QStringLiteral("thumb") + QString::number(position) + QString::number(k) + QStringLiteral(".jpg");
}

QString itemPageName(int line)
{
    return QStringLiteral("items/item") + QString::number(line) + QStringLiteral(".html");
}

// At most this many names of the user's files in the question.
const int kNamedForeignFiles = 6;

} // namespace

QString CVuzerized::siteCellText(const QString &text)
{
    // Escaped first: the stars' character reference must stay markup.
    return text.toHtmlEscaped().replace(QChar(0x2605), QStringLiteral("&#9734;"));
}

void CVuzerized::OnSaveHTMLItem()
{
    m_reportRowPos = 0;
    m_reportRows.clear();
    const CItemTable *table = m_listWidget ? m_listWidget->m_table : nullptr;
    if (!table)
        return;
    const QItemSelectionModel *selection = table->selectionModel();
    for (int row = 0; row < table->rowCount(); ++row) {
        if (selection->isSelected(table->model()->index(row, 0)))
            m_reportRows.append(row);
    }
    if (!m_reportRows.isEmpty())
        genHTMLReport(true);
}

bool CVuzerized::genSiteIndex(const QList<int> &rows, CSiteWriter &site, QString &html)
{
    CItemTable *table = m_listWidget->m_table;
    const QAbstractItemModel *model = table->model();

    // Visible columns in the order shown, their cells filled.
    int thumbColumn = -1;
    const QList<int> columns = siteColumns(table, m_doc->fields, &thumbColumn);
    if (thumbColumn >= 0)
        m_storage->waitForThumbCheck();

    html = QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                          "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">");
    html += QStringLiteral(" \t\t\t\r\n");
    html += QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\">");
    html += QStringLiteral(" \t\t\t\r\n");
    html += QStringLiteral("<head> <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />");
    html += QStringLiteral("\r\n<title>") + m_doc->title.toHtmlEscaped() + QStringLiteral("</title>");
    html += QStringLiteral("\r\n");
    html += QStringLiteral("<style type=\"text/css\">");
    html += QStringLiteral("\r\ntd {\r\npadding: 4px 4px 4px 4px; }\r\nth {\r\npadding: 4px 4px 4px 4px; } </style>");
    html += QStringLiteral("</head>\r\n<body>\r\n");
    html += QStringLiteral("<table rules=\"all\" border=\"1\" align=\"center\">");
    html += QStringLiteral("<thead>");
    html += QStringLiteral("\r\n<tr>");
    for (const int column : qAsConst(columns)) {
        html += QStringLiteral("<th>")
                + siteCellText(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString())
                + QStringLiteral("</th>");
    }
    html += QStringLiteral("</tr></thead>\r\n<tbody>");

    // The placeholder of items without thumbnails.
    const QImage noImage = !m_dataFile->noImage.isNull()
                               ? m_dataFile->noImage
                               : QImage(m_settings->imagesFolder + kNoThumb);
    site.writeImage(kSitePictures + QLatin1Char('/') + kNoThumb, fitThumb(noImage), "PNG");

    const double step = rows.isEmpty() ? 0.0 : 30.0 / rows.size();
    double progress = 0.0;
    QElapsedTimer slice;
    slice.start();
    for (const int row : rows) {
        const int line = rowLineNumber(model, row);
        html += QStringLiteral("<tr>");
        bool linkPending = true;
        for (const int column : qAsConst(columns)) {
            html += QStringLiteral("<td>");
            const QModelIndex cell = model->index(row, column);
            if (!cell.isValid()) {
                html += QStringLiteral("</td>");
                continue;
            }
            QString content;
            if (column == thumbColumn) {
                const int position = rowItemPosition(row);
                const QStringList thumbs = position >= 0 ? m_storage->thumbPaths(position) : QStringList();
                for (int k = 0; k < thumbs.size(); ++k) {
                    const QString name = thumbName(position, k);
                    // Decoded straight at the index's size, on a worker;
                    // from the picture while the cache file is being made.
                    site.writeThumbLater(kSitePictures + QLatin1Char('/') + name, thumbs.at(k), kThumbSide,
                                         m_storage->getNamebyPreview(thumbs.at(k)));
                    content += thumbElement(name);
                }
                if (position >= 0 && thumbs.isEmpty())
                    content = thumbElement(kNoThumb);
            } else {
                const QString text = cell.data(Qt::DisplayRole).toString();
                // A character reference: a reader without the XHTML DTD
                // knows no "&nbsp;".
                content = text.isEmpty() ? QStringLiteral("&#160;") : siteCellText(text);
            }
            if (linkPending) {
                html += QStringLiteral("<a href=\"items/item") + QString::number(line) + QStringLiteral(".html\">")
                        + content + QStringLiteral("</a>");
                linkPending = false;
            } else {
                html += content;
            }
            html += QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
        progress += step;
        if (slice.elapsed() >= kBarSliceMs) {
            m_progress->setValue(progress);
            slice.restart();
        }
        QApplication::processEvents();
        if (m_stopReport)
            return false;
    }
    html += QStringLiteral("\r\n</tbody></table>\r\n</body>\r\n</html>");
    return true;
}

void CVuzerized::genHTMLReport(bool presetRows)
{
    CItemTable *table = m_listWidget ? m_listWidget->m_table : nullptr;
    if (!table || m_dataFile->isDocEmpty())
        return;
    // The folder chosen is the site's folder: the pages go into it.
    const QString folder = pkGetExistingDirectory(
        this, tr_("Save folder"), pkChooserStartFolder(CAppSettings::getDefaultDocFolder(QString())));
    if (folder.isEmpty())
        return;

    // Auto-save waits until the site is written (the report hub has
    // already suspended it when it calls).
    const bool wasBusy = m_busy;
    stopTmr();
    CSiteWriter site(folder);
    CDataFile::addFolderRoot(site.m_folder);
    startCsvProgress(tr_("Generating report..."));
    site.makeFolder(kSitePictures);

    // The closing message names the site only when its first page is there.
    bool indexWritten = false;
    // A run is written whole, or nothing of it stays: a cancel, a "No" to
    // the question below and a failure all put back what it replaced.
    enum End { Done, Stopped, Failed };
    auto finish = [&](End end) {
        // The last pages go on being written while the window answers: a
        // Cancel then still takes the run back.
        if (end == Done) {
            site.waitAnswering();
            if (m_stopReport)
                end = Stopped;
        }
        if (end == Done && !site.finish())
            end = Failed;
        // Why, before the rollback gives the run's room on the disk back.
        QString why;
        if (end == Failed && site.noteFailed())
            why = site.noteFailureText();
        else if (end == Failed)
            why = site.failureText();
        if (end != Done)
            site.rollback();
        m_progress->hide();
        CDataFile::removeFolderRoot(site.m_folder);
        if (wasBusy)
            m_busy = true;
        else
            startTmr();
        if (end == Failed)
            CInfoDlgWin::showInfoMessageBox(tr_("Error"),
                                            CFailureReason::withReason(tr_("Can't create file!"), why)
                                                + QStringLiteral("\r\n") + tr_("Files not written:") + QLatin1Char(' ')
                                                + QString::number(site.m_failures) + QStringLiteral("\r\n")
                                                + tr_("The site is not saved: the folder holds what it held before."),
                                            m_settings, this);
        else if (end == Done && indexWritten)
            CInfoDlgWin::showInfoMessageBox(
                tr_("Save to HTML"),
                tr_("The site is saved; its first page is:") + QStringLiteral("\r\n")
                    + QDir::toNativeSeparators(site.path(QStringLiteral("index.html")))
                    + (site.m_missing > 0 ? QStringLiteral("\r\n")
                                                + tr_("Pictures not found in the collection's folder:")
                                                + QLatin1Char(' ') + QString::number(site.m_missing)
                                          : QString())
                    + (site.notNotedText().isEmpty() ? QString() : QStringLiteral("\r\n") + site.notNotedText()),
                m_settings, this);
    };

    QList<int> rows;
    const QAbstractItemModel *model = table->model();
    if (presetRows) {
        rows = m_reportRows;
    } else {
        const QItemSelectionModel *selection = table->selectionModel();
        int answer = -1;
        if (selection->hasSelection()) {
            answer = CInfoDlgWin::showAskMessagePrint(m_settings, this);
            if (answer == -2) {
                finish(Done);
                return;
            }
        }
        for (int row = 0; row < table->rowCount(); ++row) {
            if (answer != 0 || selection->isSelected(model->index(row, 0)))
                rows.append(row);
        }
        const QHeaderView *side = table->verticalHeader();
        std::stable_sort(rows.begin(), rows.end(),
                         [side](int a, int b) { return side->visualIndex(a) < side->visualIndex(b); });
    }
    if (!confirmSiteReplaces(site.m_folder, rows)) {
        finish(Stopped);
        return;
    }

    QString index;
    if (!genSiteIndex(rows, site, index)) {
        finish(Stopped);
        return;
    }
    if (!site.writeText(QStringLiteral("index.html"), index)) {
        finish(Failed);
        return;
    }
    indexWritten = true;

    QString page = m_itemPreview ? m_itemPreview->m_template : QString();
    CSiteItemPage::prepareSiteTemplate(page, m_dataFile, site);
    const CSiteItemPage::sPage parsed = CSiteItemPage::parsePage(page, m_dataFile);
    const QString backText = tr_("Back to the index");
    const double step = rows.isEmpty() ? 0.0 : 70.0 / rows.size();
    double progress = 30.0;
    QElapsedTimer slice;
    slice.start();
    for (const int row : qAsConst(rows)) {
        const int line = rowLineNumber(model, row);
        const int position = rowItemPosition(row);
        if (position < 0)
            continue;
        const CDataFile::slinedata *item = m_doc->items.at(position);
        QString html = CSiteItemPage::genSiteItemPage(parsed, m_dataFile, item, site);
        // Its first field (a book's title) names the page.
        QString title = m_doc->fields.isEmpty() ? QString() : m_dataFile->fieldToText(item, 0, false).simplified();
        if (title.isEmpty())
            title = m_doc->title;
        CSiteItemPage::finishSitePage(html, title.left(kMaxPageTitle), backText);
        site.writePageLater(itemPageName(line), html);
        progress += step;
        if (slice.elapsed() >= kBarSliceMs) {
            m_progress->setValue(progress);
            slice.restart();
        }
        QApplication::processEvents();
        if (m_stopReport) {
            finish(Stopped);
            return;
        }
    }
    finish(site.m_failures > 0 ? Failed : Done);
}

bool CVuzerized::confirmSiteReplaces(const QString &folder, const QList<int> &rows)
{
    // Every name the run may write over: the index, the placeholder, the
    // item pages, the thumbnails and the template's pictures. Pictures of
    // the items are never written over (they take a free name).
    const CItemTable *table = m_listWidget->m_table;
    const QAbstractItemModel *model = table->model();
    QStringList names{QStringLiteral("index.html"), kSitePictures + QLatin1Char('/') + kNoThumb};
    int thumbColumn = -1;
    siteColumns(table, m_doc->fields, &thumbColumn);
    // Every row's thumbnails: the open's check of the cache ends first
    // (while it runs each row would ask the disk by itself).
    if (thumbColumn >= 0)
        m_storage->waitForThumbCheck();
    for (const int row : rows) {
        const int position = rowItemPosition(row);
        if (position < 0)
            continue;
        names.append(itemPageName(rowLineNumber(model, row)));
        if (thumbColumn < 0)
            continue;
        const int thumbs = m_storage->thumbPaths(position).size();
        for (int k = 0; k < thumbs; ++k)
            names.append(kSitePictures + QLatin1Char('/') + thumbName(position, k));
    }
    names += CSiteItemPage::templateFiles(m_dataFile);
    // Those an earlier export wrote (and nobody changed since) are the
    // site's own; any other is the user's.
    const CSiteManifest note(folder);
    const QStringList foreign = note.foreign(names);
    if (foreign.isEmpty())
        return true;
    QStringList shown;
    for (int i = 0; i < foreign.size() && i < kNamedForeignFiles; ++i)
        shown.append(QDir::toNativeSeparators(foreign.at(i)));
    if (foreign.size() > kNamedForeignFiles)
        shown.append(tr_("and %1 more").arg(foreign.size() - kNamedForeignFiles));
    const QString text = tr_("The folder already holds files that the site would replace:") + QStringLiteral("\r\n")
                         + shown.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")
                         + (note.holder() == CSiteManifest::kOthersFile || note.holder() == CSiteManifest::kNotPlainFile
                                ? tr_("The folder's note of the site's files, %1, is not a file of this account's "
                                      "own: whether this program wrote them cannot be told. Replace them?")
                                      .arg(CSiteManifest::kFileName)
                                : tr_("This program did not write them. Replace them?"));
    return CInfoDlgWin::showAskMessageBox(tr_("Save to HTML"), text, m_settings, this, nullptr) == 0;
}
// ---- end of HTML site export ----

#include <QHeaderView>

#include "browse/itemtable.h"
#include "browse/listwidget.h"
#include "reports/customreport.h"
#include "reports/customreportwin.h"
#include "reports/wizardcontentlist.h"
#include "reports/wizardcontentlistwin.h"
#include "seams/uiseam.h"

// ---- Report wizard route ----

void CVuzerized::slotOnContentList(int mode)
{
    stopTmr();
    CWizardContentListWin wizard(m_dataFile, m_settings, mode, this);
    pkExecDialog(&wizard);
    if (wizard.m_dlg->m_result == 0) {
        CCustomReportWin manager(m_dataFile, m_settings, this);
        QList<int> positions;
        // A row whose item is gone ends the route; the report stays saved and
        // listed for the next run of the manager.
        if (shownRowPositions(positions)) {
            manager.m_dlg->m_records = positions;
            manager.show();
            manager.m_dlg->setCurentToPath(wizard.m_dlg->m_reportPath);
            manager.m_dlg->OnEdit();
            pkExecDialog(&manager);
        }
    }
    startTmr();
}

bool CVuzerized::shownRowPositions(QList<int> &positions) const
{
    positions.clear();
    const CItemTable *table = m_listWidget ? m_listWidget->m_table : nullptr;
    if (!table)
        return true;
    const QHeaderView *rows = table->verticalHeader();
    const int count = table->model()->rowCount();
    for (int visual = 0; visual < count; ++visual) {
        const int row = rows->logicalIndex(visual);
        if (row < 0 || table->isRowHidden(row))
            continue;
        const int position = rowItemPosition(row);
        if (position < 0)
            return false;
        positions.append(position);
    }
    return true;
}
// ---- end of report wizard route ----

// ---- Report hub, PDF table and item pages ----

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "browse/itemtable.h"
#include "browse/listwidget.h"
#include "collection/storage.h"
#include "dialogs/desktophandoff.h"
#include "dialogs/infodlgwin.h"
#include "itempane/itempreview.h"
#include "itempane/previewview.h"
#include "lookup/schemefiltermanager.h"
#include "reports/customreport.h"
#include "reports/customreportwin.h"
#include "reports/reportdlg.h"
#include "reports/reportdlgwin.h"
#include "reports/tableprinter.h"
#include "reports/writtenpdf.h"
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
// Longest time between two turns of the event loop while the PDF table is
// made, in milliseconds.
const int kTableSliceMs = 40;
// Shares of the PDF table's progress: reading the rows, then the pages.
const double kTableReadShare = 20.0;

// A cell text as the table shows it, the rating's black stars as white ones.
QString tableCellText(const QVariant &display)
{
    return display.toString().replace(QChar(0x2605), QChar(0x2606));
}

}

QSet<int> CVuzerized::availableReports()
{
    return {CReportDlg::PdfTable, CReportDlg::HtmlSite, CReportDlg::ReportManager, CReportDlg::ItemPages,
            CReportDlg::ChecklistWizard, CReportDlg::CardsWizard};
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
        manager->m_dlg->m_itemTable = m_listWidget ? m_listWidget->m_table : nullptr;
        pkExecDialog(manager);
        delete manager;
        break;
    }
    case CReportDlg::ItemPages:
        OnGenFullPDFReport();
        break;
    case CReportDlg::HtmlSite:
        genHTMLReport(false);
        break;
    case CReportDlg::ChecklistWizard:
        slotOnContentList(0);
        break;
    case CReportDlg::CardsWizard:
        slotOnContentList(1);
        break;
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

void CVuzerized::showCantCreateFile(const QString &why)
{
    CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"),
                                    CFailureReason::withReason(CTranslate::t("Can't create file!"), why), m_settings,
                                    this);
}

void CVuzerized::genPDFReport()
{
    if (!m_listWidget)
        return;
    QString path = askReportPdfName();
    if (path.isEmpty())
        return;
    const CItemTable *table = m_listWidget->m_table;
    const QAbstractItemModel *model = table->model();
    const QItemSelectionModel *selection = table->selectionModel();
    const QHeaderView *header = table->horizontalHeader();
    const QHeaderView *rowHeader = table->verticalHeader();

    const bool wasBusy = m_busy;
    m_busy = true;
    startCsvProgress(CTranslate::t("Generating report..."));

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
    QStringList heads;
    int pictureColumn = -1;
    for (const QPair<int, int> &column : qAsConst(columns)) {
        if (column.second == thumbColumn && thumbType == CDataFile::DT_ICON)
            pictureColumn = heads.size();
        heads << model->headerData(column.second, Qt::Horizontal).toString();
    }

    bool closed = false;
    const bool allRows = askAllRows(closed);
    bool canceled = closed;
    QList<int> rows;
    for (int visual = 0; visual < rowHeader->count() && !canceled; ++visual) {
        const int row = rowHeader->logicalIndex(visual);
        if (allRows || selection->isSelected(model->index(row, 0)))
            rows.append(row);
    }

    // Every row's thumbnails: the open's check of the cache ends first.
    if (pictureColumn >= 0 && !canceled)
        m_storage->waitForThumbCheck();
    // The rows' cells are read and measured first, in slices between turns
    // of the event loop: the columns' widths follow from every row.
    // The first printer loads the print support and the printer's fonts
    // take a moment: a turn of the event loop before and after each.
    QApplication::processEvents();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    QApplication::processEvents();
    CTablePrinter pages(&printer, heads, pictureColumn);
    if (m_tablePagesPerPart > 0)
        pages.setPagesPerPart(m_tablePagesPerPart);
    QApplication::processEvents();
    QElapsedTimer slice;
    slice.start();
    for (int i = 0; i < rows.size() && !canceled; ++i) {
        const int row = rows.at(i);
        QStringList texts;
        QStringList pictures;
        for (const QPair<int, int> &column : qAsConst(columns)) {
            if (texts.size() == pictureColumn) {
                const int position = rowItemPosition(row);
                if (position >= 0)
                    pictures = m_storage->thumbPaths(position);
                texts << QString();
            } else {
                texts << tableCellText(model->index(row, column.second).data(Qt::DisplayRole));
            }
        }
        pages.addRow(texts, pictures);
        if (slice.elapsed() >= kTableSliceMs || i + 1 == rows.size()) {
            m_progress->setValue(kTableReadShare * (i + 1) / rows.size());
            QApplication::processEvents();
            slice.restart();
        }
        canceled = m_stopReport;
    }

    if (!canceled)
        canceled = CInfoDlgWin::showAskPageSettings(CTranslate::t("Margin"), m_settings, this) != 0;
    if (!canceled) {
        // The printer gives the pages' layout; the table writes the file.
        applyPageMargins(&printer);
        // The picture sizes are read and the texts measured on worker
        // threads; the window goes on answering until they are known.
        while (!pages.waitForMeasures(kTableSliceMs))
            QApplication::processEvents();
        // The pages are drawn and the file closed off the window's thread
        // (long tables by several threads at once, in ranges of pages joined
        // into the file at the end), the stop flag looked at after each
        // page: the window answers the whole time and Cancel works at any
        // page. The file is written beside the target and put in its place
        // when whole: a stop at any moment, Cancel or a failure leave the
        // file that had the name before.
        CPartFile part(path);
        std::atomic<bool> stop(false);
        CTablePrinter::EWritten result = CTablePrinter::CantOpen;
        const QString partPath = part.path();
        QEventLoop loop;
        QTimer ticker;
        ticker.setInterval(kTableSliceMs);
        connect(&ticker, &QTimer::timeout, &loop, [&]() {
            m_progress->setValue(kTableReadShare + (100.0 - kTableReadShare) * pages.rowsDrawn() / qMax(1, rows.size()));
            if (m_stopReport || m_progress->m_canceled)
                stop.store(true);
        });
        ticker.start();
        CPoolTask drawer = CWorkPool::instance().start([&]() {
            // The end, however it comes, ends the loop.
            struct SQuit
            {
                QEventLoop &loop;
                ~SQuit() { QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection); }
            } quit{loop};
            if (!partPath.isEmpty())
                result = pages.write(partPath, stop);
        });
        loop.exec();
        drawer.wait();
        // The last pages may have come between two ticks: the bar shows the
        // end, and a Cancel made up to here still holds.
        m_progress->setValue(kTableReadShare + (100.0 - kTableReadShare) * pages.rowsDrawn() / qMax(1, rows.size()));
        canceled = stop.load() || m_stopReport || m_progress->m_canceled;
        const bool whole = result == CTablePrinter::Written && !canceled && CWrittenPdf::isComplete(partPath);
        // A range of pages that failed tells its reason; the printer tells
        // none: then what writing there does now, while the part still takes
        // its room.
        QString why;
        if (!whole && !canceled)
            why = !pages.failure().isEmpty() ? pages.failure()
                                             : CFailureReason::ofWrite(path, part.isReady() ? 0 : part.error());
        const bool written = whole && part.commit();
        if (whole && !written)
            why = CFailureReason::ofWrite(path, part.error());
        m_progress->hide();
        if (written) {
            CDesktopHandOff::showWrittenFile(path, m_settings, this);
        } else {
            part.discard();
            if (!canceled)
                showCantCreateFile(why);
        }
    }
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
    printer->setPageSize(QPageSize(QPageSize::A4));
    if (CInfoDlgWin::showAskPageSettings(CTranslate::t("Margin"), m_settings, this) != 0) {
        delete printer;
        return;
    }
    applyPageMargins(printer);
    // The pages go beside the target and take its place when the run ends
    // whole; until then the file that had the name stays.
    CPartFile *part = new CPartFile(path);
    printer->setOutputFileName(part->path());
    if (!part->isReady() || !startItemPages(printer, path, positions)) {
        const QString why = CFailureReason::ofWrite(path, part->error());
        delete printer;
        delete part;
        showCantCreateFile(why);
        return;
    }
    m_reportPart = part;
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
    preview->resize(printPreviewSize(preview));
    pkExecDialog(preview);
    delete preview;
}

QSize CVuzerized::printPreviewSize(QDialog *preview)
{
    // Wide enough for the whole tool bar, whose last button prints: a
    // narrower window hides it behind the bar's extension button.
    QSize size(350, 480);
    if (!preview)
        return size;
    if (const QToolBar *bar = preview->findChild<QToolBar *>()) {
        const QMargins margins = preview->layout() ? preview->layout()->contentsMargins() : QMargins();
        size.setWidth(std::max(size.width(), bar->sizeHint().width() + margins.left() + margins.right()));
    }
    // Portrait pages: at least as tall as wide.
    size.setHeight(std::max(size.height(), size.width()));
    const QScreen *screen = preview->screen() ? preview->screen() : QGuiApplication::primaryScreen();
    if (screen)
        size = size.boundedTo(screen->availableGeometry().size());
    return size;
}

void CVuzerized::printPreview(QPrinter *printer)
{
    if (m_reportRunning || !printer)
        return;
    const QList<int> positions = chosenItemPositions(false);
    if (positions.isEmpty() || !startItemPages(printer, QString(), positions))
        return;
    // The preview takes its pages when this returns: wait for the last one.
    // A preview drawn again (orientation, page setup) has already dropped
    // the pages it shows: it must not paint them meanwhile.
    QPrintPreviewDialog *preview = qobject_cast<QPrintPreviewDialog *>(sender());
    QPointer<QWidget> view = preview ? preview->findChild<QPrintPreviewWidget *>() : nullptr;
    const bool updates = view && view->updatesEnabled();
    if (view)
        view->setUpdatesEnabled(false);
    QEventLoop loop;
    m_reportLoop = &loop;
    if (m_reportRunning)
        loop.exec();
    m_reportLoop = nullptr;
    if (view)
        view->setUpdatesEnabled(updates);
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
        CPartFile *part = m_reportPart;
        m_reportPart = nullptr;
        const bool complete = !canceled && part && CWrittenPdf::isComplete(part->path());
        // Why, while a cut part still takes its room on the disk.
        QString why;
        if (!complete && !canceled)
            why = CFailureReason::ofWrite(path);
        const bool whole = complete && part->commit();
        if (complete && !whole)
            why = CFailureReason::ofWrite(path, part->error());
        // A part not put in place goes with its object.
        delete part;
        if (whole)
            CDesktopHandOff::showWrittenFile(path, m_settings, this);
        else if (!canceled)
            showCantCreateFile(why);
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

// ---- Cards: the card template menu and the Cards Manager ----

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QToolButton>

#include "browse/listwidget.h"
#include "cards/ccmanagerthumbnaildlgwin.h"
#include "cards/managerthumbnaildlg.h"
#include "seams/uiseam.h"
#include "settings/translate.h"

void CVuzerized::fillCardMenu()
{
    for (QAction *action : qAsConst(m_cardActions))
        delete action;
    m_cardActions.clear();
    delete m_cardGroup;
    m_cardGroup = new QActionGroup(this);
    m_cardGroup->setExclusive(true);
    m_cardsMenu->clear();

    QStringList names;
    QList<bool> readable;
    names << CTranslate::t("Default");
    readable << true;
    for (const CManagerThumbnailDlg::sDBFile &entry : CManagerThumbnailDlg::getThimbSet(m_dataFile)) {
        names << entry.name;
        readable << entry.readable;
    }
    const int checked = CListWidget::chosenCardTemplate(m_dataFile) + 1;
    for (int i = 0; i < names.size(); ++i) {
        QAction *action = new QAction(names.at(i), m_cardGroup);
        action->setCheckable(true);
        action->setChecked(i == checked);
        // A template that cannot be read cannot be shown.
        action->setEnabled(readable.at(i));
        connect(action, &QAction::triggered, this, &CVuzerized::OnCatChange);
        m_cardsMenu->addAction(action);
        m_cardActions << action;
    }
}

void CVuzerized::OnThumbSelSet()
{
    fillCardMenu();
    m_cardsMenu->popup(m_btnCardsMenu->mapToGlobal(QPoint(0, m_btnCardsMenu->height())));
}

void CVuzerized::slotOnThumbSet()
{
    stopTmr();
    // The previews show the item selected in the list, else the first it
    // shows (the first stored one when it shows none).
    const CItemTable *table = m_listWidget ? m_listWidget->m_table : nullptr;
    int previewItem = table ? rowItemPosition(table->selectedOrFirstRow()) : -1;
    if (previewItem < 0 && !m_doc->items.isEmpty())
        previewItem = 0;
    CCManagerThumbnailDlgWin window(m_dataFile, m_settings, previewItem, this);
    pkExecDialog(&window);
    if (window.m_dlg->m_changed && cardsShown()) {
        // The menu follows the templates as they are now; storing its choice
        // keeps the template the manager left chosen.
        fillCardMenu();
        OnCatChange();
    }
    startTmr();
}
