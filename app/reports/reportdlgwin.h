#ifndef REPORTDLGWIN_H
#define REPORTDLGWIN_H

#include <QDialog>
#include <QSet>

class CAppSettings;
class CDataFile;
class CReportDlg;
class QKeyEvent;

// The report hub's window: a modal dialog around CReportDlg that swallows
// Escape, Return and Enter, so that it closes only by a button or its close
// button.
class CReportDlgWin : public QDialog
{
    Q_OBJECT
public:
    // Every output of the hub.
    static QSet<int> allOutputs();

    CReportDlgWin(CDataFile *file, CAppSettings *settings, QWidget *parent,
                  const QSet<int> &available = allOutputs());

    CReportDlg *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // REPORTDLGWIN_H
