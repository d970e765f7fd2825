/*
 * Wraps the wizard form in a dialog; the form is a Qt child, freed with it, and sets the dialog's
 * size and title through parentWidget().
 */
#include "reports/wizardcontentlistwin.h"

#include <QKeyEvent>

#include "dialogs/dialogkeyguard.h"
#include "reports/wizardcontentlist.h"
#include "settings/appwindow.h"

CWizardContentListWin::CWizardContentListWin(CDataFile *file, CAppSettings *settings, int mode,
                                             QWidget *parent)
    : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_dlg = new CWizardContentList(file, settings, mode, this);
}

// Swallowed keys are accepted here so that QDialog does not act on them.
void CWizardContentListWin::keyPressEvent(QKeyEvent *event)
{
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
