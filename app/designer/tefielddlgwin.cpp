/*
 * Wraps the field form in a modal window and stops swallowed keys before QDialog sees them.
 */
#include "designer/tefielddlgwin.h"

#include <QKeyEvent>

#include "designer/tefielddlg.h"
#include "dialogs/dialogkeyguard.h"
#include "settings/appwindow.h"

CTEFieldDlgWin::CTEFieldDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QDialog(parent), m_content(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_content = new CTEFieldDlg(dataFile, settings, this);
}

void CTEFieldDlgWin::keyPressEvent(QKeyEvent *event)
{
    // QDialog would close on Escape and press a default button on Return.
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
