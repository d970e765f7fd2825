#ifndef TIMEEDIT_H
#define TIMEEDIT_H

#include <QTimeEdit>

class CLineEdit;
class QMouseEvent;

// Time-of-day editor of Time fields. Its line (a CLineEdit) marks the time
// editor; a change of the time marks it edited unless Ctrl is held, and a
// left click with Ctrl held returns it to untouched.
class CTimeEdit : public QTimeEdit
{
    Q_OBJECT
public:
    CTimeEdit(bool *ctrlFlag, QWidget *parent);

    bool *m_ctrlFlag;
    CLineEdit *m_line;

public slots:
    void slotDataSet();
    // After the form filled the editor: back to untouched while several
    // items are edited.
    void ready();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool ctrlHeld() const { return m_ctrlFlag && *m_ctrlFlag; }
};

#endif // TIMEEDIT_H
