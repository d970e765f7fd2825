// CSV benchmark: "Export All to .CSV" and "Import from .CSV" through the main
// window.
// First the reference collection (standard book collection cut to 30
// fields, no pictures): its export, the median of several runs with the
// longest pause of the event loop (median and worst), beside plain writes
// of the same bytes; then that export imported into an empty collection of
// the same fields, the median of several runs with the longest pause of the
// event loop (through the views' refresh and what it leaves for later),
// beside two same-run baselines over the same file: python3's csv reader as
// a whole process, and the program's record splitter alone.
// Then the mixed-type load with two real picture files per item (exported
// beside the CSV, imported into the picture store, thumbnails made). Last,
// what a progress window per imported picture would add.
//
//   bench_csv [items] [items with pictures] [runs]   (default 20000 20000 5;
//                                                     0 pictures skips them)
//
// With --window-import, the import of rows rows with a cover picture each
// into a new collection shown in the main window (the real import command,
// its boxes answered), each run in a fresh process: the longest pause of
// the window's event loop from the command to the last thumbnail made and
// painted, the time to the command's return and to that end. --baseline
// FILE runs another build of this benchmark (one from before a change) in
// every round beside this one.
//
//   bench_csv --window-import [rows] [runs] [--baseline FILE]   (default 20000 3)
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

#include "benchgenerator.h"
#include "benchwindow.h"
#include "childruns.h"
#include "pausemeter.h"
#include "collection/storage.h"
#include "csv/csvsplitter.h"
#include "dialogs/csvtransferdlg.h"
#include "dialogs/csvtransferdlgwin.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "mainwindow/vuzerized.h"
#include "peakmemory.h"
#include "platform/filereplace.h"
#include "referencecollection.h"
#include "seams/uiseam.h"
#include "widgets/progressdialog.h"

namespace {

void report(const char *what, double ms)
{
    std::printf("%-44s %9.1f ms  peak %8ld KiB\n", what, ms, peakKiB());
    std::fflush(stdout);
}

void acceptOptions()
{
    CUiSeam::setDialogHandler([](QDialog *dialog) {
        if (CCSVTransferDlgWin *window = qobject_cast<CCSVTransferDlgWin *>(dialog)) {
            window->m_dlg->OnOk();
            return true;
        }
        return false;
    });
}

// A small JPEG, written under every picture id of the collection so that
// the export has files to copy.
bool writePictures(CStorage *storage, int pictures)
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkYellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpg").write(image);
    QDir().mkpath(storage->settings.imageFolder);
    for (int id = 1; id <= pictures; ++id) {
        QFile file(storage->getNamebyID(id, false));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

// python3's csv reader over the whole file, as one process: its wall time
// in ms, or -1 when python3 is not there; readerMs gets the time of the
// reading alone (the process without its start-up), rows the records read.
double pythonReaderMs(const QString &path, double &readerMs, int &rows)
{
    static const char *const script = "import csv, sys, time\n"
                                      "start = time.perf_counter()\n"
                                      "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                      "    rows = sum(1 for _ in csv.reader(f))\n"
                                      "print(rows, (time.perf_counter() - start) * 1000)\n";
    QProcess python;
    QElapsedTimer timer;
    timer.start();
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!python.waitForFinished(-1) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return -1;
    const double ms = timer.nsecsElapsed() / 1e6;
    const QList<QByteArray> answer = python.readAllStandardOutput().simplified().split(' ');
    rows = answer.value(0).toInt();
    readerMs = answer.value(1).toDouble();
    return ms;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Empties the open collection, keeping the reference fields.
void emptyReference(CVuzerized *c, const QString &folder)
{
    reference::build(*c->m_dataFile, 0, false);
    c->m_dataFile->fileName = QStringLiteral("reference.qvd");
    c->m_dataFile->folder = folder;
    c->m_dataFile->genLocalData();
    c->UpdateList(false);
}

// The baseline of an export: the file's bytes, already in memory, written
// in one call to a new file and synced, as the export's file is.
double plainWriteMs(const QByteArray &bytes, const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
        || !file.flush() || !duSyncFile(path))
        return -1;
    file.close();
    return timer.nsecsElapsed() / 1e6;
}

// "Export All to .CSV" of the reference collection, runs times over the
// same file name, each with the longest pause of the event loop (through
// what it leaves for later), beside plain writes of the same bytes.
// Returns the exported file.
QString benchReferenceExport(CVuzerized *c, int count, int runs, const QString &folder)
{
    CDataFile *data = c->m_dataFile;
    reference::build(*data, count, false);
    data->fileName = QStringLiteral("reference.qvd");
    data->folder = folder;
    data->genLocalData();
    c->UpdateList(false);
    pkbench::settle(c);
    const QString path = folder + QStringLiteral("/reference.csv");
    const QString plain = folder + QStringLiteral("/plain.csv");
    std::vector<double> exports, plains, pauses;
    for (int run = 0; run < runs; ++run) {
        CUiSeam::setScriptedPaths({{path}});
        CPauseMeter meter;
        QElapsedTimer timer;
        timer.start();
        meter.start();
        c->OnExportCSV();
        exports.push_back(timer.nsecsElapsed() / 1e6);
        pkbench::settle(c);
        pauses.push_back(meter.stop() * 1000);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        plains.push_back(plainWriteMs(file.readAll(), plain));
        QFile::remove(plain);
    }
    std::printf("reference collection, %d items x %d fields, file %.1f MB, %d exports\n", count,
                int(data->doc.fields.size()), QFileInfo(path).size() / 1e6, runs);
    std::printf("%-44s %9.1f ms  (peak %ld KiB)\n", "export, median", median(exports), peakKiB());
    std::printf("%-44s %9.1f ms  export / plain = %.2f\n", "baseline: plain write and sync of its bytes",
                median(plains), median(exports) / std::max(1e-9, median(plains)));
    std::printf("%-44s %9.1f ms  worst of %d: %.1f ms\n", "longest event-loop pause, median", median(pauses),
                runs, *std::max_element(pauses.begin(), pauses.end()));
    std::fflush(stdout);
    return path;
}

// The import of the reference collection's own export (path), runs times
// into an empty collection, beside python3's csv reader and the splitter
// alone.
void benchReferenceImport(CVuzerized *c, int runs, const QString &path, const QString &folder)
{
    CDataFile *data = c->m_dataFile;
    QElapsedTimer timer;
    std::vector<double> python, reader, split, import, pauses, closing;
    int pythonRows = 0, splitRows = 0, imported = 0;
    for (int run = 0; run < runs; ++run) {
        double readerMs = 0;
        const double pythonMs = pythonReaderMs(path, readerMs, pythonRows);
        if (pythonMs >= 0) {
            python.push_back(pythonMs);
            reader.push_back(readerMs);
        }

        timer.start();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QTextStream stream(&file);
        stream.setCodec("UTF-8");
        splitRows = 0;
        CCsvSplitter splitter(QLatin1Char(','), [&splitRows](const QStringList &) { return ++splitRows > 0; });
        while (!stream.atEnd())
            splitter.feed(stream.read(1 << 16));
        splitter.finish();
        split.push_back(timer.nsecsElapsed() / 1e6);

        emptyReference(c, folder);
        // The longest gap between two turns of the event loop while reading,
        // refreshing the views and finishing what they left for later.
        CPauseMeter meter;
        CUiSeam::setScriptedPaths({{path}});
        timer.start();
        meter.start();
        c->OnImportCSV();
        import.push_back(timer.nsecsElapsed() / 1e6);
        // What runs without a turn of the event loop at the end is the last
        // gap, inside the longest.
        pkbench::settle(c);
        const double pause = meter.stop() * 1000;
        pauses.push_back(pause);
        closing.push_back(timer.nsecsElapsed() / 1e6 - import.back());
        imported = data->doc.items.size();
    }
    const double importMs = median(import);
    std::printf("%-44s %9.1f ms  (%d items, peak %ld KiB)\n", "import, median", importMs, imported, peakKiB());
    if (!python.empty()) {
        std::printf("%-44s %9.1f ms  (%d records)  import / python3 = %.2f\n",
                    "baseline: python3 csv reader process, median", median(python), pythonRows,
                    importMs / median(python));
        std::printf("%-44s %9.1f ms  import / reading = %.2f\n", "  its reading alone (no start-up), median",
                    median(reader), importMs / median(reader));
    } else {
        std::printf("baseline: python3 csv reader not available\n");
    }
    std::printf("%-44s %9.1f ms  (%d records)  import / splitter = %.2f\n", "baseline: splitter alone, median",
                median(split), splitRows, importMs / median(split));
    std::printf("%-44s %9.1f ms  (work left for later took %.1f ms more)\n",
                "longest event-loop pause, median", median(pauses), median(closing));
    std::fflush(stdout);
}

void waitForThumbnails(CStorage *storage)
{
    while (storage->thumbnailsPending())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
}

// ---- The import's longest pause in the shown window ----

// A noisy 240 x 360 cover (some 25 KB as JPEG): each imported picture is
// decoded, stored and made a thumbnail of on its own.
QByteArray smallCoverBytes()
{
    QImage cover(240, 360, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < cover.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(cover.scanLine(y));
        for (int x = 0; x < cover.width(); ++x) {
            const int n = int(reference::next(seed) % 60);
            line[x] = qRgb((x + y) % 200 + n / 2, 60 + n, 200 - y % 150);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    cover.save(&buffer, "JPG", 85);
    return bytes;
}

// The empty collection the runs import into (the reference fields) and the
// CSV file beside its rows' covers (hard links to one file, each with its
// own name). False when something could not be written.
bool writeImportLoad(const QString &folder, int rows)
{
    if (reference::write(folder, QStringLiteral("Import"), 0, false).isEmpty())
        return false;
    const QString list = folder + QStringLiteral("/list/");
    QDir().mkpath(list);
    const QByteArray cover = smallCoverBytes();
    const QString first = list + QStringLiteral("cover000000.jpg");
    QFile source(first);
    if (!source.open(QIODevice::WriteOnly) || source.write(cover) != cover.size())
        return false;
    source.close();
    QFile csv(list + QStringLiteral("list.csv"));
    if (!csv.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&csv);
    out.setCodec("UTF-8");
    out << "title,images\r\n";
    for (int row = 0; row < rows; ++row) {
        const QString name = QStringLiteral("cover%1.jpg").arg(row, 6, 10, QLatin1Char('0'));
        if (row > 0
            && ::link(QFile::encodeName(first).constData(), QFile::encodeName(list + name).constData()) != 0)
            return false;
        out << "\"Book " << row << "\",\"" << name << "\"\r\n";
    }
    out.flush();
    return out.status() == QTextStream::Ok;
}

int cacheFileCount(const QString &thumbFolder)
{
    int count = 0;
    for (const QString &name : QDir(thumbFolder).entryList(QDir::Files))
        count += CStorage::isThumbFileName(name) ? 1 : 0;
    return count;
}

// One run, in a fresh process: the empty collection copied into a private
// home and opened in the shown window, then the import of the load's CSV
// file through the window's command, to its last thumbnail made and the
// window painted. Prints its figures on one line.
int windowImportStep(const QString &load)
{
    QTemporaryDir home;
    if (!pkbench::prepareHome(home))
        return 2;
    int argc = 1;
    char name[] = "bench_csv";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    CInfoDlgWin::setScriptedAnswers({});
    CUiSeam::setScriptedPaths({});
    acceptOptions();
    const QString collection = home.path() + QStringLiteral("/Import.qvd");
    if (!QFile::copy(load + QStringLiteral("/Import.qvd"), collection))
        return 3;
    PK window;
    window.resize(1400, 900);
    CVuzerized *c = pkbench::openInWindow(window, collection);
    pkbench::settle(c);
    CStorage *storage = c->m_storage;
    waitForThumbnails(storage);
    if (!c->m_dataFile->doc.items.isEmpty() || !CInfoDlgWin::askedBoxes().isEmpty())
        return 4;

    CUiSeam::setScriptedPaths({{load + QStringLiteral("/list/list.csv")}});
    CPauseMeter meter;
    QElapsedTimer timer;
    meter.start();
    timer.start();
    c->m_actImportCsv->trigger();
    const double returned = timer.nsecsElapsed() / 1e6;
    waitForThumbnails(storage);
    pkbench::settle(c);
    const double done = timer.nsecsElapsed() / 1e6;
    const double pause = meter.stop();
    std::printf("pause=%.3f returned=%.1f done=%.1f items=%d cache=%d\n", pause, returned, done,
                int(c->m_dataFile->doc.items.size()), cacheFileCount(storage->settings.thumbFolder));
    std::fflush(stdout);
    return 0;
}

// The runs of this build and of the baseline, alternating, with their
// medians.
int windowImport(int rows, int runs, const QString &baseline)
{
    QTemporaryDir load;
    if (!load.isValid() || !writeImportLoad(load.path(), rows)) {
        std::printf("FAILED: the import's collection and CSV file could not be written\n");
        return 1;
    }
    struct SSeries
    {
        QVector<double> pause, returned, done;
    };
    const auto add = [rows](SSeries &series, const QByteArray &line) {
        if (pkbench::fieldOf(line, "items=") != rows || pkbench::fieldOf(line, "cache=") != rows)
            throw pkbench::CStepFailed("the import left other items or thumbnails: " + line);
        series.pause << pkbench::fieldOf(line, "pause=");
        series.returned << pkbench::fieldOf(line, "returned=") / 1000;
        series.done << pkbench::fieldOf(line, "done=") / 1000;
    };
    return pkbench::runParent([&] {
        std::printf("CSV import of %d rows with a cover each into a new collection in the shown window, "
                    "%d runs each, fresh processes\n",
                    rows, runs);
        if (!baseline.isEmpty())
            std::printf("baseline: %s\n", qPrintable(baseline));
        const QStringList step{QStringLiteral("--window-import-step"), load.path()};
        SSeries mine, before;
        for (int run = 0; run < runs; ++run) {
            if (!baseline.isEmpty())
                add(before, pkbench::runStep(step, baseline));
            add(mine, pkbench::runStep(step));
        }
        const auto print = [](const char *what, const SSeries &series) {
            std::printf("%-10s longest pause %s; command returned %s; thumbnails made and painted %s\n", what,
                        spreadText(series.pause).c_str(), spreadText(series.returned).c_str(),
                        spreadText(series.done).c_str());
        };
        print("program", mine);
        if (!baseline.isEmpty()) {
            print("baseline", before);
            std::printf("longest pause, program / baseline (medians): %.3f\n",
                        pkbench::median(mine.pause) / std::max(1e-9, pkbench::median(before.pause)));
        }
        std::printf("peak %ld KiB (this process)\n", peakKiB());
        std::fflush(stdout);
        return 0;
    });
}

} // namespace

int main(int argc, char *argv[])
{
    const QStringList args = [argc, argv] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    if (args.value(0) == QLatin1String("--window-import-step"))
        return windowImportStep(args.value(1));
    if (args.value(0) == QLatin1String("--window-import")) {
        const int at = args.indexOf(QStringLiteral("--baseline"));
        const QString baseline = at >= 0 ? QFileInfo(args.value(at + 1)).absoluteFilePath() : QString();
        QStringList numbers = args.mid(1);
        if (at >= 0)
            numbers = args.mid(1, at - 1);
        const int rows = qMax(1, numbers.value(0, QStringLiteral("20000")).toInt());
        const int runs = qMax(1, numbers.value(1, QStringLiteral("3")).toInt());
        QCoreApplication app(argc, argv);
        return windowImport(rows, runs, baseline);
    }
    QTemporaryDir home;
    if (!pkbench::prepareHome(home))
        return 1;
    QApplication app(argc, argv);
    const int count = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 20000;
    const int pictureCount = argc > 2 ? qMax(0, QByteArray(argv[2]).toInt()) : count;
    const int runs = argc > 3 ? qMax(1, QByteArray(argv[3]).toInt()) : 5;
    CInfoDlgWin::setScriptedAnswers({});
    CUiSeam::setScriptedPaths({});
    acceptOptions();

    PK window;
    CVuzerized *c = pkbench::quietController(window);
    CDataFile *data = c->m_dataFile;
    QElapsedTimer timer;

    const QString exported = benchReferenceExport(c, count, runs, home.path());
    if (exported.isEmpty()) {
        std::printf("FAILED: the export wrote no file\n");
        return 1;
    }
    benchReferenceImport(c, runs, exported, home.path());
    if (pictureCount == 0)
        return 0;

    CStorage *storage = c->m_storage;
    storage->settings.imageFolder = home.path() + QStringLiteral("/bench/");
    storage->settings.thumbFolder = home.path() + QStringLiteral("/thumbs/");
    QDir().mkpath(storage->settings.thumbFolder);
    const QString pictureFolder = home.path() + QStringLiteral("/with-pictures");
    const QString withPictures = pictureFolder + QStringLiteral("/pictures.csv");
    QDir().mkpath(pictureFolder);

    pkbench::buildCollection(*data, pictureCount, true, false);
    data->fileName = QStringLiteral("bench.qvd");
    data->folder = home.path();
    data->genLocalData();
    if (!writePictures(storage, 2 * pictureCount))
        return 1;
    c->UpdateList(false);
    CUiSeam::setScriptedPaths({{withPictures}});
    timer.start();
    c->OnExportCSV();
    report("export all, two picture files per item", timer.nsecsElapsed() / 1e6);

    // The import with pictures into an empty collection of the same fields:
    // every picture stored, then the thumbnails of the new items.
    pkbench::buildCollection(*data, 0, false, false);
    data->fileName = QStringLiteral("bench.qvd");
    data->folder = home.path();
    data->genLocalData();
    c->UpdateList(false);
    CUiSeam::setScriptedPaths({{withPictures}});
    timer.start();
    c->OnImportCSV();
    report("import, two picture files per item", timer.nsecsElapsed() / 1e6);
    waitForThumbnails(storage);
    report("  and its thumbnails made", timer.nsecsElapsed() / 1e6);
    std::printf("items imported: %d\n", int(data->doc.items.size()));

    // Not built: a window of its own for every imported picture ("File
    // load..."). This is what making, showing and removing one costs.
    const int windows = 200;
    timer.start();
    for (int i = 0; i < windows; ++i) {
        CProgressDialog *load = new CProgressDialog(&window);
        load->setWindowModality(Qt::WindowModal);
        load->hideCancelButton();
        load->setFixedSize(250, 110);
        load->setRange(0, 1000);
        load->show();
        load->setValue(1000);
        delete load;
    }
    const double perWindow = timer.nsecsElapsed() / 1e6 / windows;
    std::printf("a progress window per picture would add %.2f ms each, %.0f ms for %d pictures\n",
                perWindow, perWindow * 2 * pictureCount, 2 * pictureCount);
    return 0;
}
