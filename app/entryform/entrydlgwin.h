#ifndef ENTRYDLGWIN_H
#define ENTRYDLGWIN_H

#include <QDialog>
#include <QSize>

class CAppSettings;
class CEntryDlg;
class CStorage;
class QCloseEvent;
class QKeyEvent;
class QResizeEvent;
class QShowEvent;

// The modal window of the entry form. The form takes every key itself
// (Control + Return saves, Escape leaves), so the window filters none; it
// only keeps Escape and Return from closing it while the form is lent to
// the item pane's quick-edit view.
//
// Results of the form (m_dlg->m_result) after exec(): -1 nothing saved,
// 0 saved (also after Apply followed by Cancel), 10 open the template
// designer.
class CEntryDlgWin : public QDialog
{
    Q_OBJECT
public:
    CEntryDlgWin(QWidget *parent, CStorage *storage, CAppSettings *settings);
    ~CEntryDlgWin() override;

    CEntryDlg *m_dlg;
    // The window's size at its last resize; the form takes it when it comes back.
    QSize m_size;

    // Takes the form back from the quick-edit pane: it becomes the window's
    // child again with all its buttons, and the window takes its size.
    void restoreMainWidget();
    // The window and its form are polished (their style sheets read) when
    // first shown or asked for a size, not in the turn after they are made:
    // an open makes a form it seldom shows.
    void polishWhenShown();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // ENTRYDLGWIN_H
