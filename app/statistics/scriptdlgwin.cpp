#include "statistics/scriptdlgwin.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "dialogs/dialogkeyguard.h"
#include "settings/appwindow.h"
#include "statistics/scriptdlg.h"

CScriptDlgWin::CScriptDlgWin(CDataFile *file, CAppSettings *settings, CSDLItem *item, QWidget *parent)
    : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    // Return must still reach the script box; the content's buttons are not
    // auto-default, so the keys the box ignores end here.
    m_dlg = new CScriptDlg(file, settings, item, this);
}

void CScriptDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CScriptDlgWin::closeEvent(QCloseEvent *event)
{
    if (m_dlg)
        m_dlg->abortRun();
    QDialog::closeEvent(event);
}
