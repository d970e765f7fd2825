#ifndef VIRTUALSCREEN_H
#define VIRTUALSCREEN_H

#include <QString>
#include <QStringList>

// Runs test functions of this test program again on a virtual X display of
// a given size, for what only a screen of that size shows (windows kept on
// it, buttons that end a window within reach).
class CVirtualScreen
{
public:
    // Why no virtual display can be had here; empty when one can.
    static QString unavailable();
    // Runs functions of this program on a display of screen ("1600x1000")
    // through xvfb-run, with variable set to screen in its environment (the
    // child tells by it that it runs on its own screen); empty when the
    // child ended well and failed nothing, else what it said.
    static QString run(const QString &screen, const char *variable, const QStringList &functions);
};

#endif // VIRTUALSCREEN_H
