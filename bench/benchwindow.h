#ifndef BENCHWINDOW_H
#define BENCHWINDOW_H

// The set-up the main-window benchmarks share: a private HOME (so that no
// user settings are read or written) and the offscreen platform unless
// another is asked for, before the application exists; after it, the main
// window with its start-up and status timers stopped. Header only.

#include <QByteArray>
#include <QTemporaryDir>

#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "mainwindow/vuzerized.h"

namespace pkbench {

// False when the private HOME could not be made.
inline bool prepareHome(const QTemporaryDir &home)
{
    if (!home.isValid())
        return false;
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CACHE_HOME");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}

// The controller of window, with nothing left to fire on its own.
inline CVuzerized *quietController(PK &window)
{
    CVuzerized *c = window.m_controller;
    if (c->m_startupTimer)
        c->m_startupTimer->stop();
    c->m_statusWidget->m_timer->stop();
    return c;
}

} // namespace pkbench

#endif // BENCHWINDOW_H
