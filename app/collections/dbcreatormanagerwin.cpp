/*
 * Shows a CDBCreatorManager in a dialog that drops the keys the key guard names and passes other
 * keys to QDialog.
 */
#include "collections/dbcreatormanagerwin.h"

#include <QKeyEvent>

#include "settings/appwindow.h"
#include "collections/dbcreatormanager.h"
#include "dialogs/dialogkeyguard.h"

CDBCreatorManagerWin::CDBCreatorManagerWin(CDataFile *dataFile, CAppSettings *settings,
                                           QWidget *parent, CCreationHost *host)
    : QDialog(parent), m_content(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_content = new CDBCreatorManager(dataFile, settings, host, this);
}

void CDBCreatorManagerWin::keyPressEvent(QKeyEvent *event)
{
    // QDialog itself would reject on Escape and so close without a choice.
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
