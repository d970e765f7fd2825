#ifndef TEFIELDDLGWIN_H
#define TEFIELDDLGWIN_H

#include <QDialog>

class CAppSettings;
class CDataFile;
class CTEFieldDlg;
class QKeyEvent;

// The field definition dialog's modal window. Escape, Return and Enter do
// nothing: it closes only through its buttons or its close button.
class CTEFieldDlgWin : public QDialog
{
    Q_OBJECT
public:
    CTEFieldDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    CTEFieldDlg *m_content;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // TEFIELDDLGWIN_H
