#ifndef CUSTOMREPORTWIN_H
#define CUSTOMREPORTWIN_H

#include <QDialog>

class CAppSettings;
class CCustomReport;
class CDataFile;
class QKeyEvent;

// The report manager's window: a modal dialog around CCustomReport that
// ignores Escape, Return and Enter.
class CCustomReportWin : public QDialog
{
    Q_OBJECT
public:
    CCustomReportWin(CDataFile *file, CAppSettings *settings, QWidget *parent);

    CCustomReport *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // CUSTOMREPORTWIN_H
