#ifndef EULADLGWIN_H
#define EULADLGWIN_H

#include <QDialog>

class CEulaDlg;
class QKeyEvent;

// The end-user agreement window: a thin modal dialog around CEulaDlg. It
// swallows Escape, Return and Enter; its close button rejects like "Reject".
// The program entry runs it without a parent and reads m_dlg->result.
class CEulaDlgWin : public QDialog
{
    Q_OBJECT
public:
    explicit CEulaDlgWin(QWidget *parent = nullptr);

    CEulaDlg *m_dlg;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // EULADLGWIN_H
