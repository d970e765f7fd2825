#ifndef TAGSDLGWIN_H
#define TAGSDLGWIN_H

#include <QDialog>

class CAppSettings;
class CDataFile;
class CTagsDlg;
class QKeyEvent;

// The "Show items with Tags" window: a thin modal dialog around CTagsDlg
// that swallows Escape, Return and Enter.
class CTagsDlgWin : public QDialog
{
    Q_OBJECT
public:
    CTagsDlgWin(CDataFile *file, CAppSettings *settings, QWidget *parent);

    CTagsDlg *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // TAGSDLGWIN_H
