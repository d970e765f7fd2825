#include "dialogs/formuladlgwin.h"

#include <QKeyEvent>

#include "settings/appwindow.h"
#include "dialogs/dialogkeyguard.h"
#include "dialogs/formuladlg.h"

CFormulaDlgWin::CFormulaDlgWin(CDataFile *file, CAppSettings *settings, int field, QWidget *parent)
    : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    // No key guard on the whole window: Return must still reach the formula
    // box (a formula may span lines). The content's buttons are not
    // auto-default, so the keys the box ignores end here.
    m_dlg = new CFormulaDlg(file, settings, field, this);
}

void CFormulaDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
