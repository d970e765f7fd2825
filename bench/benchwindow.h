#ifndef BENCHWINDOW_H
#define BENCHWINDOW_H

// The set-up the main-window benchmarks share: a private HOME (so that no
// user settings are read or written) and the offscreen platform unless
// another is asked for, before the application exists; after it, the main
// window with its start-up and status timers stopped. Header only.

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeView>

#include "browse/itemtable.h"
#include "browse/listwidget.h"
#include "categories/categorylist.h"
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

// Shows window and opens the collection at path through the open command,
// as the chooser does; returns the quiet controller.
inline CVuzerized *openInWindow(PK &window, const QString &path)
{
    CVuzerized *c = quietController(window);
    window.show();
    QCoreApplication::processEvents();
    const QFileInfo info(path);
    c->m_dataFile->fileName = info.fileName();
    c->m_dataFile->folder = info.absolutePath();
    c->OnOpenDoc(true);
    return c;
}

// Lets the window finish what it left for later and paint.
inline void settle(CVuzerized *c)
{
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (c->hasPendingListWork());
    c->m_listWidget->m_table->viewport()->repaint();
    if (c->m_categoryList)
        c->m_categoryList->categoryTree->viewport()->repaint();
}

} // namespace pkbench

#endif // BENCHWINDOW_H
