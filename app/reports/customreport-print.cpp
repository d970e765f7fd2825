// The report manager's print run: Print through the print dialog, PDF into a
// file that is then opened (or named, when no program can show it).
#include "reports/customreport.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QWindow>

#include <memory>

#include "widgets/mytablewidgetitem.h"
#include "collection/datafile.h"
#include "dialogs/desktophandoff.h"
#include "dialogs/infodlgwin.h"
#include "platform/partfile.h"
#include "report/reportpe.h"
#include "report/reportprintjob.h"
#include "reports/reportcreator.h"
#include "reports/reportcreatorwin.h"
#include "reports/writtenpdf.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/failurereason.h"
#include "settings/translate.h"
#include "widgets/progressdialog.h"

namespace {

enum { kPrint = 0, kPdf = 1 };

void setMarginsFromSettings(QPrinter &printer, const CAppSettings *settings)
{
    if (!settings)
        return;
    printer.setPageMargins(QMarginsF(settings->marginLeft, settings->marginTop,
                                     settings->marginRight, settings->marginBottom),
                           QPageLayout::Millimeter);
}

// Once a dialog is shown (the print dialog fills its printer list then,
// and shrinks to its least size while its options are hidden): its choice
// boxes are made wide enough for their longest entry, it takes the size its
// contents ask for and stands in the middle of the window below it.
class CFitOnShow : public QObject
{
public:
    CFitOnShow(QDialog *dialog, QWidget *over) : QObject(dialog), m_over(over)
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!dialog || event->type() != QEvent::Show)
            return false;
        for (QComboBox *box : dialog->findChildren<QComboBox *>())
            box->setMinimumWidth(box->sizeHint().width());
        dialog->setMinimumSize(dialog->minimumSizeHint());
        dialog->resize(dialog->sizeHint().expandedTo(dialog->minimumSize()));
        if (m_over) {
            const QRect area = m_over->frameGeometry();
            dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
            if (dialog->windowHandle() && m_over->windowHandle())
                dialog->windowHandle()->setTransientParent(m_over->windowHandle());
        }
        return false;
    }

private:
    QPointer<QWidget> m_over;
};

} // namespace

bool CCustomReport::preparePrintReportBlock(CREPage *page)
{
    return CReportPrintJob::consumesRecord(page);
}

void CCustomReport::onStopReport()
{
    m_stop = true;
}

void CCustomReport::OnPrint()
{
    printReport(kPrint);
}

void CCustomReport::OnPDF()
{
    printReport(kPdf);
}

bool CCustomReport::collectRecords()
{
    m_records.clear();
    const QTableView *table = m_itemTable;
    const QAbstractItemModel *model = table ? table->model() : nullptr;
    if (!model || !m_file)
        return false;
    const QItemSelectionModel *selection = table->selectionModel();
    bool selectedOnly = false;
    if (selection && selection->hasSelection()) {
        const int answer = CInfoDlgWin::showAskMessagePrint(m_settings, this);
        if (answer == -2)
            return false;
        selectedOnly = answer == 0;
    }
    const QHeaderView *rows = table->verticalHeader();
    for (int visual = 0; visual < model->rowCount(); ++visual) {
        const int row = rows ? rows->logicalIndex(visual) : visual;
        const QModelIndex first = model->index(row, 0);
        if (selectedOnly && !(selection && selection->isSelected(first)))
            continue;
        bool ok = false;
        const int line = first.data(MyTableWidgetItem::kLineRole).toInt(&ok);
        const int position = ok ? m_file->getIndex(line) : -1;
        // A row that names no item means the list and the collection
        // disagree: print nothing rather than the wrong items.
        if (position < 0 || position >= m_file->doc.items.size())
            return false;
        m_records.append(position);
    }
    return true;
}

void CCustomReport::printReport(int mode)
{
    m_stop = false;
    const int entry = currentEntry();
    if (entry < 0)
        return;

    QString pdfName;
    if (mode == kPdf) {
        pdfName = pkGetSaveFileName(
            this, CTranslate::t("Save Report to") + " PDF",
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
            "PDF " + CTranslate::t("Files") + " (*.pdf)");
        if (pdfName.isEmpty())
            return;
        if (QFileInfo(pdfName).suffix().isEmpty())
            pdfName += QStringLiteral(".pdf");
    }

    if (m_itemTable && !collectRecords())
        return;

    CReportCreatorWin holder(m_file, m_settings, nullptr, 0);
    CReportPE *doc = holder.m_dlg->m_pageEditor;
    const int loaded = readReportFile(m_reports.at(entry).path, doc);
    if (loaded == kUnreadableFile)
        return;
    if (loaded != 0) {
        // A damaged file would print as whatever part of it was read.
        showError(CTranslate::t("Can't open file!"));
        return;
    }
    if (!doc->currentPage)
        return;

    QPrinter printer(QPrinter::HighResolution);
    setMarginsFromSettings(printer, m_settings);
    std::unique_ptr<CPartFile> part;
    if (mode == kPdf) {
        printer.setResolution(300);
        printer.setDocName(m_file ? m_file->doc.title : QString());
        if (CInfoDlgWin::showAskPageSettings(CTranslate::t("Margin"), m_settings, this) != 0)
            return;
        setMarginsFromSettings(printer, m_settings);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // Written beside the target, put in its place when whole: a stop,
        // Cancel or a failure leave the file that had the name before.
        part.reset(new CPartFile(pdfName));
        if (!part->isReady()) {
            showError(CFailureReason::withReason(CTranslate::t("Can't create file!"),
                                                 CFailureReason::ofWrite(pdfName, part->error())));
            return;
        }
        printer.setOutputFileName(part->path());
    } else {
        // The toolkit's own dialog takes no parent: the sheets of the windows
        // below would reach its widgets and take away the frames its layout
        // is measured with (its group title then lies over the first row).
        // It stays modal, over the manager and tied to its window.
        QPrintDialog dialog(&printer, nullptr);
        dialog.setWindowTitle(CTranslate::t("Print Report"));
        dialog.setWindowModality(Qt::ApplicationModal);
        new CFitOnShow(&dialog, window());
        pkExecDialog(&dialog);
        if (dialog.result() != QDialog::Accepted)
            return;
        printer.setResolution(300);
    }

    const QString title = CTranslate::t("Generating report...");
    CProgressDialog progress(title, CTranslate::t("Cancel"), 0, m_records.size(), this);
    if (m_settings && m_settings->style)
        progress.setStyleSheet(m_settings->style->progressBarSheet);
    progress.setWindowModality(Qt::WindowModal);
    progress.setFixedSize(250, 110);
    // The run's own Cancel button stops the run as well as marking the
    // window cancelled; it takes the place of the window's button.
    progress.hideCancelButton();
    QPushButton *cancel = new QPushButton(CTranslate::t("Cancel"), &progress);
    cancel->setObjectName(QStringLiteral("reportCancel"));
    cancel->setFixedSize(80, 23);
    cancel->move(160, 82);
    connect(cancel, &QPushButton::clicked, &progress, &CProgressDialog::cancel);
    connect(cancel, &QPushButton::clicked, this, &CCustomReport::onStopReport);
    connect(&progress, &CProgressDialog::canceled, this, &CCustomReport::onStopReport);

    CReportPrintJob job(doc, m_file, m_records);
    const QRect pageRect = printer.pageRect(QPrinter::DevicePixel).toRect();
    // A target that cannot be opened is left as it was (it may be someone's file).
    const bool started = job.begin(&printer, pageRect);
    bool written = started;
    if (started) {
        progress.show();
        QApplication::processEvents();
        job.printPages([&](int value) {
            progress.setValue(value);
            QApplication::processEvents();
            return m_stop;
        });
        if (!m_stop)
            progress.setValue(m_records.size());
        QApplication::processEvents();
        written = job.end() && printer.printerState() != QPrinter::Error;
    }
    progress.hide();
    if (mode != kPdf) {
        // Printed to a file (the print dialog's choice): a PDF cut short by
        // a full disk is no success, and why it could not be written is
        // told; a printer's own failure has no reason to tell.
        const QString file = printer.outputFileName();
        if (written && !file.isEmpty() && printer.outputFormat() == QPrinter::PdfFormat && !m_stop)
            written = CWrittenPdf::isComplete(file);
        if (!written)
            showError(CFailureReason::withReason(CTranslate::t("Can't create file!"),
                                                 file.isEmpty() ? QString() : CFailureReason::ofWrite(file)));
        return;
    }
    const bool canceled = progress.m_canceled || m_stop;
    // The printer reports no failed writes: a full disk leaves a file cut
    // short that it calls a success. The file itself tells; so does what
    // writing there does now, while the cut part still takes its room.
    QString why;
    if (!canceled) {
        const bool complete = written && CWrittenPdf::isComplete(part->path());
        if (!complete)
            why = CFailureReason::ofWrite(pdfName);
        written = complete && part->commit();
        if (complete && !written)
            why = CFailureReason::ofWrite(pdfName, part->error());
    }
    if (!written || canceled) {
        part->discard();
        if (!written)
            showError(CFailureReason::withReason(CTranslate::t("Can't create file!"), why));
        return;
    }
    CDesktopHandOff::showWrittenFile(pdfName, m_settings, this);
}
