// Card view benchmark: the main window's list switched to cards on the
// reference collection, the whole list scrolled page by page (every card is
// drawn), then 30 pages back up (served by the card cache, which holds the
// cards drawn last), then a zoom change and the same again. Baseline from the same run: the item table
// scrolled the same way.
//
//   bench_cards [items]      (default 20000; the reference collection)
//
// One line per operation: median and longest paint of one page, total time,
// peak resident memory and the number of cached cards.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "browse/itemtable.h"
#include "browse/listview.h"
#include "browse/listwidget.h"
#include "cards/viewitemdelegate.h"
#include "collection/datafile.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "mainwindow/vuzerized.h"
#include "benchwindow.h"
#include "referencecollection.h"
#include "seams/uiseam.h"

namespace {

long peakKiB()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Scrolls view from top to bottom one page at a time, painting each page
// at once; prints the median and longest page paint.
// With upPages > 0, scrolls up from the bottom that many pages instead (the
// pages drawn last, which the card cache still holds).
void scrollThrough(const char *what, QAbstractScrollArea *view, CListWidget *list, int upPages = 0)
{
    QScrollBar *bar = view->verticalScrollBar();
    bar->setValue(upPages > 0 ? bar->maximum() : 0);
    QCoreApplication::processEvents();
    std::vector<double> paints;
    QElapsedTimer total;
    total.start();
    QElapsedTimer timer;
    const int step = std::max(1, bar->pageStep());
    for (;;) {
        timer.restart();
        view->viewport()->repaint();
        paints.push_back(timer.nsecsElapsed() / 1e6);
        if (upPages > 0) {
            if (int(paints.size()) >= upPages || bar->value() <= 0)
                break;
            bar->setValue(bar->value() - step);
            continue;
        }
        if (bar->value() >= bar->maximum())
            break;
        bar->setValue(bar->value() + step);
    }
    std::vector<double> sorted = paints;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%-36s pages %5zu  median %7.2f ms  longest %7.2f ms  total %8.0f ms  peak %8ld KiB"
                "  cached cards %d\n",
                what, paints.size(), sorted[sorted.size() / 2], sorted.back(),
                total.nsecsElapsed() / 1e6, peakKiB(), list->m_cardDelegate->cachedCards());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!pkbench::prepareHome(home))
        return 1;
    QApplication app(argc, argv);
    const int count = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 20000;
    std::printf("items %d, the reference collection (30 fields), default card\n", count);

    CInfoDlgWin::setScriptedAnswers({});
    CUiSeam::setScriptedPaths({});

    PK window;
    CVuzerized *c = pkbench::quietController(window);
    reference::build(*c->m_dataFile, count, false);
    c->m_dataFile->fileName = QStringLiteral("bench.qvd");
    c->m_dataFile->folder = home.path();
    c->m_dataFile->genLocalData();
    c->UpdateList(false);
    window.resize(1280, 900);
    window.show();
    QCoreApplication::processEvents();
    CListWidget *list = c->m_listWidget;

    scrollThrough("baseline: item table", list->m_table, list);

    QElapsedTimer timer;
    timer.start();
    c->OnThumb();
    QCoreApplication::processEvents();
    std::printf("%-36s %8.1f ms  peak %8ld KiB\n", "switch to cards", timer.nsecsElapsed() / 1e6,
                peakKiB());
    scrollThrough("cards, first pass (drawn)", list->m_cardsView, list);
    scrollThrough("cards, 30 pages back up (cached)", list->m_cardsView, list, 30);

    timer.restart();
    list->m_cardsSlider->setValue(150);
    QCoreApplication::processEvents();
    std::printf("%-36s %8.1f ms  peak %8ld KiB\n", "zoom 150 %", timer.nsecsElapsed() / 1e6,
                peakKiB());
    scrollThrough("cards at 150 %, first pass", list->m_cardsView, list);
    scrollThrough("cards at 150 %, 30 pages back (cached)", list->m_cardsView, list, 30);
    return 0;
}
