#ifndef PLATFORMWINDOW_H
#define PLATFORMWINDOW_H

class QMainWindow;
class QWidget;

// Window behaviour that only the macOS desktop has: a title bar unified with
// the tool bar, the full-screen window button, and the application-wide Hide
// command. This platform has none of them; each function does nothing and the
// main window stays a normal window with its own title bar and tool bar.
// (Desktop open requests do exist here: see CURIEventFilter.)

// Offers the full-screen button on the window.
void setFullScreenIcon(QWidget *window);

// Draws the title bar and the tool bar of the window as one.
void pkUnifyTitleAndToolBar(QMainWindow *window);

// The window system hid the window (the application's Hide command): the
// window is minimised instead, so it comes back from the Dock.
void pkWindowHiddenBySystem(QWidget *window);

#endif // PLATFORMWINDOW_H
