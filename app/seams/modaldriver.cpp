/*
 * Plays a scripted list of steps against modal dialogs, so that code blocked in a modal run can be
 * driven from outside it. The builder methods append steps, start() queues the first poll, and
 * each poll hands the top modal window to the first step once title and condition match. The polls
 * are timer events, which a dialog's own event loop also delivers, so start() has to be called
 * before the blocking call. A step that waits too long ends the whole script with an error.
 */
#include "seams/modaldriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace {
const int kPollMs = 10;

// Drops every ampersand, so a button labelled "&Ok" is found as "Ok"; the text searched for must
// contain none.
QString plainText(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// findChildren also descends into child dialogs, hence the test that the button's window is this
// one. A hidden or disabled button counts as absent, which makes a click step wait for it.
QPushButton *findButton(QWidget *window, const QString &text)
{
    const QList<QPushButton *> buttons = window->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->isVisible() && button->isEnabled() && plainText(button->text()) == text
            && button->window() == window)
            return button;
    }
    return nullptr;
}

// Edits inside a combo box are left out, at whatever depth, so they do not shift the field
// numbers. Hidden edits and the inner edits of spin boxes do count.
QList<QLineEdit *> typingFields(QWidget *window)
{
    QList<QLineEdit *> fields;
    const QList<QLineEdit *> all = window->findChildren<QLineEdit *>();
    for (QLineEdit *edit : all) {
        bool inCombo = false;
        for (QWidget *w = edit->parentWidget(); w && w != window; w = w->parentWidget())
            inCombo = inCombo || qobject_cast<QComboBox *>(w);
        if (!inCombo && edit->window() == window)
            fields.append(edit);
    }
    return fields;
}
}

CModalDriver::CModalDriver(QObject *parent)
    : QObject(parent), m_timeoutMs(kDefaultTimeoutMs), m_waitedMs(0), m_running(false)
{
}

QWidget *CModalDriver::activeModal()
{
    QWidget *window = QApplication::activeModalWidget();
    return window && window->isVisible() ? window : nullptr;
}

CModalDriver &CModalDriver::addStep(const QString &title, const QString &description,
                                    std::function<bool(QWidget *)> ready,
                                    std::function<void(QWidget *)> action)
{
    sStep step;
    step.title = title;
    step.description = description;
    step.ready = std::move(ready);
    step.action = std::move(action);
    m_steps.append(step);
    return *this;
}

CModalDriver &CModalDriver::click(const QString &buttonText, const QString &title)
{
    return addStep(
        title, QStringLiteral("click \"%1\"").arg(buttonText),
        [buttonText](QWidget *w) { return findButton(w, buttonText) != nullptr; },
        [buttonText](QWidget *w) {
            if (QPushButton *button = findButton(w, buttonText))
                button->click();
        });
}

CModalDriver &CModalDriver::close(const QString &title)
{
    return addStep(
        title, QStringLiteral("close"), [](QWidget *) { return true; },
        [](QWidget *w) { w->close(); });
}

// The events carry no text, so this suits keys such as Escape or Return; characters for an edit go
// through type().
CModalDriver &CModalDriver::key(int key, const QString &title)
{
    return addStep(
        title, QStringLiteral("key %1").arg(key), [](QWidget *) { return true; },
        [key](QWidget *w) {
            QWidget *target = w->focusWidget() ? w->focusWidget() : w;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QApplication::sendEvent(target, &release);
        });
}

// Fields count from 0: field 2 waits until the window has at least three. Inserting over the full
// selection replaces the old content.
CModalDriver &CModalDriver::type(int field, const QString &text, const QString &title)
{
    return addStep(
        title, QStringLiteral("type into field %1").arg(field),
        [field](QWidget *w) { return typingFields(w).size() > field; },
        [field, text](QWidget *w) {
            QLineEdit *edit = typingFields(w).value(field);
            if (edit) {
                edit->setFocus();
                edit->selectAll();
                edit->insert(text);
            }
        });
}

CModalDriver &CModalDriver::act(std::function<void(QWidget *)> action, const QString &title)
{
    return addStep(
        title, QStringLiteral("action"), [](QWidget *) { return true; }, std::move(action));
}

void CModalDriver::start(int timeoutMs)
{
    m_timeoutMs = timeoutMs;
    m_waitedMs = 0;
    m_running = true;
    QTimer::singleShot(kPollMs, this, &CModalDriver::poll);
}

bool CModalDriver::done() const
{
    return m_steps.isEmpty();
}

QStringList CModalDriver::errors() const
{
    return m_errors;
}

QWidget *CModalDriver::lastWindow() const
{
    return m_lastWindow;
}

// Clearing the steps makes done() true here as well, so only an empty errors() tells that the
// script succeeded. The loop is bounded because a window may refuse to close.
void CModalDriver::fail(const QString &message)
{
    m_errors.append(message);
    m_steps.clear();
    m_running = false;
    // Unblock every modal run so the test can report instead of hanging.
    for (int i = 0; i < 20; ++i) {
        QWidget *window = QApplication::activeModalWidget();
        if (!window)
            break;
        window->close();
    }
}

void CModalDriver::poll()
{
    if (!m_running)
        return;
    if (m_steps.isEmpty()) {
        m_running = false;
        return;
    }
    const sStep &step = m_steps.first();
    QWidget *window = activeModal();
    const bool ready = window && (step.title.isEmpty() || window->windowTitle() == step.title)
                       && step.ready(window);
    if (!ready) {
        // Time is counted in polls, not by a clock: with a timeout of 50 the sixth unready poll
        // reaches 60 and fails.
        m_waitedMs += kPollMs;
        if (m_waitedMs > m_timeoutMs) {
            fail(QStringLiteral("step \"%1\" found no window%2 (top modal: \"%3\")")
                     .arg(step.description,
                          step.title.isEmpty() ? QString()
                                               : QStringLiteral(" \"%1\"").arg(step.title),
                          window ? window->windowTitle() : QString()));
            return;
        }
        QTimer::singleShot(kPollMs, this, &CModalDriver::poll);
        return;
    }
    // Taken out by value, because polls running inside the action change m_steps. After the last
    // step done() is already true while its action still runs.
    const sStep current = m_steps.takeFirst();
    m_waitedMs = 0;
    m_lastWindow = window;
    // The next poll is queued first: the action may open a nested modal run
    // and only return when that ends.
    if (!m_steps.isEmpty())
        QTimer::singleShot(kPollMs, this, &CModalDriver::poll);
    else
        m_running = false;
    current.action(window);
}
