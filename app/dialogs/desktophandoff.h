#ifndef DESKTOPHANDOFF_H
#define DESKTOPHANDOFF_H

#include <QString>
#include <QUrl>

class CAppSettings;
class QWidget;

// Hands a file, folder, web page or mail link to the desktop's program for
// it. A desktop may have none (no PDF viewer, no file manager, no mail
// program): then a box tells the user so and where the file is, or what
// address to use, so that no such command ends without a word.
class CDesktopHandOff
{
public:
    // Opens url; true when a program took it. Otherwise shows the box with
    // title (empty: "Information") and returns false.
    static bool open(const QUrl &url, const QString &title, CAppSettings *settings, QWidget *parent);
    // A file this program has just written: the box names it as saved.
    static bool showWrittenFile(const QString &path, CAppSettings *settings, QWidget *parent);
    // What the box says when no program took url.
    static QString refusedText(const QUrl &url);
};

#endif // DESKTOPHANDOFF_H
