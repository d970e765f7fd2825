#include "cards/ccmanagerthumbnaildlgwin.h"

#include <QKeyEvent>

#include "cards/managerthumbnaildlg.h"
#include "dialogs/dialogkeyguard.h"
#include "settings/appwindow.h"

CCManagerThumbnailDlgWin::CCManagerThumbnailDlgWin(CDataFile *file, CAppSettings *settings, int previewItem,
                                                   QWidget *parent)
    : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_dlg = new CManagerThumbnailDlg(file, settings, previewItem, this);
}

void CCManagerThumbnailDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
