#include "entryform/entrydlgwin.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QResizeEvent>

#include "settings/appwindow.h"
#include "pictures/camwidget.h"
#include "dialogs/dialogkeyguard.h"
#include "entryform/entrydlg.h"
#include "entryform/wview.h"

CEntryDlgWin::CEntryDlgWin(QWidget *parent, CStorage *storage, CAppSettings *settings)
    : QDialog(parent), m_dlg(nullptr), m_size(0, 0)
{
    ASCreateWindow(this);
    m_dlg = new CEntryDlg(this, storage, settings);
}

CEntryDlgWin::~CEntryDlgWin()
{
    // The form dies with its window, wherever it is shown. It is made a
    // child of the window again and shown on its way out: fields that go
    // without ever being shown leave their parsed sheets behind in the
    // toolkit's caches (some 80 KB a form, see tst_memorysoak).
    restoreMainWidget();
}

void CEntryDlgWin::restoreMainWidget()
{
    if (!m_dlg)
        return;
    if (m_dlg->parentWidget() != this)
        m_dlg->setParent(this);
    for (QPushButton *button : {m_dlg->m_okButton, m_dlg->m_cancelButton, m_dlg->m_applyButton,
                                m_dlg->m_prevButton, m_dlg->m_nextButton, m_dlg->m_editTemplateButton})
        button->setVisible(true);
    m_dlg->setVisible(true);
    resize(m_dlg->size());
}

void CEntryDlgWin::resizeEvent(QResizeEvent *event)
{
    m_size = event->size();
    if (m_dlg && m_dlg->parentWidget() == this)
        m_dlg->resize(m_size);
    QDialog::resizeEvent(event);
}

void CEntryDlgWin::showEvent(QShowEvent *event)
{
    if (m_dlg) {
        m_dlg->resize(m_size.isEmpty() ? size() : m_size);
        m_dlg->m_result = CEntryDlg::ResultClosed;
        m_dlg->layoutForm();
    }
    QDialog::showEvent(event);
    restoreMainWidget();
}

void CEntryDlgWin::closeEvent(QCloseEvent *event)
{
    if (m_dlg) {
        m_dlg->m_item = nullptr;
        if (m_dlg->m_camWidget)
            m_dlg->m_camWidget->OnStopCam();
        // A site still loading in the browser stops with the window; the
        // next fill empties the browser anyway.
        if (m_dlg->m_webView)
            m_dlg->m_webView->stop();
    }
    QDialog::closeEvent(event);
}

void CEntryDlgWin::keyPressEvent(QKeyEvent *event)
{
    // Keys reach the window only while the form is away (or without focus
    // in it): they never close it.
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CEntryDlgWin::polishWhenShown()
{
    // Showing polishes a widget and everything in it; the requests each
    // widget posted for itself as it was made are dropped.
    QCoreApplication::removePostedEvents(this, QEvent::PolishRequest);
    const QList<QWidget *> widgets = findChildren<QWidget *>();
    for (QWidget *widget : widgets)
        QCoreApplication::removePostedEvents(widget, QEvent::PolishRequest);
}
