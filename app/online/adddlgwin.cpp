/*
 * Hosts a CAddDlg as its child and keeps the keys that isSwallowedKey picks from reaching QDialog,
 * whose own handling would close the window on Escape.
 */
#include "online/adddlgwin.h"

#include <QKeyEvent>

#include "dialogs/dialogkeyguard.h"
#include "online/adddlg.h"
#include "settings/appwindow.h"

CAddDlgWin::CAddDlgWin(CDataFile *collection, CAppSettings *settings, QWidget *parent)
    : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_dlg = new CAddDlg(collection, settings, this);
}

void CAddDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
