#ifndef OPENFILEDLGWIN_H
#define OPENFILEDLGWIN_H

#include <QDialog>

class CAppSettings;
class CDataFile;
class COpenFileDlg;
class QKeyEvent;
class QResizeEvent;

// The window of the open-collection chooser: a thin modal dialog around
// COpenFileDlg. Escape, Return and Enter never reach the dialog's own
// handling (Return and Enter on the content open the current entry); the
// chooser ends through Create New, a successful Open or its close button.
class COpenFileDlgWin : public QDialog
{
    Q_OBJECT
public:
    COpenFileDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);
    ~COpenFileDlgWin() override;

    COpenFileDlg *m_pDlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

#endif // OPENFILEDLGWIN_H
