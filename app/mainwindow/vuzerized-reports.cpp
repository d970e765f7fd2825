// Reports from the item list: the report hub and its outputs (the PDF table,
// the HTML site, item pages, the report manager and the wizard route).

#include "mainwindow/vuzerized.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>

#include <algorithm>

#include "browse/datagrid.h"
#include "browse/listwidget.h"
#include "collection/datafile.h"
#include "collection/storage.h"
#include "dialogs/infodlgwin.h"
#include "itempane/itempreview.h"
#include "reports/siteitempage.h"
#include "reports/sitewriter.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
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
// Index thumbnails fit into a square of this side.
const int kThumbSide = 80;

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
    const CDataGrid *table = m_listWidget ? m_listWidget->m_table : nullptr;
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
    CDataGrid *table = m_listWidget->m_table;
    const QHeaderView *header = table->horizontalHeader();
    const QAbstractItemModel *model = table->model();

    // Visible columns in the order shown, their cells filled.
    QList<int> columns;
    int thumbColumn = -1;
    for (int place = 0; place < header->count(); ++place) {
        const int column = header->logicalIndex(place);
        if (column < 0 || header->isSectionHidden(column))
            continue;
        columns.append(column);
        fillColumnCells(column);
        const QTableWidgetItem *head = table->horizontalHeaderItem(column);
        bool ok = false;
        const int field = head ? head->data(Qt::UserRole).toInt(&ok) : -1;
        if (ok && field >= 0 && field < m_doc->fields.size()
            && m_doc->fields.at(field).fieldId == QLatin1String("thumb"))
            thumbColumn = column;
    }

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
        const QTableWidgetItem *head = table->horizontalHeaderItem(column);
        html += QStringLiteral("<th>") + siteCellText(head ? head->text() : QString())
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
    for (const int row : rows) {
        const int line = rowLineNumber(model, row);
        html += QStringLiteral("<tr>");
        bool linkPending = true;
        for (const int column : qAsConst(columns)) {
            html += QStringLiteral("<td>");
            const QTableWidgetItem *cell = table->item(row, column);
            if (!cell) {
                html += QStringLiteral("</td>");
                continue;
            }
            QString content;
            if (column == thumbColumn) {
                const int position = rowItemPosition(row);
                const QList<QImage> thumbs = position >= 0 ? m_storage->getThumbImage(position) : QList<QImage>();
                for (int k = 0; k < thumbs.size(); ++k) {
                    const QString name = QStringLiteral("thumb") + QString::number(position)
                                         + QString::number(k) + QStringLiteral(".jpg");
                    site.writeImage(kSitePictures + QLatin1Char('/') + name, fitThumb(thumbs.at(k)), "JPG");
                    content += thumbElement(name);
                }
                if (position >= 0 && thumbs.isEmpty())
                    content = thumbElement(kNoThumb);
            } else {
                const QString text = cell->text();
                content = text.isEmpty() ? QStringLiteral("&nbsp;") : siteCellText(text);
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
        if (m_stopReport)
            return false;
        progress += step;
        m_progress->setValue(progress);
        QApplication::processEvents();
    }
    html += QStringLiteral("\r\n</tbody></table>\r\n</body>\r\n</html>");
    return true;
}

void CVuzerized::genHTMLReport(bool presetRows)
{
    CDataGrid *table = m_listWidget ? m_listWidget->m_table : nullptr;
    if (!table || m_dataFile->isDocEmpty())
        return;
    const QString folder = pkGetSaveFileName(this, tr_("Save folder"), CAppSettings::getDefaultDocFolder(QString()),
                                             tr_("All Files") + QStringLiteral(" (*.*)"));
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

    auto finish = [&](bool cancelled) {
        if (cancelled)
            site.rollback();
        m_progress->hide();
        CDataFile::removeFolderRoot(site.m_folder);
        if (wasBusy)
            m_busy = true;
        else
            startTmr();
        if (!cancelled && site.m_failures > 0)
            CInfoDlgWin::showInfoMessageBox(tr_("Error"),
                                            tr_("Can't create file!") + QStringLiteral("\r\n")
                                                + tr_("Files not written:") + QLatin1Char(' ')
                                                + QString::number(site.m_failures),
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
                finish(false);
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

    QString index;
    if (!genSiteIndex(rows, site, index)) {
        finish(true);
        return;
    }
    if (!site.writeText(QStringLiteral("index.html"), index)) {
        finish(false);
        return;
    }

    QString page = m_itemPreview ? m_itemPreview->m_template : QString();
    CSiteItemPage::prepareSiteTemplate(page, m_dataFile, site);
    const double step = rows.isEmpty() ? 0.0 : 70.0 / rows.size();
    double progress = 30.0;
    for (const int row : qAsConst(rows)) {
        const int line = rowLineNumber(model, row);
        const int position = rowItemPosition(row);
        if (position < 0)
            continue;
        site.writeText(QStringLiteral("items/item") + QString::number(line) + QStringLiteral(".html"),
                       CSiteItemPage::genSiteItemPage(page, m_dataFile, m_doc->items.at(position), site));
        if (m_stopReport) {
            finish(true);
            return;
        }
        progress += step;
        m_progress->setValue(progress);
        QApplication::processEvents();
    }
    finish(false);
}
// ---- end of HTML site export ----

#include <QHeaderView>

#include "browse/datagrid.h"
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
    const CDataGrid *table = m_listWidget ? m_listWidget->m_table : nullptr;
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
