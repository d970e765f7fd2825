/*
 * Puts the creator widget into a dialog window and stops certain keys from reaching QDialog.
 */
#include "cards/thumbnailsettingwin.h"

#include <QKeyEvent>

#include "cards/thumbnailsetting.h"
#include "dialogs/dialogkeyguard.h"
#include "settings/appwindow.h"

CThumbnailSettingWin::CThumbnailSettingWin(CDataFile *file, CAppSettings *settings, int previewItem,
                                           QWidget *parent)
    : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_dlg = new CThumbnailSetting(file, settings, previewItem, this);
}

void CThumbnailSettingWin::keyPressEvent(QKeyEvent *event)
{
    // Passed on to QDialog, Escape would reject the dialog and Return could press its default
    // button.
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
