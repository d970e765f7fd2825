#ifndef CURSETTINGSDLGWIN_H
#define CURSETTINGSDLGWIN_H

#include <QDialog>

class CAppSettings;
class CCurSettingsDlg;
class CDataFile;
class QKeyEvent;

// The currency and date settings window: a thin modal dialog around
// CCurSettingsDlg that swallows Escape, Return and Enter.
class CCurSettingsDlgWin : public QDialog
{
    Q_OBJECT
public:
    CCurSettingsDlgWin(CDataFile *file, CAppSettings *settings, QWidget *parent);

    CCurSettingsDlg *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // CURSETTINGSDLGWIN_H
