/*
 * Puts CPaperSizeDlg inside a dialog window and accepts the keys that CDialogKeyGuard names
 * without acting on them, so that only the others reach QDialog's own key handling.
 */
#include "reports/papersizedlgwin.h"

#include <QKeyEvent>

#include "dialogs/dialogkeyguard.h"
#include "reports/papersizedlg.h"
#include "settings/appwindow.h"

CPaperSizeDlgWin::CPaperSizeDlgWin(CAppSettings *settings, QWidget *parent, bool block, int mode)
    : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_dlg = new CPaperSizeDlg(settings, this, block, mode);
}

void CPaperSizeDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
