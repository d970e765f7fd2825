#ifndef CCMANAGERTHUMBNAILDLGWIN_H
#define CCMANAGERTHUMBNAILDLGWIN_H

#include <QDialog>

class CAppSettings;
class CDataFile;
class CManagerThumbnailDlg;
class QKeyEvent;

// The Cards Manager's window: a modal dialog around CManagerThumbnailDlg that
// ignores Escape, Return and Enter. previewItem: see CManagerThumbnailDlg.
class CCManagerThumbnailDlgWin : public QDialog
{
    Q_OBJECT
public:
    CCManagerThumbnailDlgWin(CDataFile *file, CAppSettings *settings, int previewItem, QWidget *parent);

    CManagerThumbnailDlg *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // CCMANAGERTHUMBNAILDLGWIN_H
