#ifndef LINEEDIT_H
#define LINEEDIT_H

#include <QLineEdit>

class QKeyEvent;
class QMouseEvent;

// One-line field editor (Number, Integer and String fields) and the line
// inside the choice, time, location and formula editors. It has no
// constructor of its own: the creator makes it with its parent, sets
// m_ctrlFlag and m_owner, and connects textEdited(QString) to slotEditText().
//
// The line marks the "isMassEdit" property of its owner (see massedit.h):
// typing, or Delete / Backspace with Ctrl up, marks it edited; a left click
// with Ctrl held returns it to untouched.
class CLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

    // The entry form's Ctrl flag (true while Control/Command is held); null
    // counts as "not held".
    bool *m_ctrlFlag = nullptr;
    // The widget whose property the line marks; null marks nothing.
    QWidget *m_owner = nullptr;

    // Number fields: the shortest text that reads back as exactly value
    // (12.5, 3, 100, 1e-07), so a value survives being shown and saved again.
    static QString numberText(double value);
    void setNumber(double value);
    // The text as a number; a text that is not a number gives 0.
    double number() const;

signals:
    // After each change of the owner's property made by this line.
    void signalMouseClickEv();
    // On every mouse press, after the marking step.
    void signalPopup();

public slots:
    void slotEditText();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool ctrlHeld() const { return m_ctrlFlag && *m_ctrlFlag; }
};

#endif // LINEEDIT_H
