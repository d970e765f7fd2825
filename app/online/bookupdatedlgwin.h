#ifndef BOOKUPDATEDLGWIN_H
#define BOOKUPDATEDLGWIN_H

#include <QDialog>
#include <QList>

class CAppSettings;
class CBookUpdateDlg;
class CDataFile;
class CStorage;
class QKeyEvent;

// The "Book Updater" window around CBookUpdateDlg. Escape, Return and Enter
// do nothing in it: it closes only through Close and its close button.
class CBookUpdateDlgWin : public QDialog
{
    Q_OBJECT
public:
    CBookUpdateDlgWin(CDataFile *collection, CAppSettings *settings, const QList<int> &positions,
                      CStorage *store, QWidget *parent);

    CBookUpdateDlg *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // BOOKUPDATEDLGWIN_H
