#ifndef NEWFILEDLGWIN_H
#define NEWFILEDLGWIN_H

#include <QDialog>

class CAppSettings;
class CDataFile;
class CNewFileDlg;
class QByteArray;
class QKeyEvent;

// The window of the new-collection wizard: a thin modal dialog around
// CNewFileDlg. Escape, Return and Enter do nothing: the wizard ends only
// through "Create", "Cancel" or its close button.
class CNewFileDlgWin : public QDialog
{
    Q_OBJECT
public:
    // mode 0 standard collection, 1 from templateBytes (not owned), 2 a place
    // for a received collection (templateBytes null).
    CNewFileDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent, int mode,
                   QByteArray *templateBytes);

    CNewFileDlg *m_content;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // NEWFILEDLGWIN_H
