#ifndef TMPLEDITORWIN_H
#define TMPLEDITORWIN_H

#include <QDialog>

class CAppSettings;
class CDataFile;
class CTmplEditor;
class QKeyEvent;

// The template designer's modal window. Escape, Return and Enter do nothing:
// it closes only through its buttons or its close button.
class CTmplEditorWin : public QDialog
{
    Q_OBJECT
public:
    CTmplEditorWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    CTmplEditor *m_content;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // TMPLEDITORWIN_H
