/*
 * Hosts the chooser as the content of a dialog window: the window drops the guarded keys before
 * QDialog can act on them and passes its own size on to the chooser.
 */
#include "collections/openfiledlgwin.h"

#include <QKeyEvent>
#include <QResizeEvent>

#include "settings/appwindow.h"
#include "dialogs/dialogkeyguard.h"
#include "collections/openfiledlg.h"

COpenFileDlgWin::COpenFileDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QDialog(parent), m_pDlg(nullptr)
{
    ASCreateWindow(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
    m_pDlg = new COpenFileDlg(dataFile, settings, this);
}

COpenFileDlgWin::~COpenFileDlgWin()
{
    delete m_pDlg;
    m_pDlg = nullptr;
}

void COpenFileDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void COpenFileDlgWin::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // m_pDlg is null until the constructor's last step and after the destructor's delete; a resize
    // at such a time has nothing to fill.
    if (!m_pDlg)
        return;
    // The chooser fills the window, or the scroll area it is shown in on a
    // small screen does.
    QWidget *filling = m_pDlg;
    while (filling->parentWidget() && filling->parentWidget() != this)
        filling = filling->parentWidget();
    filling->resize(event->size());
}
