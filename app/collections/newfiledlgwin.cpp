/*
 * Puts the wizard widget inside a dialog and screens the dialog's key presses before QDialog acts
 * on them.
 */
#include "collections/newfiledlgwin.h"

#include <QKeyEvent>

#include "settings/appwindow.h"
#include "dialogs/dialogkeyguard.h"
#include "collections/newfiledlg.h"

CNewFileDlgWin::CNewFileDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent,
                               int mode, QByteArray *templateBytes)
    : QDialog(parent), m_content(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_content = new CNewFileDlg(dataFile, settings, mode, templateBytes, this);
}

void CNewFileDlgWin::keyPressEvent(QKeyEvent *event)
{
    // QDialog's own handler rejects the dialog on Escape and clicks a default button on Return or
    // Enter, so this test must come before it.
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
