/*
 * Wraps the hub widget in a dialog and filters the keys that could close it; the choice itself
 * stays in m_dlg.
 */
#include "reports/reportdlgwin.h"

#include <QKeyEvent>

#include "dialogs/dialogkeyguard.h"
#include "reports/reportdlg.h"
#include "settings/appwindow.h"

QSet<int> CReportDlgWin::allOutputs()
{
    return {CReportDlg::PdfTable,      CReportDlg::HtmlSite,        CReportDlg::ReportManager,
            CReportDlg::ItemPages,     CReportDlg::ChecklistWizard, CReportDlg::CardsWizard};
}

CReportDlgWin::CReportDlgWin(CDataFile *file, CAppSettings *settings, QWidget *parent,
                             const QSet<int> &available)
    : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_dlg = new CReportDlg(file, settings, this, available);
}

void CReportDlgWin::keyPressEvent(QKeyEvent *event)
{
    // QDialog's own handler rejects on Escape and clicks a default button on Return or Enter, so
    // swallowed keys must not reach it.
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
