// The main window on a real X display: what a user waits for after a key or
// a click, to the last repaint of the window, beside same-run baselines.
//
//   bench_window [items] [--runs N] [--dir FOLDER] [--offscreen] [--verbose] [--no-covers]
//                [--cold-runs N] [--no-cache-made]
//   bench_window --step window|desktop|exit|exitbare|reader|covers|cold|held|fill|made|probe FILE HOME
//                (one run in this process)
//
// items defaults to 20000: the standard book collection with all its fields
// (reference::write(..., allFields)), no covers; the step with a cold
// thumbnail cache uses the same collection with a ~100 KB cover per item
// (left out with --no-covers). The runs use the xcb
// platform: on the display in DISPLAY when there is one, else the benchmark
// starts itself again under `xvfb-run -a -s "-screen 0 1280x1024x24"`; when
// no X display can be had it says so and ends with code 1. --offscreen runs
// the same steps on the offscreen platform (for the difference).
// Each run is a fresh process (default 3 runs, medians printed, after a
// first run that is not counted). A "last repaint" is the time, from the
// key or click, to the end of the last paint any widget of the program
// received, with the flush of the window that drew it, before the window had
// no work left for a later turn (the search's pause, the category tree, the
// item pane's page) and no paint came for 400 ms, and never before the
// command returned (the application notes when each paint and each
// window's update end; the text cursor's blinking is off, and the window's
// start-up and status timers are stopped as in the other window
// benchmarks). "The painted list" is the end of the first update of the
// window after the command returned that drew the list's rows (or the
// command's return, when the list was drawn before it and not again).
// Measured, in this order in one window of 1200 x 900:
//   open              File > Open, from the choice in the chooser (its Open
//                     button) to the painted list, and to the last repaint
//                     (the category tree, the item pane's page and the
//                     entry form made); apart, the chooser's part (from
//                     the choice to its window deleted) and when the
//                     command returned; and in its own fresh process the
//                     same open as the desktop asks for it (no chooser),
//                     timed the same way
//   End, Ctrl+End,    key events to the list (End goes to the row's last
//   Page Up           column, Ctrl+End to the last row, Page Up a page up
//                     from there); a click on the first row comes first
//   sort Authors,     a click on the column's header section
//   sort R.Year
//   search            three letters a word of the searched field starts
//                     with, typed into the quick search; the time from the
//                     end of the search's pause (its timer) to the last
//                     repaint
//   cards             a click on the cards button
//   save              File > Save after the collection was marked changed
//   exit              File > Exit, from the command to the end of the
//                     process (its own fresh process)
// The baselines: the collection's reader alone (no window, no picture
// store, bench/plaincollection.h); one repaint of the whole window; the same
// sorts on a list model of the same rows without a view; the quick search's
// filter pass alone; the collection's writer into a file with its sync (no
// window); and a process that read the collection without the window ending.
// With a cold thumbnail cache: the collection with covers opened without
// its cache (the thumbnails are then made in the background), and at once
// the sort by R.Year and the quick search timed to the painted list, beside
// the same on the same collection with its cache made, in the same round
// (the warm home's cache is completed once first, the step "fill"). The
// cold rows draw stand-ins where the warm ones decode covers, so the same
// cold process then also scrolls the list by pages (a click on the scroll
// bar's track) to its end and back, each step painted, and a second cold
// process ("held") runs the same commands with the thumbnail maker held
// during each of them (its workers end their files and wait before the
// command begins; between the commands it works as in the first): the
// same rows with the same covers and stand-ins, without the maker's work
// and its reports. Both are printed as medians with the lowest and highest
// of the fresh processes, and their ratio, with the files made during the
// commands. The rows the maker makes while the list scrolls draw their
// covers on the way back, which the held maker's rows do not: the scroll
// is also set beside the same scroll with the cache made.
// The whole cold cache made (step "made", --cold-runs N times, default 1,
// none with --no-cache-made or --offscreen; minutes at 20,000 covers): the
// time from the choice until no thumbnail is pending, with the window on
// the X display against the same process on the offscreen platform (same
// processors), in turns; and, with the window shown, the processor time,
// from the settled open to the end, of the window's thread (the main one)
// against all other threads of the process, and of those among them that
// made cache files (the maker's workers) apart.
// --verbose prints to standard error, per operation, the paint events each
// kind of widget received; PKBENCH_TRACE=1 in the environment also prints
// each paint event with its time from the operation's start, and
// PKBENCH_SHOTS=FOLDER saves a picture of the window after each operation.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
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
#include <QTimerEvent>
#include <QToolButton>

#include <QMutex>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <unistd.h>

#include "benchwindow.h"
#include "browse/customheaderview.h"
#include "browse/itemtable.h"
#include "browse/itemtablemodel.h"
#include "browse/listwidget.h"
#include "collections/openfiledlg.h"
#include "collections/openfiledlgwin.h"
#include "childruns.h"
#include "collection/datafile.h"
#include "collection/storage.h"
#include "collection/thumbmaker.h"
#include "dialogs/infodlgwin.h"
#include "itempane/itempreview.h"
#include "itempane/previewview.h"
#include "mainwindow/mainbuttons.h"
#include "mainwindow/mainmenus.h"
#include "measure.h"
#include "plaincollection.h"
#include "referencecollection.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "settings/indicatorstyle.h"
#include "widgets/elistwidget.h"
#include "widgets/fastsearch.h"

namespace {

// No paint for this long ends an operation.
const qint64 kQuietNs = 400 * 1000000LL;
// An operation that never goes quiet ends here (its figure then says so).
const qint64 kCeilingNs = 60 * 1000000000LL;

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

bool g_verbose = false;
CVuzerized *g_controller = nullptr;

// The application of a step: notes when each paint of a widget ends, and
// when each update of a window (its widgets painted and the window flushed)
// ends, and how many paints each kind of widget received; when the quick
// search's timer ran.
class CTimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    // The end of the last paint and its flush; of the last that drew the
    // list's rows (its viewport, set by the step).
    qint64 lastPaintEnd = 0;
    qint64 lastListPaintEnd = 0;
    QWidget *listViewport = nullptr;
    // When the quick search's pause ended (its timer came) and when its
    // work returned.
    qint64 searchStarted = 0;
    qint64 searchReturned = 0;
    int paints = 0;
    QHash<QByteArray, int> perWidget;
    bool trace = qEnvironmentVariableIsSet("PKBENCH_TRACE");
    qint64 traceStart = 0;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // An update request or an exposure of a window paints its widgets
        // and flushes the window before it returns.
        const bool update = type == QEvent::UpdateRequest || type == QEvent::Expose;
        const bool paint = type == QEvent::Paint;
        const bool search = type == QEvent::Timer && g_controller && receiver == g_controller
                            && static_cast<QTimerEvent *>(event)->timerId() == g_controller->m_searchTimerId;
        if (paint)
            notePaint(receiver, event);
        if (search)
            searchStarted = monotonicNs();
        if (update)
            ++m_updates;
        const bool result = QApplication::notify(receiver, event);
        if (!update && !paint && !search)
            return result;
        const qint64 now = monotonicNs();
        if (search) {
            searchReturned = now;
        } else if (update) {
            if (--m_updates == 0 && m_painted) {
                lastPaintEnd = now;
                if (m_listPainted)
                    lastListPaintEnd = now;
                m_painted = m_listPainted = false;
            }
        } else if (m_updates > 0) {
            // Flushed with the window's update.
            m_painted = true;
            m_listPainted = m_listPainted || receiver == listViewport;
        } else {
            // A repaint outside an update is flushed at once.
            lastPaintEnd = now;
            if (receiver == listViewport)
                lastListPaintEnd = now;
        }
        return result;
    }

    void reset()
    {
        paints = 0;
        perWidget.clear();
    }

private:
    void notePaint(QObject *watched, QEvent *event)
    {
        ++paints;
        const QObject *owner = watched;
        // A viewport is named by its view.
        if (owner->objectName() == QLatin1String("qt_scrollarea_viewport") && owner->parent())
            owner = owner->parent();
        QByteArray name = owner->metaObject()->className();
        if (!owner->objectName().isEmpty())
            name += '#' + owner->objectName().toUtf8();
        ++perWidget[name];
        if (trace) {
            const QRect r = static_cast<QPaintEvent *>(event)->rect();
            std::fprintf(stderr, "  paint %s %s %dx%d+%d+%d\n", name.constData(),
                         qPrintable(QString::number((monotonicNs() - traceStart) / 1e6, 'f', 1)), r.width(),
                         r.height(), r.x(), r.y());
        }
    }

    int m_updates = 0;
    bool m_painted = false;
    bool m_listPainted = false;
};

CTimedApplication *g_app = nullptr;

// Called right before and right after each timed command of the cold
// cache's steps (null: nothing): the held step stops the maker there.
std::function<void()> g_beforeTimed;
std::function<void()> g_afterTimed;

void beforeTimed()
{
    if (g_beforeTimed)
        g_beforeTimed();
}

void afterTimed()
{
    if (g_afterTimed)
        g_afterTimed();
}

// Whether the window still has work it left for a later turn: the search's
// pause, the category tree, the item pane's page, the open's steps.
bool windowBusy()
{
    CVuzerized *c = g_controller;
    return c
           && (c->m_searchTimerId != -1 || c->hasPendingListWork() || c->hasPendingOpenWork()
               || (c->m_itemPreview && c->m_itemPreview->isPagePending()));
}

// What an operation prints and saves once it was timed.
void reportOperation(const char *what, double seconds)
{
    if (g_app->trace)
        std::fprintf(stderr, "span %s %.6f %.6f\n", what, g_app->traceStart / 1e9, g_app->lastPaintEnd / 1e9);
    if (g_verbose) {
        std::fprintf(stderr, "%-14s %.3f s, %d paints:", what, seconds, g_app->paints);
        for (auto it = g_app->perWidget.cbegin(); it != g_app->perWidget.cend(); ++it)
            std::fprintf(stderr, " %s=%d", it.key().constData(), it.value());
        std::fprintf(stderr, "\n");
    }
    g_app->reset();
    // Pictures of the window after each operation, to look at.
    const QString shots = qEnvironmentVariable("PKBENCH_SHOTS");
    if (!shots.isEmpty() && g_controller && g_controller->window()) {
        QString name = QString::fromLatin1(what).remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
        g_controller->window()->grab().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
        g_app->reset();
    }
}

// Runs the event loop from start until the window has no work left for
// later and no paint came for the quiet interval since; the seconds from
// start to the end of the last paint and its flush, and at least to
// returned (when the command returned).
double lastRepaint(const char *what, qint64 start, qint64 returned)
{
    g_app->traceStart = start;
    qint64 idleSince = monotonicNs();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const qint64 now = monotonicNs();
        if (windowBusy())
            idleSince = now;
        const qint64 last = qMax(qMax(g_app->lastPaintEnd, start), idleSince);
        if (now - last >= kQuietNs || now - start >= kCeilingNs)
            break;
        usleep(500);
    }
    const qint64 end = qMax(returned, g_app->lastPaintEnd > start ? g_app->lastPaintEnd : returned);
    const double seconds = (end - start) / 1e9;
    reportOperation(what, seconds);
    return seconds;
}

// Runs the event loop until the window's first update after returned that
// drew the list's rows has ended, or, when none comes before the window is
// quiet (the list was drawn before the command returned), until then; the
// seconds from start to that update's end, and at least to returned.
double paintedList(const char *what, qint64 start, qint64 returned)
{
    g_app->traceStart = start;
    qint64 idleSince = monotonicNs();
    qint64 quietSince = monotonicNs();
    qint64 lastSeen = g_app->lastPaintEnd;
    while (g_app->lastListPaintEnd <= returned) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const qint64 now = monotonicNs();
        if (windowBusy())
            idleSince = now;
        if (g_app->lastPaintEnd != lastSeen) {
            lastSeen = g_app->lastPaintEnd;
            quietSince = now;
        }
        if ((now - qMax(idleSince, quietSince) >= kQuietNs) || now - start >= kCeilingNs)
            break;
        usleep(200);
    }
    const qint64 end = g_app->lastListPaintEnd > returned ? g_app->lastListPaintEnd : returned;
    const double seconds = (end - start) / 1e9;
    reportOperation(what, seconds);
    return seconds;
}

// Lets the window run until it has no work left for later, at least for ms
// (untimed: the thumbnails' maker may keep it drawing).
void runFor(int ms)
{
    const qint64 until = monotonicNs() + qint64(ms) * 1000000LL;
    while (windowBusy() || monotonicNs() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        usleep(500);
    }
    g_app->reset();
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
// into view (not timed); the seconds to the last repaint (or, with
// toList, to the painted list), -1 without it.
double sortByClick(CItemTable *table, const char *title, bool toList = false)
{
    const int column = columnTitled(table, QString::fromLatin1(title));
    if (column < 0)
        return -1;
    QHeaderView *header = table->horizontalHeader();
    if (header->sectionViewportPosition(column) < 0
        || header->sectionViewportPosition(column) + header->sectionSize(column) > header->viewport()->width())
        table->horizontalScrollBar()->setValue(header->sectionPosition(column));
    if (toList)
        runFor(300);
    else
        lastRepaint("(scroll)", monotonicNs(), 0);
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    beforeTimed();
    const qint64 start = monotonicNs();
    click(header->viewport(), at);
    const qint64 returned = monotonicNs();
    const double seconds = toList ? paintedList(title, start, returned) : lastRepaint(title, start, returned);
    afterTimed();
    return seconds;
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

// The times of an open through the chooser, from the choice: to the
// painted list and to the last repaint.
struct sOpenTimes
{
    double painted = -1;
    double settled = -1;
    // When the choice was made and when the open command returned.
    qint64 chosenAt = 0;
    qint64 returnedAt = 0;
    // When the chooser's window was gone (deleted by the command).
    qint64 chooserGone = 0;
};

// Opens the collection at path in a shown window through File > Open, as a
// user chooses it in the chooser (its Open button), and times the open into
// times when given: the painted list, and the last repaint when settle
// (else the window is let run a moment, untimed).
CVuzerized *showWindow(PK &window)
{
    window.resize(1200, 900);
    CVuzerized *c = pkbench::quietController(window);
    g_controller = c;
    window.show();
    QCoreApplication::processEvents();
    g_app->listViewport = c->m_listWidget->m_table->viewport();
    if (g_verbose)
        QObject::connect(static_cast<QWebView *>(c->m_itemPreview->m_webView), &QWebView::loadStarted,
                         [] { std::fprintf(stderr, "  item page load\n"); });
    // The chooser lists the collection; nothing else is asked first.
    c->m_settings->firstStart = false;
    return c;
}

CVuzerized *openWindow(PK &window, const QString &path, sOpenTimes *times = nullptr, bool settle = true)
{
    CVuzerized *c = showWindow(window);
    const QFileInfo file(path);
    c->m_settings->addDatabase(file.absoluteFilePath(), false);
    qint64 chosen = 0;
    CUiSeam::setDialogHandler([&](QDialog *dialog) {
        COpenFileDlgWin *chooser = qobject_cast<COpenFileDlgWin *>(dialog);
        if (!chooser)
            return false;
        COpenFileDlg *dlg = chooser->m_pDlg;
        for (int row = 0; row < dlg->m_dbFiles.size(); ++row) {
            if (QFileInfo(dlg->m_dbFiles.at(row).path) == file)
                dlg->m_pList->setCurrentRow(row);
        }
        QObject::connect(chooser, &QObject::destroyed, [times] {
            if (times)
                times->chooserGone = monotonicNs();
        });
        chosen = monotonicNs();
        dlg->OnOpen();
        return true;
    });
    g_app->reset();
    c->OnOpenDoc(false);
    const qint64 returned = monotonicNs();
    CUiSeam::setDialogHandler({});
    if (chosen == 0)
        return c;
    const double painted = paintedList("open", chosen, returned);
    const double settled = settle ? lastRepaint("open settled", chosen, returned) : -1;
    if (!settle)
        runFor(300);
    if (times) {
        times->painted = painted;
        times->settled = settled;
        times->chosenAt = chosen;
        times->returnedAt = returned;
    }
    return c;
}

// The same open without the chooser, as the desktop asks the window to open
// a file (a double click on it), timed from that call as the chooser's open
// is from the choice.
CVuzerized *openAsDesktop(PK &window, const QString &path, sOpenTimes *times)
{
    CVuzerized *c = showWindow(window);
    g_app->reset();
    const qint64 asked = monotonicNs();
    c->listenUPDParam(QFileInfo(path).absoluteFilePath());
    const qint64 returned = monotonicNs();
    times->painted = paintedList("open (desktop)", asked, returned);
    times->settled = lastRepaint("open settled (desktop)", asked, returned);
    times->chosenAt = asked;
    times->returnedAt = returned;
    return c;
}

// Why an open did not happen, empty when it did.
QByteArray openFailure(CVuzerized *c, const sOpenTimes &open)
{
    QByteArray why = askedBoxes();
    if (c->m_listWidget->m_table->rowCount() == 0)
        why += "the list shows no rows; ";
    if (open.painted < 0)
        why += "the chooser was not shown; ";
    return why;
}

// Types word into the quick search and times its work, from the end of its
// pause (its timer) to the last repaint, or with toList to the painted
// list; the rows it lists in found.
double quickSearch(CVuzerized *c, const QString &word, bool toList, int *found)
{
    QLineEdit *edit = c->m_fastSearch->searchEdit;
    edit->setFocus();
    g_app->searchStarted = 0;
    g_app->searchReturned = 0;
    beforeTimed();
    const qint64 typed = monotonicNs();
    for (const QChar ch : word)
        pressKey(edit, ch.isLetterOrNumber() ? ch.toUpper().unicode() : int(Qt::Key_unknown), QString(ch));
    while (g_app->searchReturned == 0 && monotonicNs() - typed < kCeilingNs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        usleep(200);
    }
    const double seconds = toList ? paintedList("search", g_app->searchStarted, g_app->searchReturned)
                                  : lastRepaint("search", g_app->searchStarted, g_app->searchReturned);
    afterTimed();
    *found = c->m_listWidget->m_table->rowCount();
    return g_app->searchReturned == 0 ? -1 : seconds;
}

// Back to the whole list (not timed).
void searchOff(CVuzerized *c, bool quiet)
{
    QLineEdit *edit = c->m_fastSearch->searchEdit;
    edit->selectAll();
    pressKey(edit, Qt::Key_Backspace);
    if (quiet)
        lastRepaint("(search off)", monotonicNs(), 0);
    else
        runFor(800);
}

int runWindow(const QString &path)
{
    PK window;
    sOpenTimes open;
    CVuzerized *c = openWindow(window, path, &open);
    CItemTable *table = c->m_listWidget->m_table;
    const int rows = table->rowCount();
    if (!openFailure(c, open).isEmpty()) {
        std::printf("failed: %s\n", openFailure(c, open).constData());
        return 1;
    }

    qint64 start = monotonicNs();
    window.repaint();
    const double repaint = lastRepaint("repaint", start, monotonicNs());

    // A user's click on the first row makes it current (not timed).
    table->setFocus();
    click(table->viewport(), QPoint(20, table->rowHeight(0) / 2));
    lastRepaint("(click)", monotonicNs(), 0);
    // End goes to the row's last column; Ctrl+End to the last row, from
    // where Page Up goes a page up.
    start = monotonicNs();
    pressKey(table, Qt::Key_End);
    const double end = lastRepaint("End", start, monotonicNs());
    start = monotonicNs();
    pressKey(table, Qt::Key_End, QString(), Qt::ControlModifier);
    const double ctrlEnd = lastRepaint("Ctrl+End", start, monotonicNs());
    const bool atEnd = table->currentRow() == rows - 1;
    start = monotonicNs();
    pressKey(table, Qt::Key_PageUp);
    const double pageUp = lastRepaint("Page Up", start, monotonicNs());
    if (!atEnd || table->currentRow() >= rows - 1) {
        std::printf("failed: Ctrl+End and Page Up did not move the current row (%d of %d)\n",
                    table->currentRow(), rows);
        return 1;
    }

    const double authors = sortByClick(table, "Authors");
    const double year = sortByClick(table, "R.Year");
    const double bareAuthors = bareSort(c, QStringLiteral("Authors"));
    const double bareYear = bareSort(c, QStringLiteral("R.Year"));

    // The quick search: typed keys, then the filter pass alone.
    int found = 0;
    const double search = quickSearch(c, searchWord(c), false, &found);
    CMeasure m;
    const QVector<int> passing = c->m_dataFile->passingItems();
    const double bareFilter = m.seconds();
    if (search < 0 || passing.size() != found) {
        std::printf("failed: the search lists %d rows, the filter passes %d\n", found, int(passing.size()));
        return 1;
    }
    searchOff(c, true);

    start = monotonicNs();
    c->m_btnCards->click();
    const double cards = lastRepaint("cards", start, monotonicNs());
    c->m_btnList->click();
    lastRepaint("(list)", monotonicNs(), 0);

    c->m_localRes->modified = true;
    start = monotonicNs();
    c->m_actSave->trigger();
    const double save = lastRepaint("save", start, monotonicNs());
    const bool saved = !c->m_localRes->modified;
    const double bare = pkbench::timePlainSave(path);

    const QByteArray asked = askedBoxes();
    if (!saved || bare < 0 || !asked.isEmpty() || authors < 0 || year < 0) {
        std::printf("failed: saved=%d bare save=%.3f sorted=%d; %s\n", saved ? 1 : 0, bare,
                    authors >= 0 && year >= 0 ? 1 : 0, asked.constData());
        return 1;
    }
    std::printf("open=%.4f openSettled=%.4f chooser=%.6f command=%.4f repaint=%.4f end=%.4f ctrlend=%.4f "
                "pageup=%.4f authors=%.4f year=%.4f bareAuthors=%.4f bareYear=%.4f search=%.4f bareFilter=%.4f "
                "found=%d cards=%.4f save=%.4f bareSave=%.4f rows=%d\n",
                open.painted, open.settled, (open.chooserGone - open.chosenAt) / 1e9,
                (open.returnedAt - open.chosenAt) / 1e9, repaint, end, ctrlEnd, pageUp, authors, year, bareAuthors,
                bareYear, search, bareFilter, found, cards, save, bare, rows);
    return 0;
}

// Holds the thumbnail maker's workers: each waits, after the file it has
// just made, until the gate opens.
class CMakerGate
{
public:
    // Called by a worker right after it made a file: returns once the gate
    // is open.
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_parked;
        m_opened.wait(lock, [this] { return m_open; });
        --m_parked;
    }
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }
    // Closes the gate and runs the window until workers wait at it (each
    // ends the file it was making first), so that nothing of the maker
    // runs meanwhile; false when they did not within the ceiling.
    bool closeAndWaitFor(int workers)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = false;
        }
        const qint64 ceiling = monotonicNs() + kCeilingNs;
        while (parked() < workers) {
            if (monotonicNs() > ceiling)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            usleep(500);
        }
        return true;
    }
    int parked()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_parked;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = true;
    int m_parked = 0;
};

// Scrolls the list a page at a time (as a click on the scroll bar's track
// does) to its end and back to its top, each step waiting for the paint of
// the list it asked for; the seconds of the whole way and the steps taken,
// -1 when a step was never painted.
double scrollByPages(CItemTable *table, int *steps)
{
    // Scrolling 20,000 rows by pages while thumbnails are made is slow by
    // nature: a wider bound than one operation's.
    const qint64 ceiling = 10 * kCeilingNs;
    QScrollBar *bar = table->verticalScrollBar();
    bar->setValue(bar->minimum());
    runFor(300);
    *steps = 0;
    beforeTimed();
    g_app->traceStart = monotonicNs();
    const qint64 start = monotonicNs();
    for (const auto action : {QAbstractSlider::SliderPageStepAdd, QAbstractSlider::SliderPageStepSub}) {
        const int stop = action == QAbstractSlider::SliderPageStepAdd ? bar->maximum() : bar->minimum();
        while (bar->value() != stop) {
            const qint64 asked = monotonicNs();
            bar->triggerAction(action);
            ++*steps;
            while (g_app->lastListPaintEnd <= asked) {
                if (monotonicNs() - start >= ceiling) {
                    afterTimed();
                    return -1;
                }
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
        }
    }
    const double seconds = (g_app->lastListPaintEnd - start) / 1e9;
    afterTimed();
    reportOperation("scroll", seconds);
    return seconds;
}

// The collection with covers opened through the chooser, with its
// thumbnail cache (made by the step "fill") or, cold, without it, and at
// once sorted by R.Year and searched, each timed to the painted list; with
// fill, the open's thumbnails are all made and nothing is timed. Then the
// search is taken off again and the list scrolled by pages to its end and
// back. Held, the same as cold with the thumbnail maker held during each
// timed command: its workers end the files they were making and wait
// before the command begins, and go on once it was painted. Between the
// commands the maker works in both, so that the same rows show the same
// covers and the same stand-ins (the shown rows' files go first); only the
// maker's work and its reports during the command differ.
int runCovers(const QString &path, bool cold, bool fill, bool held)
{
    std::atomic<int> made{0};
    CMakerGate gate;
    CThumbMaker::setMadeHook([&made, &gate](const QString &) {
        ++made;
        gate.wait();
    });
    // The files made while a command was timed, and whether the maker
    // could be held before each.
    int madeTimed = 0;
    int madeBefore = 0;
    bool holdFailed = false;
    CStorage *storage = nullptr;
    g_beforeTimed = [&] {
        if (held && storage && storage->thumbnailsPending()
            && !gate.closeAndWaitFor(CThumbMaker::workerCount()))
            holdFailed = true;
        madeBefore = made.load();
    };
    g_afterTimed = [&] {
        madeTimed += made.load() - madeBefore;
        gate.open();
    };
    int result = 1;
    {
        PK window;
        CVuzerized *c = pkbench::quietController(window);
        if (cold || held)
            QDir(c->m_settings->userFolder + QStringLiteral("/OstrelPK")).removeRecursively();
        sOpenTimes open;
        openWindow(window, path, &open, false);
        storage = c->m_storage;
        if (!openFailure(c, open).isEmpty()) {
            std::printf("failed: %s\n", openFailure(c, open).constData());
        } else if (fill) {
            QElapsedTimer elapsed;
            elapsed.start();
            // Waits for events rather than spinning: a busy window thread
            // holds back the maker, whose threads run at the lowest priority.
            while (c->m_storage->thumbnailsPending())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            std::printf("thumbs=%.1f\n", elapsed.elapsed() / 1000.0);
            result = 0;
        } else {
            const double year = sortByClick(c->m_listWidget->m_table, "R.Year", true);
            runFor(300);
            int found = 0;
            const double search = quickSearch(c, searchWord(c), true, &found);
            const bool searched = found == c->m_dataFile->passingItems().size();
            double scroll = 0;
            int steps = 0;
            searchOff(c, false);
            scroll = scrollByPages(c->m_listWidget->m_table, &steps);
            // Whether thumbnails were still being made all along (held: waiting).
            const bool making = c->m_storage->thumbnailsPending();
            if (year < 0 || search < 0 || !searched || scroll < 0 || holdFailed) {
                std::printf("failed: sorted=%d searched=%d (%d rows) scrolled=%d held=%d\n", year >= 0 ? 1 : 0,
                            search >= 0 ? 1 : 0, found, scroll >= 0 ? 1 : 0, holdFailed ? 0 : 1);
            } else {
                std::printf("open=%.4f year=%.4f search=%.4f scroll=%.4f steps=%d made=%d madeTimed=%d making=%d\n",
                            open.painted, year, search, scroll, steps, made.load(), madeTimed, making ? 1 : 0);
                result = 0;
            }
        }
        // The window's end stops the maker, which waits for its workers.
        gate.open();
        storage = nullptr;
    }
    g_beforeTimed = nullptr;
    g_afterTimed = nullptr;
    CThumbMaker::setMadeHook({});
    return result;
}

// Processor time in seconds of one thread of this process, by its id
// (utime + stime of /proc/self/task/<tid>/stat); -1 when it cannot be read.
double threadSeconds(const QString &tid)
{
    QFile f(QStringLiteral("/proc/self/task/") + tid + QStringLiteral("/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readAll();
    // The fields after the command's name, which may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Processor time of every thread of this process now, by thread id.
QHash<QString, double> threadTimes()
{
    QHash<QString, double> times;
    const QStringList tids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &tid : tids)
        times.insert(tid, qMax(0.0, threadSeconds(tid)));
    return times;
}

double clockSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// The collection with covers opened through the chooser without its
// thumbnail cache, then left alone until every thumbnail was made (the
// store has none pending): the seconds from the choice, the files made,
// and the processor time, from the settled open on, of the window's thread
// (this one), of all the others, and of those among them that made files.
int runMadeAll(const QString &path)
{
    std::atomic<int> made{0};
    QMutex tidsMutex;
    QSet<QString> makers;
    CThumbMaker::setMadeHook([&](const QString &) {
        ++made;
        const QString tid = QString::number(long(gettid()));
        QMutexLocker lock(&tidsMutex);
        makers.insert(tid);
    });
    int result = 1;
    {
        PK window;
        CVuzerized *c = pkbench::quietController(window);
        QDir(c->m_settings->userFolder + QStringLiteral("/OstrelPK")).removeRecursively();
        sOpenTimes open;
        openWindow(window, path, &open, false);
        const QHash<QString, double> threadsBefore = threadTimes();
        const double mainBefore = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double allBefore = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        if (!openFailure(c, open).isEmpty()) {
            std::printf("failed: %s\n", openFailure(c, open).constData());
        } else {
            // Waits as the program does, in its event loop, asking now and then.
            QEventLoop loop;
            QTimer poll;
            const qint64 ceiling = monotonicNs() + 60 * kCeilingNs;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (!c->m_storage->thumbnailsPending() || monotonicNs() > ceiling)
                    loop.quit();
            });
            poll.start(50);
            loop.exec();
            const qint64 done = monotonicNs();
            const double mainCpu = clockSeconds(CLOCK_THREAD_CPUTIME_ID) - mainBefore;
            const double allCpu = clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - allBefore;
            const QHash<QString, double> threadsAfter = threadTimes();
            double makerCpu = 0;
            {
                QMutexLocker lock(&tidsMutex);
                for (const QString &tid : qAsConst(makers))
                    makerCpu += threadsAfter.value(tid) - threadsBefore.value(tid);
            }
            if (c->m_storage->thumbnailsPending() || made.load() == 0) {
                std::printf("failed: thumbnails still pending=%d, %d made\n",
                            c->m_storage->thumbnailsPending() ? 1 : 0, made.load());
            } else {
                std::printf("all=%.3f made=%d mainCpu=%.3f otherCpu=%.3f makerCpu=%.3f makers=%d\n",
                            (done - open.chosenAt) / 1e9, made.load(), mainCpu, allCpu - mainCpu, makerCpu,
                            int(makers.size()));
                result = 0;
            }
        }
    }
    CThumbMaker::setMadeHook({});
    return result;
}

// The collection opened as the desktop asks (no chooser): the times to the
// painted list, to the last repaint and of the command.
int runDesktop(const QString &path)
{
    PK window;
    sOpenTimes open;
    CVuzerized *c = openAsDesktop(window, path, &open);
    if (!askedBoxes().isEmpty() || c->m_listWidget->m_table->rowCount() == 0) {
        std::printf("failed: the list shows no rows; %s\n", askedBoxes().constData());
        return 1;
    }
    std::printf("open=%.4f openSettled=%.4f command=%.4f\n", open.painted, open.settled,
                (open.returnedAt - open.chosenAt) / 1e9);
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
        if (kind == QLatin1String("reader")) {
            QCoreApplication app(argc, argv);
            const double seconds =
                pkbench::timeReaderAlone(path, QFileInfo(path).absolutePath() + QStringLiteral("/warm.qvd"));
            if (seconds < 0)
                return 1;
            std::printf("time=%.4f\n", seconds);
            return 0;
        }
        CTimedApplication app(argc, argv);
        g_app = &app;
        // As the program starts.
        CIndicatorStyle::install();
        // A blinking text cursor would paint for ever.
        QApplication::setCursorFlashTime(0);
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        if (kind == QLatin1String("exit"))
            return runExit(path, app);
        if (kind == QLatin1String("covers") || kind == QLatin1String("cold") || kind == QLatin1String("fill")
            || kind == QLatin1String("held"))
            return runCovers(path, kind == QLatin1String("cold"), kind == QLatin1String("fill"),
                             kind == QLatin1String("held"));
        if (kind == QLatin1String("made"))
            return runMadeAll(path);
        if (kind == QLatin1String("desktop"))
            return runDesktop(path);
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
    int coldRuns = 1;
    bool covers = !args.contains(QStringLiteral("--no-covers"));
    QString folder;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--cold-runs") && i + 1 < args.size())
            coldRuns = qMax(0, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--dir") && i + 1 < args.size())
            folder = args.at(++i);
        else if (args.at(i).toInt() > 0)
            items = args.at(i).toInt();
    }
    QTemporaryDir temporary;
    if (folder.isEmpty())
        folder = temporary.path();
    const QString home = folder + QStringLiteral("/home-window");
    const QString coversHome = folder + QStringLiteral("/home-covers");
    const QString coldHome = folder + QStringLiteral("/home-cold");
    QDir().mkpath(home);
    QDir().mkpath(coversHome);
    QDir().mkpath(coldHome);
    const QString name = QStringLiteral("reference%1a").arg(items);
    QString path = folder + QLatin1Char('/') + name + QStringLiteral(".qvd");
    if (!QFileInfo::exists(path))
        path = reference::write(folder, name, items, false, true);
    QString coversPath = folder + QLatin1Char('/') + name + QStringLiteral("c.qvd");
    if (covers && !QFileInfo::exists(coversPath))
        coversPath = reference::write(folder, name + QLatin1Char('c'), items, true, true);
    // The small collection the reader reads first.
    const bool warm = QFileInfo::exists(folder + QStringLiteral("/warm.qvd"))
                      || !reference::write(folder, QStringLiteral("warm"), 50, false, true).isEmpty();
    if (path.isEmpty() || (covers && coversPath.isEmpty()) || !warm) {
        std::printf("could not write the reference collection\n");
        return 1;
    }
    std::printf("items %d, all fields, no covers, file %.1f MB, platform %s, %d runs (medians, seconds to the "
                "last repaint)\n",
                items, QFileInfo(path).size() / 1048576.0, offscreen ? "offscreen" : "xcb", runs);

    // A first run, not counted: the thumbnail cache is made and the file is
    // in the page cache.
    runStep({"--step", "window", path, home});
    if (covers) {
        const QByteArray filled = runStep({"--step", "fill", coversPath, coversHome});
        std::printf("the cache of the collection with covers made in %.1f s\n", fieldOf(filled, "thumbs="));
    }
    QVector<double> reader, open, openSettled, repaint, end, ctrlEnd, pageUp, authors, year, bareAuthors, bareYear,
        search, bareFilter, cards, save, bareSave, exit, bareExit;
    QVector<double> chooser, command, desktopOpen, desktopSettled, desktopCommand;
    QVector<double> warmOpen, warmYear, warmSearch, coldOpen, coldYear, coldSearch, coldScroll;
    QVector<double> heldYear, heldSearch, heldScroll, warmScroll;
    int found = 0;
    int making = 0;
    int steps = 0;
    // Files made while the commands were timed: none with the maker held.
    int heldMadeTimed = 0;
    QVector<double> coldMadeTimed;
    for (int r = 0; r < runs; ++r) {
        reader << fieldOf(runStep({"--step", "reader", path, home}), "time=");
        QStringList step{"--step", "window", path, home};
        if (g_verbose)
            step << QStringLiteral("--verbose");
        const QByteArray line = runStep(step);
        open << fieldOf(line, "open=");
        openSettled << fieldOf(line, "openSettled=");
        chooser << fieldOf(line, "chooser=");
        command << fieldOf(line, "command=");
        const QByteArray desktopLine = runStep({"--step", "desktop", path, home});
        desktopOpen << fieldOf(desktopLine, "open=");
        desktopSettled << fieldOf(desktopLine, "openSettled=");
        desktopCommand << fieldOf(desktopLine, "command=");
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
        if (covers) {
            const QByteArray warmLine = runStep({"--step", "covers", coversPath, coversHome});
            warmOpen << fieldOf(warmLine, "open=");
            warmYear << fieldOf(warmLine, "year=");
            warmSearch << fieldOf(warmLine, "search=");
            warmScroll << fieldOf(warmLine, "scroll=");
            const QByteArray coldLine = runStep({"--step", "cold", coversPath, coldHome});
            coldOpen << fieldOf(coldLine, "open=");
            coldYear << fieldOf(coldLine, "year=");
            coldSearch << fieldOf(coldLine, "search=");
            coldScroll << fieldOf(coldLine, "scroll=");
            steps = int(fieldOf(coldLine, "steps="));
            making += int(fieldOf(coldLine, "making="));
            const QByteArray heldLine = runStep({"--step", "held", coversPath, coldHome});
            heldYear << fieldOf(heldLine, "year=");
            heldSearch << fieldOf(heldLine, "search=");
            heldScroll << fieldOf(heldLine, "scroll=");
            heldMadeTimed = qMax(heldMadeTimed, int(fieldOf(heldLine, "madeTimed=")));
            coldMadeTimed << fieldOf(coldLine, "madeTimed=");
        }
    }
    // The whole cold cache made, on the X display and offscreen, in turns.
    const bool madeAll = covers && coldRuns > 0 && !offscreen && !args.contains(QStringLiteral("--no-cache-made"));
    QVector<double> allShown, allOffscreen, mainCpu, otherCpu, makerCpu;
    int madeFiles = 0;
    for (int r = 0; madeAll && r < coldRuns; ++r) {
        const QByteArray shown = runStep({"--step", "made", coversPath, coldHome});
        allShown << fieldOf(shown, "all=");
        madeFiles = int(fieldOf(shown, "made="));
        mainCpu << fieldOf(shown, "mainCpu=");
        otherCpu << fieldOf(shown, "otherCpu=");
        makerCpu << fieldOf(shown, "makerCpu=");
        qputenv("QT_QPA_PLATFORM", "offscreen");
        const QByteArray hidden = runStep({"--step", "made", coversPath, coldHome});
        qputenv("QT_QPA_PLATFORM", "xcb");
        allOffscreen << fieldOf(hidden, "all=");
    }
    const double once = median(repaint);
    auto spreadLine = [](const char *what, const QVector<double> &values, const char *base,
                         const QVector<double> &baseline) {
        const auto lowest = [](const QVector<double> &v) { return *std::min_element(v.cbegin(), v.cend()); };
        const auto highest = [](const QVector<double> &v) { return *std::max_element(v.cbegin(), v.cend()); };
        if (values.isEmpty() || baseline.isEmpty())
            return;
        std::printf("%-34s %8.3f s (%.3f-%.3f)   %-16s %8.3f s (%.3f-%.3f)  (%.2f x)\n", what, median(values),
                    lowest(values), highest(values), base, median(baseline), lowest(baseline), highest(baseline),
                    median(baseline) > 0 ? median(values) / median(baseline) : 0.0);
    };
    auto line = [](const char *what, double seconds, const char *base, double baseline) {
        std::printf("%-34s %8.3f s   %-36s %8.3f s  (%.2f x)\n", what, seconds, base, baseline,
                    baseline > 0 ? seconds / baseline : 0.0);
    };
    line("open: choice to the painted list", median(open), "the reader alone", median(reader));
    line("open: choice to the last repaint", median(openSettled), "the reader alone", median(reader));
    line("open as the desktop asks: painted", median(desktopOpen), "the reader alone", median(reader));
    line("open as the desktop asks: settled", median(desktopSettled), "the reader alone", median(reader));
    std::printf("%-34s %8.2f ms  (the choice to the chooser's window deleted); the open command returned "
                "after %.3f s (the desktop's %.3f s)\n",
                "the chooser's part of the open", median(chooser) * 1000, median(command), median(desktopCommand));
    line("End in the list", median(end), "one repaint of the window", once);
    line("Ctrl+End in the list", median(ctrlEnd), "one repaint of the window", once);
    line("Page Up in the list", median(pageUp), "one repaint of the window", once);
    line("sort by Authors (click)", median(authors), "the same sort without a view", median(bareAuthors));
    line("sort by R.Year (click)", median(year), "the same sort without a view", median(bareYear));
    line("quick search after its pause", median(search), "the filter pass alone", median(bareFilter));
    std::printf("%-34s %d rows found\n", "", found);
    line("card view (click)", median(cards), "one repaint of the window", once);
    line("File > Save after an edit", median(save), "the writer and its sync, no window", median(bareSave));
    line("File > Exit to the process end", median(exit), "a process without the window ending", median(bareExit));
    if (covers) {
        std::printf("with covers, to the painted list; cold: no thumbnail cache at the open (the thumbnails "
                    "still being made in %d of %d runs)\n",
                    making, runs);
        line("open, cold cache", median(coldOpen), "the same, cache made", median(warmOpen));
        line("sort by R.Year, cold cache", median(coldYear), "the same, cache made", median(warmYear));
        line("quick search, cold cache", median(coldSearch), "the same, cache made", median(warmSearch));
        std::printf("cold cache, to the painted list, median (lowest-highest) of fresh processes: while the "
                    "thumbnails are made (%.0f files made during the commands), against the maker held during "
                    "each command (%d made then)\n",
                    coldMadeTimed.isEmpty() ? 0.0 : median(coldMadeTimed), heldMadeTimed);
        spreadLine("sort by R.Year, maker working", coldYear, "maker held", heldYear);
        spreadLine("quick search, maker working", coldSearch, "maker held", heldSearch);
        const QByteArray scroll = "scroll, " + QByteArray::number(steps) + " pages, maker working";
        spreadLine(scroll.constData(), coldScroll, "maker held", heldScroll);
        // The rows the maker makes during the scroll draw their covers on
        // the way back, as with the cache made; the held maker's draw
        // stand-ins.
        spreadLine("", coldScroll, "cache made", warmScroll);
    }
    if (madeAll) {
        std::printf("the cold cache made whole (%d files), from the choice until none is pending, %d runs\n",
                    madeFiles, coldRuns);
        spreadLine("window shown (xcb)", allShown, "window offscreen", allOffscreen);
        std::printf("processor time meanwhile (from the settled open), shown window: window thread %.2f s, "
                    "other threads %.2f s (%.3f x; the maker's workers %.2f s)\n",
                    median(mainCpu), median(otherCpu), median(otherCpu) > 0 ? median(mainCpu) / median(otherCpu) : 0.0,
                    median(makerCpu));
    }
    return 0;
}

int main(int argc, char *argv[])
{
    return pkbench::runParent([&] { return benchMain(argc, argv); });
}
