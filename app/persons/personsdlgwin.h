#ifndef PERSONSDLGWIN_H
#define PERSONSDLGWIN_H

#include <QDialog>

class CAppSettings;
class CDataFile;
class CPersonsDlg;
class CStorage;
class QKeyEvent;

// The "Authors Manager" window: a thin modal dialog around CPersonsDlg that
// swallows Escape, Return and Enter.
class CPersonsDlgWin : public QDialog
{
    Q_OBJECT
public:
    CPersonsDlgWin(QWidget *parent, CStorage *storage, CAppSettings *settings, CDataFile *file);

    CPersonsDlg *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // PERSONSDLGWIN_H
