#ifndef COMBOBOX_H
#define COMBOBOX_H

#include <QComboBox>

class CLineEdit;
class QMouseEvent;

// Choice list of Category and Fixed Category fields, and the name box of the
// string list editor. Its line edit (a CLineEdit, read-only until the
// creator makes it writable) marks the owner when the text is edited or an
// entry of the list is highlighted; a left click with Ctrl held returns the
// owner to untouched.
class CComboBox : public QComboBox
{
    Q_OBJECT
public:
    // owner: the widget that carries the marking; null makes the box its own owner.
    CComboBox(bool *ctrlFlag, QWidget *parent, QWidget *owner);

    CLineEdit *m_line;
    bool *m_ctrlFlag;
    QWidget *m_owner;

    // Opening the list makes its current entry the highlighted one; that is
    // no choice of the user and marks nothing.
    void showPopup() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool ctrlHeld() const { return m_ctrlFlag && *m_ctrlFlag; }

    bool m_openingPopup = false;
};

#endif // COMBOBOX_H
