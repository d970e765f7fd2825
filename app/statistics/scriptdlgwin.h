#ifndef SCRIPTDLGWIN_H
#define SCRIPTDLGWIN_H

#include <QDialog>

class CAppSettings;
class CDataFile;
class CSDLItem;
class CScriptDlg;
class QCloseEvent;
class QKeyEvent;

// The "Edit Formula" / "Edit Script" window: a thin modal dialog around
// CScriptDlg that swallows Escape, Return and Enter. Closing it stops a trial
// run of the script.
class CScriptDlgWin : public QDialog
{
    Q_OBJECT
public:
    CScriptDlgWin(CDataFile *file, CAppSettings *settings, CSDLItem *item, QWidget *parent);

    CScriptDlg *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

#endif // SCRIPTDLGWIN_H
