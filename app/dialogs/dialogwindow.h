#ifndef DIALOGWINDOW_H
#define DIALOGWINDOW_H

class QListWidget;
class QPushButton;
class QString;
class QWidget;

// Frames the window around a dialog's content: the title, a size of w x h
// that the user can't change, and a title bar with only the close button.
void fixDialogWindow(QWidget *window, const QString &title, int w, int h);

// Centres the window over its opener's parent, or on the desktop when the
// opener or its parent is missing; never at a negative position.
void centreDialogWindow(QWidget *window, int w, int h);
// A push button that Return does not click (the windows ignore Return).
QPushButton *newDialogButton(const QString &text, QWidget *parent);
// A static top-to-bottom list of entries that a double-click inserts.
QListWidget *newInsertList(QWidget *parent);

#endif // DIALOGWINDOW_H
