#include "statistics/statsdlgwin.h"

#include <QKeyEvent>

#include "dialogs/dialogkeyguard.h"
#include "statistics/statsdlg.h"

CStatsDlgWin::CStatsDlgWin(CDataFile *file, CAppSettings *settings, CStats *stats, QWidget *parent)
    : QDialog(parent), m_dlg(nullptr)
{
    m_dlg = new CStatsDlg(file, settings, stats, this);
}

void CStatsDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
