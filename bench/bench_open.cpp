// Opening benchmark: the reference collection opened as the desktop asks a
// shown 1400 x 900 main window to open it (listenUPDParam), from the file on
// disk to the painted window, against the floor of any open of that file.
//
//   bench_open [items] [--covers] [--all-fields] [--all-thumbs] [--runs N] [--bare-runs N] [--dir FOLDER]
//   bench_open --step bare|reader|open|cold|coldall|fill|soon|after FILE HOME
//                   (one run in this process)
//
// items defaults to 20000. --covers gives every item a ~100 KB cover file.
// --all-fields keeps every field of the standard book collection (the
// reference collection is cut to 30), filled as a CSV import of a book list
// leaves them: most values empty, the rest short.
// Each run is a fresh process; medians of N window runs (default 3) and of
// the bare passes (default 5) are printed, each with the lowest and the
// highest run beside it ("0.412 s (0.398–0.431)"), all after a first bare
// pass that is not counted, so that every run reads the file from the page
// cache:
//   bare   the floor: the tightest single-threaded pass over the file that
//          keeps every value, in flat arrays by kind (bench/barereader.h)
//   reader the program's reader alone (its items read in parts on several
//          threads), without the picture store and the window, after a
//          small collection read first (as bench_collection's "reader")
//   open   a second open (thumbnail cache made): the time until the open
//          returned, the events it posted were delivered and the window and
//          the list were drawn ("painted"), with the processor time of all
//          the process's threads until then (beside the reader's: on a busy
//          machine it tells the work apart from the waiting); the time
//          until the work the open leaves for the turns after it (the
//          category tree, the item pane's page, the entry form) is done and
//          the window drawn again
//          ("settled"), with the turn by which each step was done; the
//          longest pause of the event loop until then (a 2 ms timer measures
//          the gaps), and the peak memory above the start next to the file
//          size and the same file opened again over it (the old collection
//          freed on the way); and the time until the picture store had
//          checked the cache (its check of the picture and cache folders
//          taken over, no thumbnail left to make)
//   cold   a first open without a thumbnail cache: the same figures, and the
//          time until every thumbnail was made in the background (only
//          with --all-thumbs: with covers that takes minutes at 100,000)
//   soon   another collection (the small one beside the file) opened
//          0.1 s after the file's open returned (that open's check of the
//          folders most likely still running): the longest pause of the
//          event loop from its start until it settled, against the same
//          second open made once the first open's check was taken over
//          ("after"), and the difference
// The window runs are printed beside the reader of the same run (a reader,
// a cold, a warm and both second opens in each round, so that all meet the
// same load of the machine).
// The warm and the cold runs keep their own homes: a cold run deletes the
// cache, and a warm open over a half-made cache would time the background
// thumbnail work instead of the open. The warm home's cache is completed
// once before the runs (the step "fill").
// A step whose open did not happen (the window asked something, such as the
// warning about a collection open in another program, the list lacks items
// or the open's later work was left undone) or whose bare pass could not read
// the file prints why and ends with code 1; the benchmark then reports the
// failed step, prints no figures and ends with code 1.
#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "barereader.h"
#include "browse/itemtable.h"
#include "browse/listwidget.h"
#include "categories/categorylist.h"
#include "childruns.h"
#include "collection/storage.h"
#include "dialogs/infodlgwin.h"
#include "itempane/itempreview.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "mainwindow/vuzerized.h"
#include "measure.h"
#include "pausemeter.h"
#include "plaincollection.h"
#include "referencecollection.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"

namespace {

int runBare(const QString &path)
{
    CMeasure m;
    CBareReader reader;
    const bool ok = reader.read(path);
    const double time = m.seconds();
    std::printf("time=%.4f peak=%.1f values=%lld texts=%llu ok=%d\n", time, m.peakMB(),
                static_cast<long long>(reader.itemValues),
                static_cast<unsigned long long>(reader.values.textSizes.size()), ok ? 1 : 0);
    return ok ? 0 : 1;
}

// The reader alone, after a small collection (warm, beside the file) read
// first so that one-time costs of the process stay out, as for the window.
int runReader(const QString &path, const QString &warm)
{
    double cpu = 0;
    const double seconds = pkbench::timeReaderAlone(path, warm, &cpu);
    if (seconds < 0) {
        std::printf("failed: the reader could not read %s\n", qPrintable(path));
        return 1;
    }
    std::printf("time=%.4f cpu=%.4f\n", seconds, cpu);
    return 0;
}

// One pass of the events the open posted (the window paints what changed, as
// the event loop's next turn does before its timers), then the window and
// the list drawn; the seconds since m started.
double paintWindow(QWidget *window, CItemTable *table, const CMeasure &m)
{
    QCoreApplication::sendPostedEvents();
    window->repaint();
    table->viewport()->repaint();
    return m.seconds();
}

// Why the open just run did not happen, empty when it did: the window asked
// something (the warning about a collection open elsewhere, an error), the
// collection open is another, its items are not all in the list, or the
// work it left for later was not done. A child step that opened nothing
// must not report a time.
QByteArray openFailure(CVuzerized *c, CItemTable *table, const QFileInfo &file)
{
    QByteArray why;
    for (const CInfoDlgWin::sAsked &box : CInfoDlgWin::askedBoxes())
        why += "the window asked \"" + box.title.toUtf8() + ": " + box.text.simplified().toUtf8() + "\"; ";
    CInfoDlgWin::setScriptedAnswers({});
    const QFileInfo open(c->m_loadedFolder + QLatin1Char('/') + c->m_loadedFileName);
    if (open.canonicalFilePath() != file.canonicalFilePath())
        why += "the open collection is \"" + open.filePath().toUtf8() + "\"; ";
    const int items = c->m_doc->items.size();
    if (items == 0 || table->rowCount() != items)
        why += "the list shows " + QByteArray::number(table->rowCount()) + " of "
               + QByteArray::number(items) + " items; ";
    if (c->hasPendingOpenWork() || !c->m_entryForm)
        why += "the open left work undone; ";
    return why;
}

// Runs the event loop until the work the open left for later (the category
// tree, the item pane's page, the entry form) is done, and draws the window
// again; the seconds since m started.
double settle(CVuzerized *c, QWidget *window, CItemTable *table, const CMeasure &m)
{
    while (c->hasPendingOpenWork())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return paintWindow(window, table, m);
}

// When the open reached each of its steps, seen from the event loop's turns
// that the open runs between its heavy steps (so each time is the end of the
// turn in which the step was done).
struct sSteps
{
    double read = -1; // the file read and the collection taken over
    double list = -1; // the list filled
    double tree = -1; // the category tree made
    double page = -1; // the item pane's page made
    double form = -1; // the entry form made
    // A step is done once it was seen waiting and then no longer (the
    // window's first form goes with the open and a new one comes).
    bool treeWaited = false;
    bool pageWaited = false;
    bool formWent = false;

    void note(CVuzerized *c, CItemTable *table, double now)
    {
        if (read < 0 && !c->m_loadedFileName.isEmpty())
            read = now;
        if (list < 0 && table->rowCount() > 0)
            list = now;
        const bool treeWaits = c->m_categoryList && c->m_categoryList->isUpdatePending();
        treeWaited = treeWaited || treeWaits;
        if (tree < 0 && treeWaited && !treeWaits)
            tree = now;
        const bool pageWaits = c->m_itemPreview && c->m_itemPreview->isPagePending();
        pageWaited = pageWaited || pageWaits;
        if (page < 0 && pageWaited && !pageWaits)
            page = now;
        formWent = formWent || !c->m_entryForm;
        if (form < 0 && formWent && c->m_entryForm)
            form = now;
    }
};

// The window shown at the size every run uses, with its start-up and
// status timers stopped; its controller.
CVuzerized *showQuietWindow(PK &window)
{
    CVuzerized *c = window.m_controller;
    if (c->m_startupTimer)
        c->m_startupTimer->stop();
    c->m_statusWidget->m_timer->stop();
    window.resize(1400, 900);
    window.show();
    QCoreApplication::processEvents();
    return c;
}

// Another collection (other, a small one: its read ends long before a
// check of the first's folders would) opened in the shown window after the
// file: soon, 0.1 s after the file's open returned (its check of the
// picture and cache folders most likely still running), or else once that
// check was taken over. The longest pause of the event loop from the second
// open's start until it settled, its time to the painted window and to
// settled, and whether the first open's check still ran when it started.
int runSecondOpen(const QString &path, const QString &other, bool soon)
{
    PK window;
    CVuzerized *c = showQuietWindow(window);
    CItemTable *table = c->m_listWidget->m_table;
    const QFileInfo info(path);
    // The first open is checked with the second (a box it asked stays
    // asked); its work left for later may still wait when the second starts.
    c->listenUPDParam(info.absoluteFilePath());
    if (soon) {
        QEventLoop wait;
        QTimer::singleShot(100, &wait, &QEventLoop::quit);
        wait.exec();
    } else {
        while (c->m_storage->isThumbCheckPending())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }
    const bool checkRunning = c->m_storage->isThumbCheckPending();

    CPauseMeter meter;
    meter.start();
    CMeasure m;
    const QFileInfo otherInfo(other);
    c->listenUPDParam(otherInfo.absoluteFilePath());
    const double opened = paintWindow(&window, table, m);
    const double settled = settle(c, &window, table, m);
    const double pause = meter.stop();
    const QByteArray failed = openFailure(c, table, otherInfo);
    if (!failed.isEmpty()) {
        std::printf("failed: %s\n", failed.constData());
        return 1;
    }
    std::printf("time=%.4f settled=%.4f pause=%.4f checkRunning=%d\n", opened, settled, pause, checkRunning ? 1 : 0);
    return 0;
}

int runOpen(const QString &path, bool cold, bool allThumbs)
{
    PK window;
    CVuzerized *c = showQuietWindow(window);
    if (cold)
        QDir(c->m_settings->userFolder + QStringLiteral("/OstrelPK")).removeRecursively();
    CItemTable *table = c->m_listWidget->m_table;
    sSteps steps;

    // The longest gap between two ticks of a 2 ms timer is the longest time
    // the window could not react.
    QElapsedTimer sinceTick;
    double longestPause = 0;
    const CMeasure *running = nullptr;
    QTimer ticker;
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestPause = qMax(longestPause, sinceTick.nsecsElapsed() / 1e9);
        sinceTick.restart();
        if (running)
            steps.note(c, table, running->seconds());
    });

    // As the desktop asks the window to open a file.
    const QFileInfo info(path);
    CMeasure m;
    running = &m;
    sinceTick.start();
    ticker.start();
    c->listenUPDParam(info.absoluteFilePath());
    steps.note(c, table, m.seconds());
    const double open = paintWindow(&window, table, m);
    const SProcessorTime openCpu = m.processorTime();
    const double settled = settle(c, &window, table, m);
    steps.note(c, table, settled);
    running = nullptr;
    longestPause = qMax(longestPause, sinceTick.nsecsElapsed() / 1e9);
    const double openPause = longestPause;
    const double peak = m.peakMB();
    QByteArray failed = openFailure(c, table, info);

    // The cache checked (and, with allThumbs or after a first open, every
    // thumbnail made).
    double thumbs = 0;
    if (allThumbs || !cold) {
        while (c->m_storage->thumbnailsPending())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        thumbs = m.seconds();
    }
    // The same file again over the open collection: the old one is freed
    // on the way.
    double reopen = 0;
    double reopenPause = 0;
    double reopenSettled = 0;
    if (!cold && !allThumbs && failed.isEmpty()) {
        QCoreApplication::processEvents();
        longestPause = 0;
        ticker.stop();
        sinceTick.restart();
        ticker.start();
        CMeasure again;
        sinceTick.restart();
        c->listenUPDParam(info.absoluteFilePath());
        reopen = paintWindow(&window, table, again);
        reopenSettled = settle(c, &window, table, again);
        reopenPause = qMax(longestPause, sinceTick.nsecsElapsed() / 1e9);
        failed = openFailure(c, table, info);
        if (!failed.isEmpty())
            failed.prepend("the second open: ");
    }
    ticker.stop();
    if (!failed.isEmpty()) {
        std::printf("failed: %s\n", failed.constData());
        return 1;
    }
    std::printf("time=%.4f cpu=%.4f pause=%.4f peak=%.1f file=%.1f rows=%d thumbs=%.3f pauseAll=%.4f reopen=%.4f "
                "reopenPause=%.4f settled=%.4f reopenSettled=%.4f read=%.4f list=%.4f tree=%.4f page=%.4f "
                "form=%.4f\n",
                open, openCpu.user + openCpu.system, openPause, peak, info.size() / 1048576.0, table->rowCount(),
                thumbs, longestPause,
                reopen, reopenPause, settled, reopenSettled, steps.read, steps.list, steps.tree, steps.page,
                steps.form);
    return 0;
}

} // namespace

using pkbench::fieldOf;
using pkbench::median;
using pkbench::runStep;

int benchMain(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QStringList args = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();

    const int step = args.indexOf(QStringLiteral("--step"));
    if (step >= 0 && step + 3 < args.size() + 1 && args.size() >= step + 4) {
        const QString kind = args.at(step + 1);
        const QString path = args.at(step + 2);
        qputenv("HOME", args.at(step + 3).toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CACHE_HOME");
        QApplication app(argc, argv);
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        if (kind == QLatin1String("bare"))
            return runBare(path);
        if (kind == QLatin1String("reader"))
            return runReader(path, QFileInfo(path).absolutePath() + QStringLiteral("/warm.qvd"));
        if (kind == QLatin1String("soon") || kind == QLatin1String("after"))
            return runSecondOpen(path, QFileInfo(path).absolutePath() + QStringLiteral("/warm.qvd"),
                                 kind == QLatin1String("soon"));
        return runOpen(path, kind.startsWith(QLatin1String("cold")),
                       kind == QLatin1String("coldall") || kind == QLatin1String("fill"));
    }

    QCoreApplication app(argc, argv);
    int items = 20000;
    int runs = 3;
    int bareRuns = 5;
    bool covers = false;
    bool allThumbs = false;
    bool allFields = false;
    QString folder;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--covers"))
            covers = true;
        else if (args.at(i) == QLatin1String("--all-fields"))
            allFields = true;
        else if (args.at(i) == QLatin1String("--all-thumbs"))
            allThumbs = true;
        else if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--bare-runs") && i + 1 < args.size())
            bareRuns = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--dir") && i + 1 < args.size())
            folder = args.at(++i);
        else if (args.at(i).toInt() > 0)
            items = args.at(i).toInt();
    }
    QTemporaryDir temporary;
    if (folder.isEmpty())
        folder = temporary.path();
    const QString home = folder + QStringLiteral("/home");
    const QString coldHome = folder + QStringLiteral("/home-cold");
    QDir().mkpath(home);
    QDir().mkpath(coldHome);
    const QString name
        = QStringLiteral("reference%1%2%3").arg(items).arg(covers ? "c" : "").arg(allFields ? "a" : "");
    QString path = folder + QLatin1Char('/') + name + QStringLiteral(".qvd");
    if (!QFileInfo::exists(path))
        path = reference::write(folder, name, items, covers, allFields);
    if (path.isEmpty()) {
        std::printf("could not write the reference collection\n");
        return 1;
    }
    // The small collection the reader reads first.
    if (!QFileInfo::exists(folder + QStringLiteral("/warm.qvd"))
        && reference::write(folder, QStringLiteral("warm"), 50, false, allFields).isEmpty()) {
        std::printf("could not write the small collection\n");
        return 1;
    }
    std::printf("items %d, fields %s, covers %s, file %.1f MB, %d window runs, %d bare passes (medians)\n",
                items, allFields ? "all" : qPrintable(QString::number(reference::kFields)), covers ? "yes" : "no", QFileInfo(path).size() / 1048576.0, runs,
                bareRuns);

    // Complete the warm home's thumbnail cache (quick when it is already made).
    const QByteArray filled = runStep({"--step", "fill", path, home});
    std::printf("warm cache complete after %.1f s\n", fieldOf(filled, "thumbs="));
    // A first pass, not counted: every run reads the file from the page cache.
    runStep({"--step", "bare", path, home});

    QVector<double> bare, open, pause, peak, coldOpen, coldPause, coldPeak, coldThumbs, reopen, reopenPause;
    QVector<double> settled, coldSettled, reopenSettled, read, list, tree, page, form, reader, checked;
    QVector<double> readerCpu, openCpu;
    QVector<double> soonPause, soonOpen, soonSettled, soonRunning, afterPause, afterOpen, afterSettled;
    QVector<double> pauseDifference;
    for (int r = 0; r < qMax(runs, bareRuns); ++r) {
        if (r < bareRuns) {
            const QByteArray b = runStep({"--step", "bare", path, home});
            bare << fieldOf(b, "time=");
        }
        if (r >= runs)
            continue;
        const QByteArray alone = runStep({"--step", "reader", path, home});
        reader << fieldOf(alone, "time=");
        readerCpu << fieldOf(alone, "cpu=");
        const QByteArray cold = runStep({"--step", allThumbs ? "coldall" : "cold", path, coldHome});
        coldOpen << fieldOf(cold, "time=");
        coldPause << fieldOf(cold, "pause=");
        coldPeak << fieldOf(cold, "peak=");
        coldThumbs << fieldOf(cold, "thumbs=");
        coldSettled << fieldOf(cold, "settled=");
        const QByteArray warm = runStep({"--step", "open", path, home});
        open << fieldOf(warm, "time=");
        pause << fieldOf(warm, "pause=");
        peak << fieldOf(warm, "peak=");
        reopen << fieldOf(warm, "reopen=");
        reopenPause << fieldOf(warm, "reopenPause=");
        settled << fieldOf(warm, "settled=");
        reopenSettled << fieldOf(warm, "reopenSettled=");
        read << fieldOf(warm, "read=");
        list << fieldOf(warm, "list=");
        tree << fieldOf(warm, "tree=");
        page << fieldOf(warm, "page=");
        form << fieldOf(warm, "form=");
        checked << fieldOf(warm, "thumbs=");
        openCpu << fieldOf(warm, "cpu=");
        const QByteArray soon = runStep({"--step", "soon", path, home});
        soonPause << fieldOf(soon, "pause=");
        soonOpen << fieldOf(soon, "time=");
        soonSettled << fieldOf(soon, "settled=");
        soonRunning << fieldOf(soon, "checkRunning=");
        const QByteArray after = runStep({"--step", "after", path, home});
        afterPause << fieldOf(after, "pause=");
        afterOpen << fieldOf(after, "time=");
        afterSettled << fieldOf(after, "settled=");
        pauseDifference << soonPause.last() - afterPause.last();
    }
    const double fileMB = QFileInfo(path).size() / 1048576.0;
    const double floor = median(bare);
    auto times = [floor](double seconds) { return floor > 0 ? seconds / floor : 0.0; };
    const double alone = median(reader);
    auto readers = [alone](double seconds) { return alone > 0 ? seconds / alone : 0.0; };
    auto text = [](const QVector<double> &values) { return spreadText(values); };
    auto mb = [](const QVector<double> &values) { return spreadText(values, "MB", "%+.0f"); };
    std::printf("%-44s %s\n", "bare pass keeping every value (the floor)", text(bare).c_str());
    std::printf("%-44s %s  (%.2f x bare)\n", "the reader alone (threaded, no store)", text(reader).c_str(),
                times(alone));
    std::printf("%-44s %s  (%.2f x the reader alone)  settled %.2f x  cache checked after %s\n",
                "open, cache made, beside the reader", text(open).c_str(), readers(median(open)),
                readers(median(settled)), text(checked).c_str());
    std::printf("%-44s %s  the reader's %s (%.2f x)\n", "  processor time of all threads to painted",
                text(openCpu).c_str(), text(readerCpu).c_str(),
                median(readerCpu) > 0 ? median(openCpu) / median(readerCpu) : 0.0);
    std::printf("%-44s %s  (%.2f x bare)  longest pause %s  peak %s (%.1f x file)  settled %s (%.2f x bare)\n",
                "open, cache made: file to painted window", text(open).c_str(), times(median(open)),
                text(pause).c_str(), mb(peak).c_str(), fileMB > 0 ? median(peak) / fileMB : 0.0,
                text(settled).c_str(), times(median(settled)));
    std::printf("%-44s read %s  list %s  painted %s  tree %s  page %s  form %s  settled %s\n",
                "  its steps, done by (seconds from the start)", text(read).c_str(), text(list).c_str(),
                text(open).c_str(), text(tree).c_str(), text(page).c_str(), text(form).c_str(),
                text(settled).c_str());
    std::printf("%-44s %s  longest pause %s  peak %s  settled %s", "first open, no cache: file to painted window",
                text(coldOpen).c_str(), text(coldPause).c_str(), mb(coldPeak).c_str(), text(coldSettled).c_str());
    if (allThumbs)
        std::printf("; all thumbnails after %s", spreadText(coldThumbs, "s", "%.1f").c_str());
    std::printf("\n");
    std::printf("%-44s %s  longest pause %s  settled %s\n", "open again over the open collection",
                text(reopen).c_str(), text(reopenPause).c_str(), text(reopenSettled).c_str());
    int running = 0;
    for (const double r : qAsConst(soonRunning))
        running += r > 0 ? 1 : 0;
    std::printf("%-44s longest pause %s  painted %s  settled %s  (the check still ran in %d of %d)\n",
                "another collection opened 0.1 s after", text(soonPause).c_str(), text(soonOpen).c_str(),
                text(soonSettled).c_str(), running, soonRunning.size());
    std::printf("%-44s longest pause %s  painted %s  settled %s\n", "  the same once the first's check ended",
                text(afterPause).c_str(), text(afterOpen).c_str(), text(afterSettled).c_str());
    std::printf("%-44s %.3f s (medians; by round %s)  goal within 0.05 s\n", "  longest pause, soon minus after",
                median(soonPause) - median(afterPause), spreadText(pauseDifference, "s", "%+.3f").c_str());
    return 0;
}

int main(int argc, char *argv[])
{
    return pkbench::runParent([&] { return benchMain(argc, argv); });
}
