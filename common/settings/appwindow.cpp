#include "settings/appwindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void ASCreateWindow(QWidget *)
{
}

void ASProcessResizeEvent(QWidget *, QResizeEvent *)
{
}

void ASProcessResizeEventMW(QWidget *, QResizeEvent *)
{
}

void ASCheckScreenBoundary(QWidget *window)
{
    if (!window)
        return;
    QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QPoint current = window->pos();
    int x = current.x();
    int y = current.y();
    // Pull the window back over the right and bottom edges first; a window
    // larger than the area then keeps its left and top edges on the area.
    if (x + window->width() > area.x() + area.width())
        x = area.x() + area.width() - window->width();
    if (y + window->height() > area.y() + area.height())
        y = area.y() + area.height() - window->height();
    if (x < area.x())
        x = area.x();
    if (y < area.y())
        y = area.y();
    if (x != current.x() || y != current.y())
        window->move(x, y);
}
