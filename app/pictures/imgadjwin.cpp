#include "imgadjwin.h"

#include <QKeyEvent>

#include "appwindow.h"
#include "dialogkeyguard.h"
#include "imgadj.h"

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
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
