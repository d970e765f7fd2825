/*
 * Watches the key events of the whole application and takes Escape, Return and Enter away from the
 * widgets of one window. eventFilter first lets other event types, windows and keys pass, then
 * accepts the event and returns true, so that no widget receives it. On the way a fresh key press
 * may close the window or click a button, as the setters have arranged; with none of them called
 * the keys simply vanish.
 */
#include "dialogs/dialogkeyguard.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

CDialogKeyGuard::CDialogKeyGuard(QWidget *window)
    : QObject(window), m_window(window)
{
    // A filter on the window itself would see only events sent to the window, not those sent to
    // its children.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

CDialogKeyGuard::~CDialogKeyGuard()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void CDialogKeyGuard::setEnterClicks(QWidget *field, QAbstractButton *button)
{
    m_enterField = field;
    m_enterButton = button;
}

bool CDialogKeyGuard::isSwallowedKey(const QKeyEvent *event)
{
    const int key = event->key();
    return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
}

QAbstractButton *CDialogKeyGuard::returnButton() const
{
    if (!m_window)
        return nullptr;
    const auto usable = [this](QPushButton *button) {
        return button && button->window() == m_window && button->isVisible() && button->isEnabled();
    };
    // The cast gives null when the focus is on something other than a push button, and usable
    // turns null down.
    QPushButton *focused = qobject_cast<QPushButton *>(m_window->focusWidget());
    if (usable(focused))
        return focused;
    const QList<QPushButton *> buttons = m_window->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->isDefault() && usable(button))
            return button;
    }
    return nullptr;
}

bool CDialogKeyGuard::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease
        && type != QEvent::ShortcutOverride)
        return false;
    if (!m_window || !watched->isWidgetType())
        return false;
    QWidget *widget = static_cast<QWidget *>(watched);
    // Only this window: popups (a combo box's list) and nested boxes are
    // windows of their own.
    if (widget->window() != m_window)
        return false;
    if (!isSwallowedKey(static_cast<QKeyEvent *>(event)))
        return false;
    // An accepted shortcut override keeps the key from any shortcut; the key
    // press that follows is swallowed here as well.
    event->accept();
    const QKeyEvent *keyEvent = static_cast<QKeyEvent *>(event);
    const int key = keyEvent->key();
    // Releases, shortcut overrides and auto-repeats are swallowed without acting, so holding a key
    // down answers only once.
    if (type != QEvent::KeyPress || keyEvent->isAutoRepeat())
        return true;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Only the bare key answers (the keypad's Enter carries its modifier).
    const bool bare = (keyEvent->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // The order sets the priority: in the enter field the paired button is clicked first, even
    // with a modifier held. If that button is disabled, a bare Return can still reach the default
    // answer.
    if (m_escapeCloses && key == Qt::Key_Escape && bare) {
        m_window->close();
    } else if (enter && watched == m_enterField && m_enterButton && m_enterButton->isEnabled()) {
        m_enterButton->click();
    } else if (enter && bare && m_returnAnswers) {
        if (QAbstractButton *button = returnButton())
            button->click();
    }
    return true;
}
