#ifndef DIALOGWINDOW_H
#define DIALOGWINDOW_H

class QString;
class QWidget;

// Frames the window around a dialog's content: the title, a size of w x h
// that the user can't change, and a title bar with only the close button.
void fixDialogWindow(QWidget *window, const QString &title, int w, int h);

#endif // DIALOGWINDOW_H
