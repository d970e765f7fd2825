/*
 * Hosts the page form in a dialog window that keeps the guard's swallowed keys from QDialog.
 */
#include "designer/tepagedlgwin.h"

#include <QKeyEvent>

#include "designer/tepagedlg.h"
#include "dialogs/dialogkeyguard.h"
#include "settings/appwindow.h"

CTEPageDlgWin::CTEPageDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QDialog(parent), m_content(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_content = new CTEPageDlg(dataFile, settings, this);
}

void CTEPageDlgWin::keyPressEvent(QKeyEvent *event)
{
    // Accepting ends the event here; QDialog's own handler would reject the dialog on Escape.
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
