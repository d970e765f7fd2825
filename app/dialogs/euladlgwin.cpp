/*
 * Wraps the agreement page in a dialog of the same fixed 400 x 400 size, so the page fills it
 * exactly.
 */
#include "dialogs/euladlgwin.h"

#include <QKeyEvent>

#include "settings/appwindow.h"
#include "dialogs/dialogkeyguard.h"
#include "dialogs/euladlg.h"

CEulaDlgWin::CEulaDlgWin(QWidget *parent) : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(400, 400);
    m_dlg = new CEulaDlg(this);
}

void CEulaDlgWin::keyPressEvent(QKeyEvent *event)
{
    // Must come before QDialog's own handler, which would reject the dialog on Escape.
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
