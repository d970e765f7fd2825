/*
 * Sets up the window before creating the content, which gets the window as its parent, and
 * swallows the keys the guard names before QDialog can act on them, since QDialog rejects on
 * Escape.
 */
#include "online/bookupdatedlgwin.h"

#include <QKeyEvent>

#include "dialogs/dialogkeyguard.h"
#include "online/bookupdatedlg.h"
#include "settings/appwindow.h"

CBookUpdateDlgWin::CBookUpdateDlgWin(CDataFile *collection, CAppSettings *settings,
                                     const QList<int> &positions, CStorage *store, QWidget *parent)
    : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_dlg = new CBookUpdateDlg(collection, settings, positions, store, this);
}

void CBookUpdateDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
