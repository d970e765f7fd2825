#ifndef DIALOGWINDOW_H
#define DIALOGWINDOW_H

class CAppSettings;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QString;
class QStringList;
class QToolButton;
class QWidget;

// Frames the window around a dialog's content: the title, a size of w x h
// that the user can't change, and a title bar with only the close button.
void fixDialogWindow(QWidget *window, const QString &title, int w, int h);

// For a window that follows the text scale: the places and sizes of the
// content's own widgets, laid out at scale 1, multiplied by scale (their text
// grows through the window's sheets at that scale).
void scaleDialogChildren(QWidget *content, double scale);

// Centres the window over its opener's parent, or on the desktop when the
// opener or its parent is missing; never at a negative position.
void centreDialogWindow(QWidget *window, int w, int h);
// A push button that Return does not click (the windows ignore Return).
QPushButton *newDialogButton(const QString &text, QWidget *parent);
// A manager's 80 x 44 command button: the picture (a file of the images
// folder, shown 20 x 20) above the caption.
QToolButton *newCommandButton(const QString &caption, const QString &icon,
                              const CAppSettings *settings, QWidget *parent);
// A static top-to-bottom list of entries that a double-click inserts.
QListWidget *newInsertList(QWidget *parent);
// Inserts a double-clicked list entry at the text cursor: the text it
// carries (user role) or its shown text. Blank entries insert nothing.
void insertListEntry(QPlainTextEdit *edit, const QListWidgetItem *item, bool carried);
// The operators and functions of the formula and script editors (a blank
// entry separates groups); withScriptHost adds the statistic script host's.
QStringList formulaFunctionNames(bool withScriptHost);

#endif // DIALOGWINDOW_H
