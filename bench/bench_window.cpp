// The main window on a real X display: what a user waits for after a key or
// a click, to the last repaint of the window, beside same-run baselines.
//
//   bench_window [items] [--runs N] [--dir FOLDER] [--offscreen] [--verbose]
//   bench_window --step window|exit|exitbare|probe FILE HOME   (one run in this process)
//
// items defaults to 20000: the standard book collection with all its fields
// (reference::write(..., allFields)), no covers. The runs use the xcb
// platform: on the display in DISPLAY when there is one, else the benchmark
// starts itself again under `xvfb-run -a -s "-screen 0 1280x1024x24"`; when
// no X display can be had it says so and ends with code 1. --offscreen runs
// the same steps on the offscreen platform (for the difference).
// Each run is a fresh process (default 3 runs, medians printed, after a
// first run that is not counted). A "last repaint" is the time, from the
// key or click, of the last paint event any widget of the program received
// before the window had no work left for a later turn (the search's pause,
// the category tree, the item pane's page) and no paint came for 400 ms (an
// event filter on the application; the text cursor's blinking is off, and
// the window's start-up and status timers are stopped as in the other
// window benchmarks). Measured, in this order in one window of 1200 x 900:
//   End, Ctrl+End,    key events to the list (End goes to the row's last
//   Page Up           column, Ctrl+End to the last row, Page Up a page up
//                     from there); a click on the first row comes first
//   sort Authors,     a click on the column's header section
//   sort R.Year
//   search            three letters a word of the searched field starts
//                     with, typed into the quick search; the time from the
//                     last key to the last repaint, less the search's pause
//   cards             a click on the cards button
//   save              File > Save after the collection was marked changed
//   exit              File > Exit, from the command to the end of the
//                     process (its own fresh process)
// The baselines: one repaint of the whole window; the same sorts on a list
// model of the same rows without a view; the quick search's filter pass
// alone; the collection's writer into a file with its sync (no window,
// bench/plaincollection.h); and a process that read the collection without
// the window ending.
// --verbose prints to standard error, per operation, the paint events each
// kind of widget received; PKBENCH_TRACE=1 in the environment also prints
// each paint event with its time from the operation's start, and
// PKBENCH_SHOTS=FOLDER saves a picture of the window after each operation.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <ctime>

#include <unistd.h>

#include "benchwindow.h"
#include "browse/customheaderview.h"
#include "browse/itemtable.h"
#include "browse/itemtablemodel.h"
#include "browse/listwidget.h"
#include "childruns.h"
#include "collection/datafile.h"
#include "dialogs/infodlgwin.h"
#include "itempane/itempreview.h"
#include "itempane/previewview.h"
#include "mainwindow/mainbuttons.h"
#include "mainwindow/mainmenus.h"
#include "measure.h"
#include "plaincollection.h"
#include "referencecollection.h"
#include "seams/uiseam.h"
#include "settings/indicatorstyle.h"
#include "widgets/fastsearch.h"

namespace {

// No paint for this long ends an operation.
const qint64 kQuietNs = 400 * 1000000LL;
// An operation that never goes quiet ends here (its figure then says so).
const qint64 kCeilingNs = 60 * 1000000000LL;
// The quick search's pause (vuzerized-search.cpp), taken off its figure.
const double kSearchPause = 0.5;

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Notes the paint events of every widget: when the last came, and how many
// each kind of widget received.
class CPaintWatch : public QObject
{
public:
    qint64 lastPaint = 0;
    int paints = 0;
    QHash<QByteArray, int> perWidget;
    bool trace = qEnvironmentVariableIsSet("PKBENCH_TRACE");
    qint64 traceStart = 0;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            lastPaint = monotonicNs();
            ++paints;
            const QObject *owner = watched;
            // A viewport is named by its view.
            if (owner->objectName() == QLatin1String("qt_scrollarea_viewport") && owner->parent())
                owner = owner->parent();
            QByteArray name = owner->metaObject()->className();
            if (!owner->objectName().isEmpty())
                name += '#' + owner->objectName().toUtf8();
            ++perWidget[name];
            if (trace)
            {
                const QRect r = static_cast<QPaintEvent *>(event)->rect();
                std::fprintf(stderr, "  paint %s %s %dx%d+%d+%d\n", name.constData(),
                             qPrintable(QString::number((lastPaint - traceStart) / 1e6, 'f', 1)), r.width(),
                             r.height(), r.x(), r.y());
            }
        }
        return false;
    }

    void reset()
    {
        lastPaint = 0;
        paints = 0;
        perWidget.clear();
    }
};

CPaintWatch *g_watch = nullptr;
bool g_verbose = false;
CVuzerized *g_controller = nullptr;

// Whether the window still has work it left for a later turn: the search's
// pause, the category tree, the item pane's page, the open's steps.
bool windowBusy()
{
    CVuzerized *c = g_controller;
    return c
           && (c->m_searchTimerId != -1 || c->hasPendingListWork() || c->hasPendingOpenWork()
               || (c->m_itemPreview && c->m_itemPreview->isPagePending()));
}

// Runs the event loop from start until the window has no work left for
// later and no paint came for the quiet interval since; the seconds from
// start to the last paint (0 when nothing was painted).
double lastRepaint(const char *what, qint64 start)
{
    g_watch->traceStart = start;
    qint64 idleSince = monotonicNs();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const qint64 now = monotonicNs();
        if (windowBusy())
            idleSince = now;
        const qint64 last = qMax(qMax(g_watch->lastPaint, start), idleSince);
        if (now - last >= kQuietNs || now - start >= kCeilingNs)
            break;
        usleep(500);
    }
    const double seconds = g_watch->lastPaint > start ? (g_watch->lastPaint - start) / 1e9 : 0.0;
    if (g_watch->trace)
        std::fprintf(stderr, "span %s %.6f %.6f\n", what, start / 1e9, g_watch->lastPaint / 1e9);
    if (g_verbose) {
        std::fprintf(stderr, "%-14s %.3f s, %d paints:", what, seconds, g_watch->paints);
        for (auto it = g_watch->perWidget.cbegin(); it != g_watch->perWidget.cend(); ++it)
            std::fprintf(stderr, " %s=%d", it.key().constData(), it.value());
        std::fprintf(stderr, "\n");
    }
    g_watch->reset();
    // Pictures of the window after each operation, to look at.
    const QString shots = qEnvironmentVariable("PKBENCH_SHOTS");
    if (!shots.isEmpty() && g_controller && g_controller->window()) {
        QString name = QString::fromLatin1(what).remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
        g_controller->window()->grab().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
        g_watch->reset();
    }
    return seconds;
}

void pressKey(QWidget *target, int key, const QString &text = QString(),
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

void click(QWidget *target, const QPoint &at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// The logical column whose header title is title; -1 for none.
int columnTitled(CItemTable *table, const QString &title)
{
    for (int c = 0; c < table->columnCount(); ++c) {
        if (!table->isColumnHidden(c)
            && table->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == title)
            return c;
    }
    return -1;
}

// Clicks the header section of column as a user does, after bringing it
// into view (not timed); the seconds to the last repaint, -1 without it.
double sortByClick(CItemTable *table, const char *title)
{
    const int column = columnTitled(table, QString::fromLatin1(title));
    if (column < 0)
        return -1;
    QHeaderView *header = table->horizontalHeader();
    if (header->sectionViewportPosition(column) < 0
        || header->sectionViewportPosition(column) + header->sectionSize(column) > header->viewport()->width())
        table->horizontalScrollBar()->setValue(header->sectionPosition(column));
    lastRepaint("(scroll)", monotonicNs());
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    const qint64 start = monotonicNs();
    click(header->viewport(), at);
    return lastRepaint(title, start);
}

// The same sort on a model of the same rows that no view shows.
double bareSort(CVuzerized *c, const QString &title)
{
    CItemTable *table = c->m_listWidget->m_table;
    const int column = columnTitled(table, title);
    if (column < 0)
        return -1;
    CItemTableModel model(c->m_dataFile);
    model.setContent(c->m_localRes->listColumns, table->m_model->rowPositions(),
                     c->m_doc->properties.value(QStringLiteral("rew_author_name")) == QLatin1String("true"));
    CMeasure m;
    model.sort(column, Qt::AscendingOrder);
    return m.seconds();
}

// Three letters the quick search finds in part of the list: the start of a
// word of the searched field's text in the middle item.
QString searchWord(CVuzerized *c)
{
    const QVector<CDataFile::slinedata *> &items = c->m_doc->items;
    int field = c->m_searchCondition.field;
    if (!c->m_searchCondition.texts.isEmpty())
        field = c->m_dataFile->indexByFieldID(c->m_searchCondition.texts.first());
    const QString text = items.isEmpty() || field < 0 ? QString()
                                                      : c->m_dataFile->fieldToText(items.at(items.size() / 2), field, false);
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.size() >= 3 && word.at(0).isLetter() && word.at(1).isLetter() && word.at(2).isLetter())
            return word.left(3).toLower();
    }
    return QStringLiteral("the");
}

QByteArray askedBoxes()
{
    QByteArray why;
    for (const CInfoDlgWin::sAsked &box : CInfoDlgWin::askedBoxes())
        why += "the window asked \"" + box.title.toUtf8() + ": " + box.text.simplified().toUtf8() + "\"; ";
    return why;
}

// Opens the collection in a shown window and settles it.
CVuzerized *openWindow(PK &window, const QString &path)
{
    window.resize(1200, 900);
    CVuzerized *c = pkbench::openInWindow(window, path);
    g_controller = c;
    if (g_verbose)
        QObject::connect(static_cast<QWebView *>(c->m_itemPreview->m_webView), &QWebView::loadStarted,
                         [] { std::fprintf(stderr, "  item page load\n"); });
    pkbench::settle(c);
    while (c->hasPendingOpenWork())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    lastRepaint("open", monotonicNs());
    return c;
}

int runWindow(const QString &path)
{
    PK window;
    CVuzerized *c = openWindow(window, path);
    CItemTable *table = c->m_listWidget->m_table;
    const int rows = table->rowCount();
    if (rows == 0 || !askedBoxes().isEmpty()) {
        std::printf("failed: the list shows no rows; %s\n", askedBoxes().constData());
        return 1;
    }

    qint64 start = monotonicNs();
    window.repaint();
    const double repaint = lastRepaint("repaint", start);

    // A user's click on the first row makes it current (not timed).
    table->setFocus();
    click(table->viewport(), QPoint(20, table->rowHeight(0) / 2));
    lastRepaint("(click)", monotonicNs());
    // End goes to the row's last column; Ctrl+End to the last row, from
    // where Page Up goes a page up.
    start = monotonicNs();
    pressKey(table, Qt::Key_End);
    const double end = lastRepaint("End", start);
    start = monotonicNs();
    pressKey(table, Qt::Key_End, QString(), Qt::ControlModifier);
    const double ctrlEnd = lastRepaint("Ctrl+End", start);
    const bool atEnd = table->currentRow() == rows - 1;
    start = monotonicNs();
    pressKey(table, Qt::Key_PageUp);
    const double pageUp = lastRepaint("Page Up", start);
    if (!atEnd || table->currentRow() >= rows - 1) {
        std::printf("failed: Ctrl+End and Page Up did not move the current row (%d of %d)\n",
                    table->currentRow(), rows);
        return 1;
    }

    const double authors = sortByClick(table, "Authors");
    const double year = sortByClick(table, "R.Year");
    const double bareAuthors = bareSort(c, QStringLiteral("Authors"));
    const double bareYear = bareSort(c, QStringLiteral("R.Year"));

    // The quick search: the filter pass alone, then typed keys.
    QLineEdit *edit = c->m_fastSearch->searchEdit;
    const QString typed = searchWord(c);
    edit->setFocus();
    double bareFilter = 0;
    double search = 0;
    int found = 0;
    {
        for (const QChar ch : typed) {
            start = monotonicNs();
            pressKey(edit, ch.isLetterOrNumber() ? ch.toUpper().unicode() : int(Qt::Key_unknown), QString(ch));
        }
        search = lastRepaint("search", start) - kSearchPause;
        found = table->rowCount();
        CMeasure m;
        const QVector<int> passing = c->m_dataFile->passingItems();
        bareFilter = m.seconds();
        if (passing.size() != found) {
            std::printf("failed: the search lists %d rows, the filter passes %d\n", found, int(passing.size()));
            return 1;
        }
        // Back to the whole list (not timed).
        edit->selectAll();
        pressKey(edit, Qt::Key_Backspace);
        lastRepaint("(search off)", monotonicNs());
    }

    start = monotonicNs();
    c->m_btnCards->click();
    const double cards = lastRepaint("cards", start);
    c->m_btnList->click();
    lastRepaint("(list)", monotonicNs());

    c->m_localRes->modified = true;
    start = monotonicNs();
    c->m_actSave->trigger();
    const double save = lastRepaint("save", start);
    const bool saved = !c->m_localRes->modified;
    const double bare = pkbench::timePlainSave(path);

    const QByteArray asked = askedBoxes();
    if (!saved || bare < 0 || !asked.isEmpty() || authors < 0 || year < 0) {
        std::printf("failed: saved=%d bare save=%.3f sorted=%d; %s\n", saved ? 1 : 0, bare,
                    authors >= 0 && year >= 0 ? 1 : 0, asked.constData());
        return 1;
    }
    std::printf("repaint=%.4f end=%.4f ctrlend=%.4f pageup=%.4f authors=%.4f year=%.4f bareAuthors=%.4f bareYear=%.4f "
                "search=%.4f bareFilter=%.4f found=%d cards=%.4f save=%.4f bareSave=%.4f rows=%d\n",
                repaint, end, ctrlEnd, pageUp, authors, year, bareAuthors, bareYear, search, bareFilter, found, cards,
                save, bare, rows);
    return 0;
}

// File > Exit on a settled window; prints when the command was given, and
// ends the process as the program does (out of its event loop, the window
// destroyed with main's end).
int runExit(const QString &path, QApplication &app)
{
    PK window;
    CVuzerized *c = openWindow(window, path);
    if (c->m_listWidget->m_table->rowCount() == 0 || !askedBoxes().isEmpty()) {
        std::printf("failed: the list shows no rows; %s\n", askedBoxes().constData());
        return 1;
    }
    QTimer::singleShot(0, [c] {
        std::printf("command=%lld\n", static_cast<long long>(monotonicNs()));
        std::fflush(stdout);
        c->m_actExit->trigger();
    });
    return app.exec();
}

// A process that read the collection without the window, ending.
int runExitBare(const QString &path)
{
    auto *data = new CDataFile(nullptr, nullptr);
    if (!pkbench::readPlain(path, *data))
        return 1;
    std::printf("command=%lld\n", static_cast<long long>(monotonicNs()));
    std::fflush(stdout);
    delete data;
    return 0;
}

// Runs an exit step; the seconds from its command to the end of its process.
double timeExit(const QString &kind, const QString &path, const QString &home)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--step", kind, path, home});
    if (!child.waitForStarted(-1))
        throw pkbench::CStepFailed("exit step did not start");
    child.waitForFinished(-1);
    const qint64 ended = monotonicNs();
    const QByteArray out = child.readAllStandardOutput().trimmed();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw pkbench::CStepFailed("exit step \"" + kind.toUtf8() + "\" failed: " + out);
    return (ended - qint64(pkbench::fieldOf(out, "command="))) / 1e9;
}

// Whether an X display can be had: a child opens one and ends.
bool displayWorks()
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--step", "probe", "-", "-"});
    return child.waitForStarted(-1) && child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit
           && child.exitCode() == 0;
}

} // namespace

using pkbench::fieldOf;
using pkbench::median;
using pkbench::runStep;

int benchMain(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const bool offscreen = args.contains(QStringLiteral("--offscreen"));
    g_verbose = args.contains(QStringLiteral("--verbose"));

    const int step = args.indexOf(QStringLiteral("--step"));
    if (step >= 0 && args.size() >= step + 4) {
        const QString kind = args.at(step + 1);
        const QString path = args.at(step + 2);
        if (kind == QLatin1String("probe")) {
            // xcb ends the process when it cannot open the display.
            QApplication app(argc, argv);
            return QGuiApplication::platformName() == QLatin1String("xcb") ? 0 : 1;
        }
        qputenv("HOME", args.at(step + 3).toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CACHE_HOME");
        if (kind == QLatin1String("exitbare")) {
            QCoreApplication app(argc, argv);
            return runExitBare(path);
        }
        QApplication app(argc, argv);
        // As the program starts.
        CIndicatorStyle::install();
        // A blinking text cursor would paint for ever.
        QApplication::setCursorFlashTime(0);
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        CPaintWatch watch;
        g_watch = &watch;
        app.installEventFilter(&watch);
        if (kind == QLatin1String("exit"))
            return runExit(path, app);
        return runWindow(path);
    }

    QCoreApplication app(argc, argv);
    if (offscreen) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        qputenv("QT_QPA_PLATFORM", "xcb");
        if (qEnvironmentVariableIsEmpty("DISPLAY") && !args.contains(QStringLiteral("--under-xvfb"))) {
            // The whole benchmark again under a virtual display.
            const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
            if (xvfb.isEmpty()) {
                std::printf("no X display: DISPLAY is not set and xvfb-run is not installed "
                            "(or run with --offscreen)\n");
                return 1;
            }
            QProcess run;
            run.setProcessChannelMode(QProcess::ForwardedChannels);
            run.start(xvfb, QStringList{"-a", "-s", "-screen 0 1280x1024x24",
                                        QCoreApplication::applicationFilePath()}
                                + args + QStringList{"--under-xvfb"});
            if (!run.waitForStarted(-1)) {
                std::printf("no X display: xvfb-run did not start\n");
                return 1;
            }
            run.waitForFinished(-1);
            if (run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0)
                return 0;
            std::printf("the run under xvfb-run failed (%s %d)\n",
                        run.exitStatus() == QProcess::NormalExit ? "code" : "signal", run.exitCode());
            return 1;
        }
        if (!displayWorks()) {
            std::printf("no X display: none could be opened at \"%s\"\n", qgetenv("DISPLAY").constData());
            return 1;
        }
    }

    int items = 20000;
    int runs = 3;
    QString folder;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--dir") && i + 1 < args.size())
            folder = args.at(++i);
        else if (args.at(i).toInt() > 0)
            items = args.at(i).toInt();
    }
    QTemporaryDir temporary;
    if (folder.isEmpty())
        folder = temporary.path();
    const QString home = folder + QStringLiteral("/home-window");
    QDir().mkpath(home);
    const QString name = QStringLiteral("reference%1a").arg(items);
    QString path = folder + QLatin1Char('/') + name + QStringLiteral(".qvd");
    if (!QFileInfo::exists(path))
        path = reference::write(folder, name, items, false, true);
    if (path.isEmpty()) {
        std::printf("could not write the reference collection\n");
        return 1;
    }
    std::printf("items %d, all fields, no covers, file %.1f MB, platform %s, %d runs (medians, seconds to the "
                "last repaint)\n",
                items, QFileInfo(path).size() / 1048576.0, offscreen ? "offscreen" : "xcb", runs);

    // A first run, not counted: the thumbnail cache is made and the file is
    // in the page cache.
    runStep({"--step", "window", path, home});
    QVector<double> repaint, end, ctrlEnd, pageUp, authors, year, bareAuthors, bareYear, search, bareFilter, cards, save,
        bareSave, exit, bareExit;
    int found = 0;
    for (int r = 0; r < runs; ++r) {
        QStringList step{"--step", "window", path, home};
        if (g_verbose)
            step << QStringLiteral("--verbose");
        const QByteArray line = runStep(step);
        repaint << fieldOf(line, "repaint=");
        end << fieldOf(line, "end=");
        ctrlEnd << fieldOf(line, "ctrlend=");
        pageUp << fieldOf(line, "pageup=");
        authors << fieldOf(line, "authors=");
        year << fieldOf(line, "year=");
        bareAuthors << fieldOf(line, "bareAuthors=");
        bareYear << fieldOf(line, "bareYear=");
        search << fieldOf(line, "search=");
        bareFilter << fieldOf(line, "bareFilter=");
        found = int(fieldOf(line, "found="));
        cards << fieldOf(line, "cards=");
        save << fieldOf(line, "save=");
        bareSave << fieldOf(line, "bareSave=");
        exit << timeExit(QStringLiteral("exit"), path, home);
        bareExit << timeExit(QStringLiteral("exitbare"), path, home);
    }
    const double once = median(repaint);
    auto line = [](const char *what, double seconds, const char *base, double baseline) {
        std::printf("%-30s %8.3f s   %-40s %8.3f s\n", what, seconds, base, baseline);
    };
    line("End in the list", median(end), "one repaint of the window", once);
    line("Ctrl+End in the list", median(ctrlEnd), "one repaint of the window", once);
    line("Page Up in the list", median(pageUp), "one repaint of the window", once);
    line("sort by Authors (click)", median(authors), "the same sort without a view", median(bareAuthors));
    line("sort by R.Year (click)", median(year), "the same sort without a view", median(bareYear));
    std::printf("%-30s %8.3f s   %-40s %8.3f s  (%d rows found)\n", "quick search after its pause",
                median(search), "the filter pass alone", median(bareFilter), found);
    line("card view (click)", median(cards), "one repaint of the window", once);
    line("File > Save after an edit", median(save), "the writer and its sync, no window", median(bareSave));
    line("File > Exit to the process end", median(exit), "a process without the window ending", median(bareExit));
    return 0;
}

int main(int argc, char *argv[])
{
    return pkbench::runParent([&] { return benchMain(argc, argv); });
}
