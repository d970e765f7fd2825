#include "dialogs/settingsdlgwin.h"

#include <QKeyEvent>

#include "settings/appwindow.h"
#include "dialogs/dialogkeyguard.h"
#include "dialogs/settingsdlg.h"

CSettingsDlgWin::CSettingsDlgWin(CAppSettings *settings, CDataFile *file, QWidget *parent)
    : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    // Escape leaves as Cancel does; Return and Enter do nothing (a field's
    // Return must not end the window with a half-typed address).
    CDialogKeyGuard *guard = new CDialogKeyGuard(this);
    guard->setEscapeCloses(true);
    m_dlg = new CSettingsDlg(settings, file, this);
}

void CSettingsDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
