// Item browser benchmark: the main window's list filled from a generated
// collection, the quick search from the end of the typing pause to the
// filled list, switching a saved filter on and off, sorting with and
// without a sub-sort, and a category choice.
//
//   bench_browse [items]      (default 20000; 30 fields, 13 of them list columns)
//
// One line per operation: wall time and peak resident memory. Runs on the
// offscreen platform in a temporary home folder (the main window reads and
// writes its settings there).
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimerEvent>

#include <sys/resource.h>

#include <cstdio>

#include "collection/datafile.h"
#include "browse/datagrid.h"
#include "dialogs/infodlgwin.h"
#include "browse/listwidget.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "seams/uiseam.h"
#include "mainwindow/vuzerized.h"

namespace {

long peakKiB()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

CVuzerized *g_controller = nullptr;

// Prints the operation's time. A rebuild frees the cells of the previous
// list once the new one shows, a slice per turn of the event loop: the
// total and the longest turn are printed after it.
void report(const char *what, QElapsedTimer &timer, int rows = -1)
{
    const double ms = timer.nsecsElapsed() / 1e6;
    double total = 0;
    double longest = 0;
    int turns = 0;
    while (g_controller && !g_controller->m_oldCells.isEmpty()) {
        timer.restart();
        QCoreApplication::processEvents();
        const double turn = timer.nsecsElapsed() / 1e6;
        total += turn;
        longest = qMax(longest, turn);
        ++turns;
    }
    if (rows >= 0)
        std::printf("%-42s %8.1f ms  peak %8ld KiB  %6d rows; old list freed after: %.0f ms in %d "
                    "turns, longest %.0f ms\n",
                    what, ms, peakKiB(), rows, total, turns, longest);
    else
        std::printf("%-42s %8.1f ms  peak %8ld KiB\n", what, ms, peakKiB());
    std::fflush(stdout);
    timer.restart();
}

const char *const kWords[] = {"river", "stone", "Äpfel", "night", "garden", "Œuvre", "silver", "moon",
                              "Zebra", "ash", "Ωmega", "harbour", "lantern", "quiet", "north", "ember"};

quint32 next(quint32 &seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

QString words(quint32 &seed, int count)
{
    QString s;
    for (int i = 0; i < count; ++i) {
        if (i)
            s += QLatin1Char(' ');
        s += QString::fromUtf8(kWords[next(seed) % 16]);
    }
    return s;
}

// 30 fields; the first 13 are list columns.
void buildCollection(CDataFile *data, int count)
{
    const int types[13] = {CDataFile::DT_STRING,   CDataFile::DT_ICON,     CDataFile::DT_AUTHORS,
                           CDataFile::DT_INTEGER,  CDataFile::DT_NUMBER,   CDataFile::DT_DATE,
                           CDataFile::DT_CATEGORY, CDataFile::DT_TAGS,     CDataFile::DT_RATING,
                           CDataFile::DT_TEXT,     CDataFile::DT_FORMULA,  CDataFile::DT_TIME,
                           CDataFile::DT_LOCATION};
    for (int i = 0; i < 30; ++i) {
        CDataFile::sdtype field;
        field.type = i < 13 ? types[i] : (i % 2 ? CDataFile::DT_STRING : CDataFile::DT_INTEGER);
        field.fieldId = QStringLiteral("f%1").arg(i);
        field.title = QStringLiteral("Field %1").arg(i);
        field.listAvailable = i < 13 ? 1 : 0;
        field.listPos = i + 1;
        field.listWidth = 100;
        if (field.type == CDataFile::DT_TAGS)
            field.values = {"Fiction", "Science Fiction", "Poetry", "History", "Travel", "Art",
                            "Music", "Nature"};
        data->doc.fields.append(field);
    }
    data->construcDataLine(data->doc.defaultLine);

    quint32 seed = 12345;
    data->doc.items.reserve(count);
    for (int i = 0; i < count; ++i) {
        CDataFile::slinedata *item = new CDataFile::slinedata;
        data->construcDataLine(item);
        QVector<CFieldValue> &v = item->values;
        *v[0].text() = words(seed, 3);
        v[2].stringList()->names = QStringList{words(seed, 3), words(seed, 2)};
        *v[3].integer() = 1900 + int(next(seed) % 120);
        *v[4].number() = (next(seed) % 100000) / 100.0;
        *v[5].integer() = ((1900 + int(next(seed) % 120)) << 16) | int(next(seed) % 13) << 8
                          | int(next(seed) % 29);
        *v[6].text() = QString::fromUtf8(kWords[next(seed) % 16]);
        v[7].categorySet()->indexes = {int(next(seed) % 8), int(next(seed) % 8)};
        *v[8].integer() = int(next(seed) % 6);
        *v[9].text() = words(seed, 30);
        v[10].formula()->number = (next(seed) % 5000) / 7.0;
        *v[11].integer() = int(next(seed) % 24) << 16 | int(next(seed) % 60) << 8;
        v[12].location()->latitude = (next(seed) % 18000) / 100.0 - 90;
        for (int f = 13; f < 30; ++f) {
            if (v[f].text())
                *v[f].text() = words(seed, 2);
            else if (v[f].integer())
                *v[f].integer() = int(next(seed) % 1000);
        }
        data->doc.items.append(item);
    }

    // Saved filters: a category value; a range of years AND a rating.
    CDataFile::sFilter byKind;
    byKind.name = QStringLiteral("river kind");
    CDataFile::sFormulaElement cond;
    cond.join = 1;
    cond.op = CDataFile::FOP_EQUAL;
    cond.field = 6;
    cond.value = QStringLiteral("river");
    byKind.conditions << cond;
    CDataFile::sFilter recent;
    recent.name = QStringLiteral("recent and good");
    cond.op = CDataFile::FOP_GREATER_EQUAL;
    cond.field = 3;
    cond.value = QStringLiteral("1990");
    recent.conditions << cond;
    cond.join = 3;
    cond.op = CDataFile::FOP_GREATER;
    cond.field = 8;
    cond.value = QStringLiteral("2");
    recent.conditions << cond;
    data->doc.filters << byKind << recent;

    data->doc.title = QStringLiteral("Bench");
    data->fileName = QStringLiteral("bench.qvd");
    data->folder = QStringLiteral("/tmp/bench-browse");
    data->genLocalData();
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
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CACHE_HOME");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 20000;
    std::printf("items %d, fields 30, list columns 13\n", count);

    // Nothing may wait for a person.
    CInfoDlgWin::setScriptedAnswers({});
    CUiSeam::setScriptedPaths({});

    QElapsedTimer timer;
    timer.start();
    PK window;
    CVuzerized *c = window.m_controller;
    g_controller = c;
    if (c->m_startupTimer)
        c->m_startupTimer->stop();
    c->m_statusWidget->m_timer->stop();
    report("main window", timer);

    buildCollection(c->m_dataFile, count);
    report("make collection", timer);
    CDataGrid *table = c->m_listWidget->m_table;

    c->UpdateList(false);
    report("fill list (all items)", timer, table->rowCount());
    c->applySortState(0);
    report("sort by title (text) A-Z", timer);
    c->OnGridMouseClicked(3, Qt::DescendingOrder);
    report("sort by year (integer) Z-A", timer);
    c->OnGridMouseClicked(2, Qt::AscendingOrder);
    report("sort by authors A-Z", timer);
    c->OnGridMouseClicked(4, Qt::AscendingOrder);
    report("sort by price (number) A-Z", timer);
    c->slotSubSortingList(true);
    c->m_subSortActions.at(1)->setChecked(true); // sub-sort: title A-Z
    c->OnGridMouseClicked(3, Qt::AscendingOrder);
    report("sort by year with sub-sort by title", timer);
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
    report("saved filter \"river kind\" chosen", timer, table->rowCount());
    c->OnFilterTrig();
    report("filter switch off", timer, table->rowCount());
    c->OnFilterTrig();
    report("filter switch on", timer, table->rowCount());
    c->applyFilterChoice(3);
    report("saved filter \"recent and good\" chosen", timer, table->rowCount());
    c->applyFilterChoice(0);
    report("no filter chosen", timer, table->rowCount());

    c->m_treeCategoryField = 7;
    c->m_treeCategoryValue = QStringLiteral("Fiction");
    c->OnCatItemSelected(-1);
    report("category \"Fiction\" (tags) chosen", timer, table->rowCount());
    c->forgetCategoryChoice();
    report("category dropped", timer, table->rowCount());

    c->m_doc->tagFilterOn = true;
    c->m_doc->fields[7].tagFilterOn = true;
    c->m_doc->fields[7].tagFilterValues = QStringList({"Poetry", "Art"});
    c->OnTagsTrig();
    report("tag filter Poetry, Art", timer, table->rowCount());

    table->setRowCount(0);
    report("clear table", timer);
    return 0;
}
