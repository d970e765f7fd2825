#ifndef DIALOGWINDOW_H
#define DIALOGWINDOW_H

#include <QList>

class CAppSettings;
class QIcon;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QSize;
class QPushButton;
class QScrollArea;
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

// The text scale a window built with these settings is shown at: the
// settings' one, 1 without settings or for a value that is no scale.
double dialogTextScale(const CAppSettings *settings);

// Frames the window around a content of w x h, like fixDialogWindow. A
// content larger than the free area of the screen (a large text scale on a
// small screen) scrolls inside a window as large as that area, so that every
// control stays within reach; the buttons that end the window
// (setDialogEndButtons) then stay in a row of their own along the window's
// bottom, below the scrolling content, on the screen. Returns the window's
// size.
QSize fitDialogWindow(QWidget *content, const QString &title, int w, int h);
// Names the buttons that end content's window (Ok, Cancel): call before the
// window is fitted.
void setDialogEndButtons(QWidget *content, const QList<QWidget *> &buttons);
// For a content laid out at scale 1 (w x h) that follows the text scale:
// its widgets scaled (scaleDialogChildren), its size scaled and its window
// framed by fitDialogWindow. Returns the window's size (the content's scaled
// size while it has no window).
QSize scaleDialogWindow(QWidget *content, const QString &title, int w, int h, double scale);
// The window a dialog's content is shown in, also while it scrolls inside
// it; null for a content without a parent.
QWidget *dialogWindowOf(const QWidget *content);
// What a window may take of its screen: the free area less the title bar.
QSize dialogRoom(const QWidget *window);
// The scroll area filling window that content scrolls in (made once).
QScrollArea *scrollDialogContent(QWidget *window, QWidget *content);

// Centres the window over its opener's parent, or on the desktop when the
// opener or its parent is missing; never at a negative position.
void centreDialogWindow(QWidget *window, int w, int h);
// The icon of a picture file shown at side x side pixels. An icon never
// draws a picture larger than it is: a smaller picture (a window at a large
// text scale) is added grown to that size.
QIcon dialogIcon(const QString &file, int side);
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
