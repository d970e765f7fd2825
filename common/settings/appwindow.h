#ifndef APPWINDOW_H
#define APPWINDOW_H

class QResizeEvent;
class QWidget;

// Hooks every dialog window and the main window call at fixed points. The
// creation and resize hooks have nothing to do on this platform.

// Called by each dialog window's constructor on itself, before its content exists.
void ASCreateWindow(QWidget *window);
// Called by the resize handler of every dialog content widget.
void ASProcessResizeEvent(QWidget *widget, QResizeEvent *event);
// Called by the resize handler of the main window's controller.
void ASProcessResizeEventMW(QWidget *widget, QResizeEvent *event);
// Keeps a freshly placed top-level window on the available area of its
// screen; a null window is ignored.
void ASCheckScreenBoundary(QWidget *window);

#endif // APPWINDOW_H
