/*
 * Hosts the category manager widget in a dialog and accepts the keys the guard names without
 * passing them on.
 */
#include "dialogs/catmanagerdlgwin.h"

#include <QKeyEvent>

#include "settings/appwindow.h"
#include "dialogs/catmanagerdlg.h"
#include "dialogs/dialogkeyguard.h"

CCatManagerDlgWin::CCatManagerDlgWin(CDataFile *file, CAppSettings *settings, QWidget *parent)
    : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_dlg = new CCatManagerDlg(file, settings, this);
}

void CCatManagerDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    // Other keys keep QDialog's normal handling.
    QDialog::keyPressEvent(event);
}
