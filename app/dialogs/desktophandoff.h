#ifndef DESKTOPHANDOFF_H
#define DESKTOPHANDOFF_H

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class CAppSettings;
class QWidget;

// Hands a file, folder, web page or mail link to the desktop's program for
// it. A desktop may have none (no PDF viewer, no file manager, no mail
// program): then a box tells the user so and where the file is, or what
// address to use, so that no such command ends without a word. The hand-off
// is judged by how the desktop's launcher ends (see CUrlLauncher), so the
// box comes a moment after the command, while the window goes on.
class CDesktopHandOff
{
public:
    // Hands url on. When no program takes it, the box with title (empty:
    // "Information") says so. done, when given, learns afterwards whether a
    // program took it.
    static void open(const QUrl &url, const QString &title, CAppSettings *settings, QWidget *parent,
                     const std::function<void(bool taken)> &done = std::function<void(bool)>());
    // Hands every address on at once; when none takes one, the box names the
    // first refused address only: the user is told once, not once per page.
    static void openEach(const QList<QUrl> &urls, const QString &title, CAppSettings *settings,
                         QWidget *parent);
    // A file this program has just written: the box names it as saved.
    static void showWrittenFile(const QString &path, CAppSettings *settings, QWidget *parent);
    // What the box says when no program took url.
    static QString refusedText(const QUrl &url);
};

#endif // DESKTOPHANDOFF_H
