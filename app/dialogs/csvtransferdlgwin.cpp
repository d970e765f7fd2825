/*
 * Hosts the CSV options content in a dialog window. Keys the guard names are accepted in
 * keyPressEvent and go no further, so QDialog does not act on them.
 */
#include "dialogs/csvtransferdlgwin.h"

#include <QKeyEvent>

#include "settings/appwindow.h"
#include "dialogs/csvtransferdlg.h"
#include "dialogs/dialogkeyguard.h"

CCSVTransferDlgWin::CCSVTransferDlgWin(CDataFile *file, CAppSettings *settings, QWidget *parent, int mode)
    : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_dlg = new CCSVTransferDlg(file, settings, this, mode);
}

void CCSVTransferDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
