/*
 * Hosts the currency and date settings content, which is a child of the window and is destroyed
 * with it. Guarded keys are accepted in keyPressEvent and not passed to QDialog.
 */
#include "dialogs/cursettingsdlgwin.h"

#include <QKeyEvent>

#include "settings/appwindow.h"
#include "dialogs/cursettingsdlg.h"
#include "dialogs/dialogkeyguard.h"

CCurSettingsDlgWin::CCurSettingsDlgWin(CDataFile *file, CAppSettings *settings, QWidget *parent)
    : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_dlg = new CCurSettingsDlg(file, settings, this);
}

void CCurSettingsDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
