#ifndef BACKUPMANAGERDLGWIN_H
#define BACKUPMANAGERDLGWIN_H

#include <QDialog>

class CAppSettings;
class CBackupManagerDlg;
class CDataFile;
class QKeyEvent;

// The window of the backup manager: a thin modal dialog around
// CBackupManagerDlg. Escape, Return and Enter do nothing.
class CBackupManagerDlgWin : public QDialog
{
    Q_OBJECT
public:
    CBackupManagerDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    CBackupManagerDlg *m_pDlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // BACKUPMANAGERDLGWIN_H
