#ifndef DBSTRUCTUREDLGWIN_H
#define DBSTRUCTUREDLGWIN_H

#include <QDialog>

class CAppSettings;
class CDataFile;
class CDBStructureDlg;
class QKeyEvent;

// The window of the collection structure dialog "Database Settings": a thin
// modal dialog around CDBStructureDlg. Escape, Return and Enter do nothing:
// it ends only through its buttons or its close button.
class CDBStructureDlgWin : public QDialog
{
    Q_OBJECT
public:
    CDBStructureDlgWin(CDataFile *file, CAppSettings *settings, QWidget *parent);

    CDBStructureDlg *m_content;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // DBSTRUCTUREDLGWIN_H
