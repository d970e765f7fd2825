/*
 * Hosts the image adjustment object in a modal dialog and filters key presses before the dialog
 * base class sees them.
 */
#include "pictures/imgadjwin.h"

#include <QKeyEvent>

#include "settings/appwindow.h"
#include "dialogs/dialogkeyguard.h"
#include "pictures/imgadj.h"

CImgAdjWin::CImgAdjWin(QWidget *parent, CStorage *storage, CAppSettings *settings)
    : QDialog(parent), m_dlg(nullptr)
{
    setModal(true);
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_dlg = new CImgAdj(this, storage, settings);
}

void CImgAdjWin::keyPressEvent(QKeyEvent *event)
{
    // QDialog closes on Escape, so swallowed keys must stop here.
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
