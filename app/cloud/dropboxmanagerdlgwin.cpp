/*
 * Hosts the sync widget in a dialog window and hands it the delete key presses.
 */
#include "cloud/dropboxmanagerdlgwin.h"

#include <QKeyEvent>

#include "cloud/dropboxmanagerdlg.h"
#include "settings/appwindow.h"

CDropBoxManagerDlgWin::CDropBoxManagerDlgWin(CDataFile *dataFile, CAppSettings *settings,
                                             QWidget *parent)
    : QDialog(parent), m_pDlg(nullptr)
{
    ASCreateWindow(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
    m_pDlg = new CDropBoxManagerDlg(dataFile, settings, this);
}

void CDropBoxManagerDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        m_pDlg->dellCurSync();
    // Not passed on to QDialog, whose own handler would reject the dialog on Escape and press the
    // default button on Enter.
    event->accept();
}
