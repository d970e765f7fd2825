#ifndef CATMANAGERDLGWIN_H
#define CATMANAGERDLGWIN_H

#include <QDialog>

class CAppSettings;
class CCatManagerDlg;
class CDataFile;
class QKeyEvent;

// The "Category Manager" window: a thin modal dialog around CCatManagerDlg
// that swallows Escape, Return and Enter.
class CCatManagerDlgWin : public QDialog
{
    Q_OBJECT
public:
    CCatManagerDlgWin(CDataFile *file, CAppSettings *settings, QWidget *parent);

    CCatManagerDlg *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // CATMANAGERDLGWIN_H
