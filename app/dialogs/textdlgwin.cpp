/*
 * Hosts CTextDlg, which sizes, titles and later closes this dialog through parentWidget(); keys
 * picked by CDialogKeyGuard stop here before QDialog can act on them.
 */
#include "dialogs/textdlgwin.h"

#include <QKeyEvent>

#include "settings/appwindow.h"
#include "dialogs/dialogkeyguard.h"
#include "dialogs/textdlg.h"

CTextDlgWin::CTextDlgWin(CDataFile *file, CAppSettings *settings, QWidget *parent)
    : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_dlg = new CTextDlg(file, settings, this);
}

void CTextDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
