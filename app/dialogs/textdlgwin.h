#ifndef TEXTDLGWIN_H
#define TEXTDLGWIN_H

#include <QDialog>

class CAppSettings;
class CDataFile;
class CTextDlg;
class QKeyEvent;

// The "Style" window: a thin modal dialog around CTextDlg that drops Escape,
// Return and Enter, so it closes only through its buttons or its close box.
class CTextDlgWin : public QDialog
{
    Q_OBJECT
public:
    CTextDlgWin(CDataFile *file, CAppSettings *settings, QWidget *parent);

    CTextDlg *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // TEXTDLGWIN_H
