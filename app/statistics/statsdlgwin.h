#ifndef STATSDLGWIN_H
#define STATSDLGWIN_H

#include <QDialog>

class CAppSettings;
class CDataFile;
class CStats;
class CStatsDlg;
class QKeyEvent;

// The "Statistic Manager" window: a thin modal dialog around CStatsDlg that
// swallows Escape, Return and Enter. Destroying it destroys the content,
// which reloads the panel's settings from the collection.
class CStatsDlgWin : public QDialog
{
    Q_OBJECT
public:
    CStatsDlgWin(CDataFile *file, CAppSettings *settings, CStats *stats, QWidget *parent);

    CStatsDlg *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // STATSDLGWIN_H
