#include "dialogs/dialogkeyguard.h"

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
    if (m_escapeCloses && type == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        m_window->close();
    return true;
}
