#ifndef SETTINGSDLGWIN_H
#define SETTINGSDLGWIN_H

#include <QDialog>

class CAppSettings;
class CDataFile;
class CSettingsDlg;
class QKeyEvent;

// The Preferences window: a thin modal dialog around CSettingsDlg. Escape
// closes it as Cancel and the close button do (nothing is stored); Return
// and Enter are swallowed.
class CSettingsDlgWin : public QDialog
{
    Q_OBJECT
public:
    CSettingsDlgWin(CAppSettings *settings, CDataFile *file, QWidget *parent);

    CSettingsDlg *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // SETTINGSDLGWIN_H
