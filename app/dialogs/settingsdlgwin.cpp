#include "dialogs/settingsdlgwin.h"

#include <QKeyEvent>

#include "settings/appwindow.h"
#include "dialogs/dialogkeyguard.h"
#include "dialogs/settingsdlg.h"

CSettingsDlgWin::CSettingsDlgWin(CAppSettings *settings, CDataFile *file, QWidget *parent)
    : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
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
