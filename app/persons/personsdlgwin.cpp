/*
 * Hosts the persons form and stops keys that QDialog would otherwise take as reject or as a press
 * of the default button.
 */
#include "persons/personsdlgwin.h"

#include <QKeyEvent>

#include "dialogs/dialogkeyguard.h"
#include "persons/personsdlg.h"
#include "settings/appwindow.h"

CPersonsDlgWin::CPersonsDlgWin(QWidget *parent, CStorage *storage, CAppSettings *settings,
                               CDataFile *file)
    : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    // As its parent, this window is titled and sized by initStyle, closed by OnOk, and deletes the
    // form with itself.
    m_dlg = new CPersonsDlg(this, storage, settings, file);
}

void CPersonsDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
