/*
 * Puts the filter editor's content into a dialog; the guard takes the swallowed keys before any
 * child sees them, and keyPressEvent applies the same test to keys reaching the dialog.
 */
#include "dialogs/datafilterdlgwin.h"

#include <QKeyEvent>

#include "settings/appwindow.h"
#include "dialogs/datafilterdlg.h"
#include "dialogs/dialogkeyguard.h"

CDataFilterDlgWin::CDataFilterDlgWin(CDataFile *file, CAppSettings *settings, QWidget *parent)
    : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_dlg = new CDataFilterDlg(file, settings, this);
}

void CDataFilterDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
