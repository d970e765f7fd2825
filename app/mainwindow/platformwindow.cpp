#include "mainwindow/platformwindow.h"

#include <QtGlobal>

// No unified title and tool bar, no full-screen button and no application
// Hide command here. A window manager hides a window only when it minimises it
// already; minimising again would fight it.

void setFullScreenIcon(QWidget *window)
{
    Q_UNUSED(window);
}

void pkUnifyTitleAndToolBar(QMainWindow *window)
{
    Q_UNUSED(window);
}

void pkWindowHiddenBySystem(QWidget *window)
{
    Q_UNUSED(window);
}
