#ifndef DROPBOXMANAGERDLGWIN_H
#define DROPBOXMANAGERDLGWIN_H

#include <QDialog>

class CAppSettings;
class CDataFile;
class CDropBoxManagerDlg;
class QKeyEvent;

// The window of the cloud sync dialog. Delete and Backspace delete the
// current packet; no other key does anything (no key closes it).
class CDropBoxManagerDlgWin : public QDialog
{
    Q_OBJECT
public:
    CDropBoxManagerDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    CDropBoxManagerDlg *m_pDlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // DROPBOXMANAGERDLGWIN_H
