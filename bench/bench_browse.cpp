// Item browser benchmark: the main window's list filled from a generated
// collection, the quick search from the end of the typing pause to the
// filled list, switching a saved filter on and off, sorting with and
// without a sub-sort, a category choice, and the category tree rebuilt.
//
//   bench_browse [items]      (default 20000; the reference collection)
//
// One line per operation: wall time and peak resident memory. Runs on the
// offscreen platform in a temporary home folder (the main window reads and
// writes its settings there).
#include <QAction>
#include "categories/categorylist.h"
#include <QTreeView>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTimerEvent>

#include <sys/resource.h>

#include <cstdio>

#include "collection/datafile.h"
#include "browse/itemtable.h"
#include "browse/itemtablemodel.h"
#include "dialogs/infodlgwin.h"
#include "browse/listwidget.h"
#include "mainwindow/pk.h"
#include "seams/uiseam.h"
#include "mainwindow/vuzerized.h"
#include "benchwindow.h"
#include "measure.h"
#include "referencecollection.h"

namespace {

long peakKiB()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Prints the operation's time, with the next turn of the event loop (what
// the window does before it answers again).
void report(const char *what, QElapsedTimer &timer, int rows = -1)
{
    const double ms = timer.nsecsElapsed() / 1e6;
    timer.restart();
    QCoreApplication::processEvents();
    const double turn = timer.nsecsElapsed() / 1e6;
    if (rows >= 0)
        std::printf("%-42s %8.1f ms  peak %8ld KiB  %6d rows; next event-loop turn %.1f ms\n",
                    what, ms, peakKiB(), rows, turn);
    else
        std::printf("%-42s %8.1f ms  peak %8ld KiB\n", what, ms, peakKiB());
    std::fflush(stdout);
    timer.restart();
}

// Saved filters on the reference collection: one publisher (a category
// value); enough pages AND a good rating.
void addFilters(CDataFile *data)
{
    const int publisher = data->indexByFieldID(QStringLiteral("publ"));
    const int pages = data->indexByFieldID(QStringLiteral("pages"));
    const int rating = data->indexByFieldID(QStringLiteral("rating"));
    CDataFile::sFilter byPublisher;
    byPublisher.name = QStringLiteral("one publisher");
    CDataFile::sFormulaElement cond;
    cond.join = 1;
    cond.op = CDataFile::FOP_EQUAL;
    cond.field = publisher;
    cond.value = *data->doc.items.at(0)->values.at(publisher).text();
    byPublisher.conditions << cond;
    CDataFile::sFilter recent;
    recent.name = QStringLiteral("long and good");
    cond.op = CDataFile::FOP_GREATER_EQUAL;
    cond.field = pages;
    cond.value = QStringLiteral("1000");
    recent.conditions << cond;
    cond.join = 3;
    cond.op = CDataFile::FOP_GREATER;
    cond.field = rating;
    cond.value = QStringLiteral("2");
    recent.conditions << cond;
    data->doc.filters << byPublisher << recent;
}

int columnOf(const CVuzerized *c, const char *fieldId)
{
    const QVector<CDataFile::snames> &columns = c->m_localRes->listColumns;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).fieldId == QLatin1String(fieldId))
            return i;
    }
    return 0;
}

// The typing pause ends: the controller's pending quick-search timer fires.
void endPause(CVuzerized *controller)
{
    QTimerEvent event(controller->m_searchTimerId);
    QCoreApplication::sendEvent(controller, &event);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!pkbench::prepareHome(home))
        return 1;
    QApplication app(argc, argv);
    const int count = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 20000;
    std::printf("items %d, the reference collection (30 fields)\n", count);

    // Nothing may wait for a person.
    CInfoDlgWin::setScriptedAnswers({});
    CUiSeam::setScriptedPaths({});

    QElapsedTimer timer;
    timer.start();
    PK window;
    CVuzerized *c = pkbench::quietController(window);
    report("main window", timer);

    reference::build(*c->m_dataFile, count, false);
    addFilters(c->m_dataFile);
    c->m_dataFile->fileName = QStringLiteral("bench.qvd");
    c->m_dataFile->folder = home.path();
    c->m_dataFile->genLocalData();
    report("make collection", timer);
    CItemTable *table = c->m_listWidget->m_table;

    c->UpdateList(false);
    report("fill list (all items)", timer, table->rowCount());
    c->applySortState(0);
    report("sort by title (text) A-Z", timer);
    c->OnGridMouseClicked(columnOf(c, "pages"), Qt::DescendingOrder);
    report("sort by pages (integer) Z-A", timer);
    c->OnGridMouseClicked(columnOf(c, "authors"), Qt::AscendingOrder);
    report("sort by authors A-Z", timer);
    c->OnGridMouseClicked(columnOf(c, "price"), Qt::AscendingOrder);
    report("sort by price (number) A-Z", timer);
    c->slotSubSortingList(true);
    c->m_subSortActions.at(1)->setChecked(true); // sub-sort: title A-Z
    c->OnGridMouseClicked(columnOf(c, "pages"), Qt::AscendingOrder);
    report("sort by pages with a sub-sort", timer);
    c->m_subSortActions.first()->setChecked(true);
    c->UpdateList(true);
    report("rebuild keeping the sort (all items)", timer, table->rowCount());

    const char *const searches[] = {"lantern qu", "river", "e"};
    for (const char *text : searches) {
        const QString typed = QString::fromUtf8(text);
        timer.restart();
        for (int i = 1; i <= typed.size(); ++i)
            c->slotOnSearch(typed.left(i));
        char line[96];
        std::snprintf(line, sizeof line, "%d key strokes \"%s\" (no rebuild)", typed.size(), text);
        report(line, timer);
        endPause(c);
        std::snprintf(line, sizeof line, "after the pause: list for \"%s\"", text);
        report(line, timer, table->rowCount());
    }
    c->slotOnSearch(QString());
    endPause(c);
    report("after the pause: search emptied", timer, table->rowCount());

    c->applyFilterChoice(2);
    report("saved filter \"one publisher\" chosen", timer, table->rowCount());
    c->OnFilterTrig();
    report("filter switch off", timer, table->rowCount());
    c->OnFilterTrig();
    report("filter switch on", timer, table->rowCount());
    c->applyFilterChoice(3);
    report("saved filter \"long and good\" chosen", timer, table->rowCount());
    c->applyFilterChoice(0);
    report("no filter chosen", timer, table->rowCount());

    const int genre = c->m_dataFile->indexByFieldID(QStringLiteral("genre"));
    const QVector<QString> genres = c->m_doc->fields.at(genre).values;
    c->m_treeCategoryField = genre;
    c->m_treeCategoryValue = genres.value(0);
    c->OnCatItemSelected(-1);
    report("category: first genre (tags) chosen", timer, table->rowCount());
    c->forgetCategoryChoice();
    report("category dropped", timer, table->rowCount());

    c->m_doc->tagFilterOn = true;
    c->m_doc->fields[genre].tagFilterOn = true;
    c->m_doc->fields[genre].tagFilterValues = QStringList({genres.value(1), genres.value(2)});
    // The tag filter window is modal: close it as soon as it shows; the
    // values above are the filter it leaves behind.
    QTimer::singleShot(0, [] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    c->OnTagsTrig();
    report("tag filter: two genres", timer, table->rowCount());

    // The category tree alone: one rebuild per change of the filter or a
    // search pause, grouped by the genre Tags field given 100 values.
    c->m_doc->tagFilterOn = false;
    c->m_doc->fields[genre].tagFilterOn = false;
    QVector<QString> hundred;
    for (int k = 0; k < 100; ++k)
        hundred.append(QStringLiteral("Genre %1").arg(k));
    c->m_doc->fields[genre].values = hundred;
    for (int i = 0; i < c->m_doc->items.size(); ++i) {
        SDTCategorySet *set = c->m_doc->items.at(i)->values[genre].categorySet();
        if (set)
            set->indexes = i % 10 == 0 ? QList<int>() : QList<int>({i % 100, (i * 7 + 3) % 100});
    }
    CCategoryList *tree = c->m_categoryList;
    c->applyFilterChoice(0);
    tree->updateMenu(c->m_dataFile);
    int genrePos = 0;
    for (int k = 0; k < tree->fieldIds.size(); ++k) {
        if (tree->fieldIds.at(k) == QLatin1String("genre"))
            genrePos = k;
    }
    // The tree is on screen: a rebuild counts until the next paint is done.
    window.resize(1200, 800);
    window.show();
    QCoreApplication::processEvents();
    // The same-run baseline: the filter test a rebuild must run per item.
    const auto filterPass = [&] {
        int passing = 0;
        for (CDataFile::slinedata *item : c->m_doc->items)
            passing += c->m_dataFile->checkFilter(item) ? 1 : 0;
        if (passing < 0)
            std::printf("never\n");
    };
    const auto rebuild = [&] {
        tree->fieldActions.at(genrePos)->setChecked(true);
        tree->OnCatChange();
        tree->categoryTree->viewport()->repaint();
    };
    timer.restart();
    reportMedian("baseline: filter test per item, all", filterPass);
    reportMedian("tree rebuild: all items, folded", rebuild);
    tree->slotExpandAll();
    reportMedian("tree rebuild: all items, all open", rebuild);
    tree->slotCollapseAll();
    c->applyFilterChoice(2);
    reportMedian("tree rebuild: under saved filter", rebuild);
    c->applyFilterChoice(0);
    timer.restart();
    c->slotOnSearch(QStringLiteral("e"));
    endPause(c);
    report("search pause \"e\": list and tree", timer, table->rowCount());
    reportMedian("baseline: filter test per item, \"e\"", filterPass);
    reportMedian("tree rebuild: after the search pause", rebuild);
    c->slotOnSearch(QString());
    endPause(c);
    timer.restart();

    table->m_model->clearContent();
    report("clear table", timer);
    return 0;
}
