/*
 * Puts the content widget and a CDialogKeyGuard under one dialog and filters its key presses. A
 * key that isSwallowedKey reports is accepted here and never reaches QDialog, whose default
 * handling could close the window.
 */
#include "collections/dbstructuredlgwin.h"

#include <QKeyEvent>

#include "collections/dbstructuredlg.h"
#include "dialogs/dialogkeyguard.h"
#include "settings/appwindow.h"

CDBStructureDlgWin::CDBStructureDlgWin(CDataFile *file, CAppSettings *settings, QWidget *parent)
    : QDialog(parent), m_content(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_content = new CDBStructureDlg(file, settings, this);
}

void CDBStructureDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
