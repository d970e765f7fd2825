#ifndef TEPAGEDLGWIN_H
#define TEPAGEDLGWIN_H

#include <QDialog>

class CAppSettings;
class CDataFile;
class CTEPageDlg;
class QKeyEvent;

// The page dialog's modal window. Escape, Return and Enter do nothing: it
// closes only through its buttons or its close button.
class CTEPageDlgWin : public QDialog
{
    Q_OBJECT
public:
    CTEPageDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    CTEPageDlg *m_content;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // TEPAGEDLGWIN_H
