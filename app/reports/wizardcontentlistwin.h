#ifndef WIZARDCONTENTLISTWIN_H
#define WIZARDCONTENTLISTWIN_H

#include <QDialog>

class CAppSettings;
class CDataFile;
class CWizardContentList;
class QKeyEvent;

// The report wizard's window: a modal dialog around CWizardContentList that
// ignores Escape, Return and Enter.
class CWizardContentListWin : public QDialog
{
    Q_OBJECT
public:
    CWizardContentListWin(CDataFile *file, CAppSettings *settings, int mode, QWidget *parent);

    CWizardContentList *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // WIZARDCONTENTLISTWIN_H
