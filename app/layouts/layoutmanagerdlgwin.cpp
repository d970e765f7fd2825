/*
 * Hosts the layout manager widget in a dialog and stops the keys that CDialogKeyGuard names before
 * QDialog can act on them.
 */
#include "layouts/layoutmanagerdlgwin.h"

#include <QKeyEvent>

#include "settings/appwindow.h"
#include "dialogs/dialogkeyguard.h"
#include "layouts/layoutmanagerdlg.h"

CLayoutManagerDlgWin::CLayoutManagerDlgWin(CDataFile *file, CAppSettings *settings, QWidget *parent)
    : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    // Needs this dialog as parent: the widget sets its flags, title and size.
    m_dlg = new CLayoutManagerDlg(file, settings, this);
}

void CLayoutManagerDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
