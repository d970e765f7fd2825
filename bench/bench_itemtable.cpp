// Item table benchmark: the main window's own list fill (CVuzerized::
// UpdateList), sorts through the sort command, repaints and the freeing of
// the old list after a rebuild, for the reference collection.
//
//   bench_itemtable [items]      (default 20000)
//
// One line per operation: wall time and peak resident memory. Runs on the
// offscreen platform in a temporary home folder.
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>

#include "browse/itemtable.h"
#include "browse/griddelegate.h"
#include "browse/icondelegate.h"
#include "browse/listwidget.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "mainwindow/vuzerized.h"
#include "peakmemory.h"
#include "referencecollection.h"
#include "seams/uiseam.h"

namespace {

void report(const char *what, QElapsedTimer &timer)
{
    std::printf("%-40s %9.1f ms  peak %8ld KiB\n", what, timer.nsecsElapsed() / 1e6, peakKiB());
    std::fflush(stdout);
    timer.restart();
}

int columnOf(const CVuzerized *c, const QString &id)
{
    const QVector<CDataFile::snames> &columns = c->m_localRes->listColumns;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).fieldId == id)
            return i;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 20000;
    CInfoDlgWin::setScriptedAnswers({});
    CUiSeam::setScriptedPaths({});

    QElapsedTimer timer;
    timer.start();
    PK window;
    CVuzerized *c = window.m_controller;
    if (c->m_startupTimer)
        c->m_startupTimer->stop();
    c->m_statusWidget->m_timer->stop();
    window.resize(1280, 800);
    window.show();
    app.processEvents();
    report("main window", timer);

    reference::build(*c->m_dataFile, count, false);
    c->m_dataFile->fileName = QStringLiteral("reference.qvd");
    c->m_dataFile->folder = home.path();
    c->m_dataFile->genLocalData();
    report("make collection", timer);

    CItemTable *table = c->m_listWidget->m_table;
    c->UpdateList(false);
    int shown = 0;
    for (int i = 0; i < table->columnCount(); ++i)
        shown += table->isColumnHidden(i) ? 0 : 1;
    std::printf("items %d, %d list columns, %d shown\n", count, table->columnCount(), shown);
    report("fill list (UpdateList)", timer);

    c->OnGridMouseClicked(columnOf(c, QStringLiteral("title")), Qt::AscendingOrder);
    report("sort by title", timer);
    c->OnGridMouseClicked(columnOf(c, QStringLiteral("price")), Qt::AscendingOrder);
    report("sort by price (hidden column)", timer);
    c->OnGridMouseClicked(columnOf(c, QStringLiteral("date")), Qt::DescendingOrder);
    report("sort by date descending", timer);
    c->OnGridMouseClicked(columnOf(c, QStringLiteral("authors")), Qt::AscendingOrder);
    report("sort by authors", timer);

    table->scrollToTop();
    app.processEvents();
    c->m_listWidget->m_gridDelegate->clearCache();
    c->m_listWidget->m_iconDelegate->clearCache();
    timer.restart();
    const int rowsOnScreen = table->viewport()->height() / qMax(1, table->rowHeight(0)) + 1;
    table->viewport()->repaint();
    report("repaint screen (first, cold)", timer);
    table->viewport()->repaint();
    report("repaint screen (again)", timer);
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->value() + rowsOnScreen);
    timer.restart();
    table->viewport()->repaint();
    report("repaint after page down (cold)", timer);

    // A rebuild replaces the row vectors; the next turn of the event loop
    // (painting the new list, freeing the old one) is timed after it.
    c->UpdateList(true);
    report("rebuild keeping the sort", timer);
    table->viewport()->update();
    app.processEvents();
    report("next event-loop turn after the rebuild", timer);
    return 0;
}
