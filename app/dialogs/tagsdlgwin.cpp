/*
 * Wraps CTagsDlg in a QDialog whose key handler accepts the keys that
 * CDialogKeyGuard::isSwallowedKey picks and passes the rest on to QDialog.
 */
#include "dialogs/tagsdlgwin.h"

#include <QKeyEvent>

#include "settings/appwindow.h"
#include "dialogs/tagsdlg.h"
#include "dialogs/dialogkeyguard.h"

CTagsDlgWin::CTagsDlgWin(CDataFile *file, CAppSettings *settings, QWidget *parent)
    : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_dlg = new CTagsDlg(file, settings, this);
}

void CTagsDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
