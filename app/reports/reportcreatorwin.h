#ifndef REPORTCREATORWIN_H
#define REPORTCREATORWIN_H

#include <QDialog>

class CAppSettings;
class CDataFile;
class CReportCreator;
class QCloseEvent;
class QKeyEvent;
class QResizeEvent;

// The report designer's window. Escape, Return and Enter do nothing; the
// frame's close button asks about unsaved changes as Close does.
class CReportCreatorWin : public QDialog
{
    Q_OBJECT
public:
    CReportCreatorWin(CDataFile *file, CAppSettings *settings, QWidget *parent, int mode);

    CReportCreator *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

#endif // REPORTCREATORWIN_H
