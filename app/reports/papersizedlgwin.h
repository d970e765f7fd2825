#ifndef PAPERSIZEDLGWIN_H
#define PAPERSIZEDLGWIN_H

#include <QDialog>

class CAppSettings;
class CPaperSizeDlg;
class QKeyEvent;

// The page size window: a modal dialog around CPaperSizeDlg that closes only
// through its buttons or its frame.
class CPaperSizeDlgWin : public QDialog
{
    Q_OBJECT
public:
    CPaperSizeDlgWin(CAppSettings *settings, QWidget *parent, bool block, int mode);

    CPaperSizeDlg *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // PAPERSIZEDLGWIN_H
