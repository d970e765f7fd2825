/*
 * Hosts the designer in a dialog, keeps it at the window's size, and drops the keys that
 * CDialogKeyGuard names. A close request goes ahead only when the designer's mayClose agrees.
 */
#include "reports/reportcreatorwin.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "dialogs/dialogkeyguard.h"
#include "reports/reportcreator.h"
#include "settings/appwindow.h"

CReportCreatorWin::CReportCreatorWin(CDataFile *file, CAppSettings *settings, QWidget *parent,
                                     int mode)
    : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_dlg = new CReportCreator(file, settings, this, mode);
}

void CReportCreatorWin::keyPressEvent(QKeyEvent *event)
{
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CReportCreatorWin::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // m_dlg is null until the constructor's last statement, so handlers check it in case an event
    // arrives earlier.
    if (m_dlg)
        m_dlg->resize(size());
}

void CReportCreatorWin::closeEvent(QCloseEvent *event)
{
    if (m_dlg && !m_dlg->mayClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
