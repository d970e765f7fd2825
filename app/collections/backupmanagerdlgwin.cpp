#include "backupmanagerdlgwin.h"

#include <QKeyEvent>

#include "appwindow.h"
#include "backupmanagerdlg.h"
#include "dialogkeyguard.h"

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
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
