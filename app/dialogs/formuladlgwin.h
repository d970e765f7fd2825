#ifndef FORMULADLGWIN_H
#define FORMULADLGWIN_H

#include <QDialog>

class CAppSettings;
class CDataFile;
class CFormulaDlg;
class QKeyEvent;

// The "Edit Formula" window: a thin modal dialog around CFormulaDlg that
// swallows Escape, Return and Enter.
class CFormulaDlgWin : public QDialog
{
    Q_OBJECT
public:
    // field: position of the Formula field in the collection's field
    // definitions, or -1 for a formula that belongs to no field.
    CFormulaDlgWin(CDataFile *file, CAppSettings *settings, int field, QWidget *parent);

    CFormulaDlg *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // FORMULADLGWIN_H
