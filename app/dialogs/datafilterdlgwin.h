#ifndef DATAFILTERDLGWIN_H
#define DATAFILTERDLGWIN_H

#include <QDialog>

class CAppSettings;
class CDataFile;
class CDataFilterDlg;
class QKeyEvent;

// The "Filter Editor" window: a thin modal dialog around CDataFilterDlg that
// swallows Escape, Return and Enter.
class CDataFilterDlgWin : public QDialog
{
    Q_OBJECT
public:
    CDataFilterDlgWin(CDataFile *file, CAppSettings *settings, QWidget *parent);

    CDataFilterDlg *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // DATAFILTERDLGWIN_H
