/*
 * Wraps the backup manager widget in a dialog whose key handler filters out guarded keys before
 * QDialog sees them.
 */
#include "collections/backupmanagerdlgwin.h"

#include <QKeyEvent>

#include "settings/appwindow.h"
#include "collections/backupmanagerdlg.h"
#include "dialogs/dialogkeyguard.h"

CBackupManagerDlgWin::CBackupManagerDlgWin(CDataFile *dataFile, CAppSettings *settings,
                                           QWidget *parent)
    : QDialog(parent), m_pDlg(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_pDlg = new CBackupManagerDlg(dataFile, settings, this);
}

void CBackupManagerDlgWin::keyPressEvent(QKeyEvent *event)
{
    // QDialog's own handler would close the window on Escape and click a default button on Return.
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
