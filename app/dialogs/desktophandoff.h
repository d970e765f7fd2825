#ifndef DESKTOPHANDOFF_H
#define DESKTOPHANDOFF_H

#include <QList>
#include <QString>
#include <QUrl>
#include <QVector>

#include <functional>

#include "seams/urllauncher.h"

class CAppSettings;
class QWidget;

// Hands a file, folder, web page or mail link to the desktop's program for
// it. A desktop may have none (no PDF viewer, no file manager, no mail
// program), or the one it has may fail: then a box tells the user so and
// where the file is, or what address to use, so that no such command ends
// without a word. The hand-off is judged by how the desktop's launcher ends
// (see CUrlLauncher), so the box comes a moment after the command, while the
// window goes on.
class CDesktopHandOff
{
public:
    typedef CUrlLauncher::Outcome Outcome;
    // How many addresses of one kind the box of openEach names; it says how
    // many more there are.
    static const int kNamedAtMost = 10;

    // Hands url on. When no program takes it, the box with title (empty:
    // "Information") says so. done, when given, learns afterwards whether a
    // program took it.
    static void open(const QUrl &url, const QString &title, CAppSettings *settings, QWidget *parent,
                     const std::function<void(bool taken)> &done = std::function<void(bool)>());
    // Hands every address on at once; once each has its answer, one box
    // names every address that no program took: the user is told once, not
    // once per page. untold, when given, is what the command left out
    // (which items it did not look up): the box says it after the
    // addresses, or alone when every one was taken.
    static void openEach(const QList<QUrl> &urls, const QString &title, CAppSettings *settings,
                         QWidget *parent, const QString &untold = QString());
    // A file this program has just written: the box names it as saved.
    static void showWrittenFile(const QString &path, CAppSettings *settings, QWidget *parent);
    // What the box says when no program took url, as outcome tells (written:
    // a file this program has just written).
    static QString refusedText(const QUrl &url, Outcome outcome, bool written = false);
    // What the box of openEach says: the addresses that no program took,
    // those that ended alike together, in the order they were handed on.
    // Empty when every one was taken.
    static QString refusedText(const QList<QUrl> &urls, const QVector<Outcome> &outcomes);
};

#endif // DESKTOPHANDOFF_H
