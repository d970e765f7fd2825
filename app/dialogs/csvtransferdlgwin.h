#ifndef CSVTRANSFERDLGWIN_H
#define CSVTRANSFERDLGWIN_H

#include <QDialog>

class CAppSettings;
class CCSVTransferDlg;
class CDataFile;
class QKeyEvent;

// The CSV options window: a thin modal dialog around
// CCSVTransferDlg that swallows Escape, Return and Enter.
class CCSVTransferDlgWin : public QDialog
{
    Q_OBJECT
public:
    CCSVTransferDlgWin(CDataFile *file, CAppSettings *settings, QWidget *parent, int mode);

    CCSVTransferDlg *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // CSVTRANSFERDLGWIN_H
