#ifndef STATSDLGWIN_H
#define STATSDLGWIN_H

#include <QDialog>

class CAppSettings;
class CDataFile;
class CStats;
class CStatsDlg;
class QKeyEvent;
class QShowEvent;

// The "Statistic Manager" window: a thin modal dialog around CStatsDlg that
// swallows Escape, Return and Enter, and opens centred on the window it
// belongs to (or the screen), whole on the screen. Destroying it destroys the
// content, which reloads the panel's settings from the collection.
class CStatsDlgWin : public QDialog
{
    Q_OBJECT
public:
    CStatsDlgWin(CDataFile *file, CAppSettings *settings, CStats *stats, QWidget *parent);

    CStatsDlg *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_placed = false;
};

#endif // STATSDLGWIN_H
