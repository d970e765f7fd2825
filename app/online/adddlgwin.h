#ifndef ADDDLGWIN_H
#define ADDDLGWIN_H

#include <QDialog>

class CAddDlg;
class CAppSettings;
class CDataFile;
class QKeyEvent;

// The "Add" window of the web add: a thin modal dialog around CAddDlg that
// swallows Escape, Return and Enter, so that it closes only through its own
// buttons and its close button.
class CAddDlgWin : public QDialog
{
    Q_OBJECT
public:
    CAddDlgWin(CDataFile *collection, CAppSettings *settings, QWidget *parent);

    CAddDlg *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // ADDDLGWIN_H
