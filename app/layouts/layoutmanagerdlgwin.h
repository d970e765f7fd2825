#ifndef LAYOUTMANAGERDLGWIN_H
#define LAYOUTMANAGERDLGWIN_H

#include <QDialog>

class CAppSettings;
class CDataFile;
class CLayoutManagerDlg;
class QKeyEvent;

// The "Layout Manager" window: a thin modal dialog around CLayoutManagerDlg
// that drops Escape, Return and Enter. The opener connects
// m_dlg->previewData to the item pane, runs the window and reads
// m_dlg->m_result (1 after OK, 0 otherwise).
class CLayoutManagerDlgWin : public QDialog
{
    Q_OBJECT
public:
    CLayoutManagerDlgWin(CDataFile *file, CAppSettings *settings, QWidget *parent);

    CLayoutManagerDlg *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // LAYOUTMANAGERDLGWIN_H
