#ifndef DIALOGKEYGUARD_H
#define DIALOGKEYGUARD_H

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QKeyEvent;
class QWidget;

// Keeps Escape, Return and Enter from doing anything inside one dialog
// window but what the window asks of them. The window's own keyPressEvent
// only sees keys that its children ignored; a focused push button or check
// box would act on Return first, so the guard watches the key presses of
// every widget of the window. Create it as a child of the window; it goes
// with it.
class CDialogKeyGuard : public QObject
{
    Q_OBJECT
public:
    explicit CDialogKeyGuard(QWidget *window);
    ~CDialogKeyGuard() override;

    // Escape, Return (main keyboard) or Enter (keypad).
    static bool isSwallowedKey(const QKeyEvent *event);
    // Escape closes the window as its close button does (a question whose
    // box closed without an answer cancels its command).
    void setEscapeCloses(bool on) { m_escapeCloses = on; }
    // Return or Enter presses the window's default answer, as on every
    // desktop: the focused push button, or else the window's default push
    // button (QPushButton::isDefault) while it is shown and enabled.
    void setReturnAnswers(bool on) { m_returnAnswers = on; }
    // The button Return or Enter would press now (null: none).
    QAbstractButton *returnButton() const;
    // Return or Enter typed in field presses button (a name box's Ok): the
    // key is still kept from everything else.
    void setEnterClicks(QWidget *field, QAbstractButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    bool m_escapeCloses = false;
    bool m_returnAnswers = false;
    QPointer<QWidget> m_enterField;
    QPointer<QAbstractButton> m_enterButton;
};

#endif // DIALOGKEYGUARD_H
