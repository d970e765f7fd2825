/*
 * Wraps CCustomReport, created as its child, in a dialog window; keys the guard names are accepted
 * here and go no further, so QDialog cannot close on them.
 */
#include "reports/customreportwin.h"

#include <QKeyEvent>

#include "dialogs/dialogkeyguard.h"
#include "reports/customreport.h"
#include "settings/appwindow.h"

CCustomReportWin::CCustomReportWin(CDataFile *file, CAppSettings *settings, QWidget *parent)
    : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_dlg = new CCustomReport(file, settings, this);
}

void CCustomReportWin::keyPressEvent(QKeyEvent *event)
{
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
