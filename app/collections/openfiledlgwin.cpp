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
    if (m_pDlg)
        m_pDlg->resize(event->size());
}
