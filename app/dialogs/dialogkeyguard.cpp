#include "dialogs/dialogkeyguard.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

CDialogKeyGuard::CDialogKeyGuard(QWidget *window)
    : QObject(window), m_window(window)
{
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
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (m_escapeCloses && type == QEvent::KeyPress && key == Qt::Key_Escape)
        m_window->close();
    else if (type == QEvent::KeyPress && watched == m_enterField && m_enterButton
        && m_enterButton->isEnabled() && (key == Qt::Key_Return || key == Qt::Key_Enter))
        m_enterButton->click();
    return true;
}
