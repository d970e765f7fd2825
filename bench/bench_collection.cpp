// Collection file benchmark: save, load, header preview and a bare data
// stream pass over the same file, with time and peak memory.
//
//   bench_collection [items] [--pictures] [--formula] [--dir FOLDER] [--repeat N]
//   bench_collection [items] --step bare|reader|load|check|floor|fill|preview FOLDER
//                    (one step on the file a run with --dir left in FOLDER)
//
// items defaults to 20000: the reference collection (the standard book
// collection cut to 30 fields). --pictures gives every item its ~100 KB
// cover file (so the clean-up after the save and the thumbnail registration
// have work to do).
// --formula adds a Formula field (every item is then evaluated by the script
// engine while loading). The reader and the load also print the processor
// time of all their threads, in user space and in system calls: when it is
// near the time multiplied by the processors used, the step was bound by its
// work, not by waiting. Every step after the save runs in a fresh process,
// N times (default 3); each figure is the median of those N processes with
// the lowest and the highest run beside it: "0.412 s (0.398–0.431)". The
// reader, the load, the load to the check's end and its floor run in turn,
// one of each per round, so that all meet the same load of the machine.
//
// With --pictures, "load to the check's end" runs the load with the picture
// store and then the event loop until the store took over its background
// check of the picture and cache folders; the cache is made complete once
// before (the step "fill"), so that every run meets the same folders. Its
// floor is the reader alone plus one plain pass over the two folders, timed
// in a process of its own: one listing of the picture folder with a stat of
// every entry, one listing of the cache folder.
#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include "settings/appsettings.h"
#include "collection/datafile.h"
#include "barereader.h"
#include "childruns.h"
#include "measure.h"
#include "plaincollection.h"
#include "referencecollection.h"
#include "platform/progresssink.h"
#include "collection/storage.h"
#include "collection/thumbcheck.h"

namespace {

using CNullSink = pkbench::CNullProgress;

// A step's figures, one line of "name=value" for the parent.
void printFigures(const char *op, double seconds, double peakMB, const QString &extra)
{
    std::printf("%s time=%.4f peak=%.2f %s\n", op, seconds, peakMB, qPrintable(extra));
    std::fflush(stdout);
}

// One listing of a folder, with a stat of every entry when statEach; the
// number of entries (-1 when it cannot be listed).
long listFolder(const QString &path, bool statEach)
{
    const QByteArray folder = QFile::encodeName(path);
    DIR *dir = opendir(folder.constData());
    if (!dir)
        return -1;
    long entries = 0;
    std::string name(folder.constData());
    name += '/';
    const size_t base = name.size();
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.' && (!entry->d_name[1] || (entry->d_name[1] == '.' && !entry->d_name[2])))
            continue;
        ++entries;
        if (statEach) {
            name.resize(base);
            name += entry->d_name;
            struct stat info;
            if (stat(name.c_str(), &info) != 0)
                --entries;
        }
    }
    closedir(dir);
    return entries;
}

// Reads the collection with the program's load into a new collection; with
// store, the picture store takes part (and its check starts in the
// background at the load's end). A small collection is read first, so that
// one-time costs of the process (symbol binding, first use of the file
// classes) stay out.
struct SLoad
{
    CAppSettings settings;
    std::unique_ptr<CDataFile> target;
    qint64 fileSize = 0;
    QFile file;
    QDataStream in;

    SLoad(const QString &folder, const QString &name, CStorage *store)
    {
        settings.userFolder = folder + "user";
        {
            CDataFile warm(store, &settings, false);
            QFile warmFile(folder + "Warm.qvd");
            if (warmFile.open(QIODevice::ReadOnly)) {
                QDataStream warmIn(&warmFile);
                warmIn.setVersion(QDataStream::Qt_4_6);
                warm.load(warmIn, folder, "Warm.qvd", nullptr);
            }
        }
        target.reset(new CDataFile(store, &settings, false));
        file.setFileName(folder + name);
        fileSize = file.size();
        if (file.open(QIODevice::ReadOnly)) {
            in.setDevice(&file);
            in.setVersion(QDataStream::Qt_4_6);
        }
    }
    int run(const QString &folder, const QString &name)
    {
        if (!file.isOpen())
            return 1;
        CNullSink sink;
        return target->load(in, folder, name, &sink);
    }
};

// Runs the event loop until the store took its background check over.
void waitForCheck(const CStorage &storage)
{
    while (storage.isThumbCheckPending())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// One measured operation on an existing file, run in a process of its own so
// that memory freed by earlier steps does not hide what this one needs.
int runOneStep(const QString &step, const QString &folder, const QString &name, const QString &cache)
{
    const QString filePath = folder + name;
    const QString baseName = QFileInfo(name).baseName();
    CStorage storage(nullptr, CStorageSettings());

    if (step == "bare") {
        {
            CBareReader warm;
            warm.read(folder + "Warm.qvd");
        }
        CMeasure m;
        CBareReader reader;
        const bool ok = reader.read(filePath);
        const double t = m.seconds();
        printFigures("bare", t, m.peakMB(), QString("values=%1").arg(reader.itemValues));
        return ok ? 0 : 1;
    }
    if (step == "load" || step == "reader" || step == "check" || step == "fill") {
        // "reader" is the same load without the picture store: no check of
        // the thumbnail folder beside the reading, no registration after.
        // "check" goes on until the store took the check over; "fill" then
        // until every thumbnail is made (the cache complete for the others).
        CStorage *store = step == "reader" ? nullptr : &storage;
        SLoad load(folder, name, store);
        // When the check's thread began to list the folders and when it had
        // listed them (the rest is the registration of every item and the
        // hand-over to the store), for where its time goes.
        std::atomic<qint64> started{-1};
        std::atomic<qint64> listed{-1};
        CMeasure m;
        QElapsedTimer sinceStart;
        sinceStart.start();
        if (step == "check") {
            CThumbCheck::setHook([&](CThumbCheck::EStage stage, const std::atomic<bool> &) {
                (stage == CThumbCheck::kBeforeListing ? started : listed) = sinceStart.nsecsElapsed();
            });
        }
        const int result = load.run(folder, name);
        const double loaded = m.seconds();
        if (store && step != "load")
            waitForCheck(storage);
        const double checked = m.seconds();
        CThumbCheck::setHook(nullptr);
        if (step == "fill") {
            while (storage.thumbnailsPending())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        const double t = step == "fill" ? m.seconds() : step == "check" ? checked : loaded;
        const SProcessorTime cpu = m.processorTime();
        const double peak = m.peakMB();
        const int items = load.target->doc.items.size();
        printFigures(qPrintable(step), t, peak,
                     QString("load=%1 perfile=%2 cpu=%3 user=%4 system=%5 items=%6 started=%7 listed=%8")
                         .arg(loaded, 0, 'f', 4)
                         .arg(load.fileSize > 0 ? peak * 1048576.0 / load.fileSize : 0.0, 0, 'f', 3)
                         .arg(cpu.user + cpu.system, 0, 'f', 4)
                         .arg(cpu.user, 0, 'f', 4)
                         .arg(cpu.system, 0, 'f', 4)
                         .arg(items)
                         .arg(started / 1e9, 0, 'f', 4)
                         .arg(listed / 1e9, 0, 'f', 4));
        // The cache folder the load used, for the floor's pass (the rest
        // of the line: a path may hold spaces).
        if (step == "fill")
            std::printf("cache=%s\n", qPrintable(storage.settings.thumbFolder));
        if (result != 0)
            std::printf("failed: the load gave %d\n", result);
        return result == 0 && items > 0 ? 0 : 1;
    }
    if (step == "floor") {
        // What any check of the two folders must do at least: list the
        // picture folder with a stat of each picture (for its time), list
        // the cache folder.
        const QString pictures = folder + baseName;
        listFolder(folder, false); // one-time costs of the process stay out
        CMeasure m;
        const long listed = listFolder(pictures, true);
        const long cached = listFolder(cache, false);
        const double t = m.seconds();
        printFigures("floor", t, m.peakMB(), QString("pictures=%1 cached=%2").arg(listed).arg(cached));
        return listed >= 0 && cached >= 0 ? 0 : 1;
    }
    if (step == "preview") {
        CDataFile::sDBFile preview;
        CMeasure m;
        const bool ok = CDataFile::loadDBPreview(filePath, preview, QString());
        printFigures("preview", m.seconds(), m.peakMB(), QString());
        return ok ? 0 : 1;
    }
    return 1;
}

// The figures of N fresh-process runs of the steps, by name.
class CRuns
{
public:
    void add(const QByteArray &line, std::initializer_list<const char *> names)
    {
        for (const char *name : names)
            m_values[name].push_back(pkbench::fieldOf(line, name));
    }
    const std::vector<double> &operator[](const char *name) { return m_values[name]; }
    SSpread spread(const char *name) { return SSpread::of(m_values[name]); }
    double median(const char *name) { return spread(name).median; }

private:
    std::map<std::string, std::vector<double>> m_values;
};

void printTimeAndPeak(const char *op, int items, CRuns &runs)
{
    std::printf("%-8s items=%-7d time %s  peak %s", op, items, spreadText(runs["time="]).c_str(),
                spreadText(runs["peak="], "MB", "%+.1f").c_str());
}

void printCpu(CRuns &runs)
{
    std::printf("  peak/file %s  cpu %s (user %s, system %s)", spreadText(runs["perfile="], "", "%.2f").c_str(),
                spreadText(runs["cpu="]).c_str(), spreadText(runs["user="], "").c_str(),
                spreadText(runs["system="], "").c_str());
}

double ratio(double a, double b)
{
    return b > 0 ? a / b : 0.0;
}

int benchMain(QApplication &app)
{
    int items = 20000;
    bool pictures = false;
    bool formula = false;
    QString step, stepFolder, keepDir, cache;
    int repeat = 3;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == "--pictures") {
            pictures = true;
        } else if (a == "--formula") {
            formula = true;
        } else if (a == "--step" && i + 2 < args.size()) {
            step = args.at(++i);
            stepFolder = args.at(++i);
        } else if (a == "--cache" && i + 1 < args.size()) {
            cache = args.at(++i);
        } else if (a == "--dir" && i + 1 < args.size()) {
            keepDir = args.at(++i);
        } else if (a == "--repeat" && i + 1 < args.size()) {
            repeat = qMax(1, args.at(++i).toInt());
        } else if (a.toInt() > 0) {
            items = a.toInt();
        }
    }
    const QString name = "Bench.qvd";
    if (!step.isEmpty())
        return runOneStep(step, stepFolder, name, cache);

    // --dir keeps the files (for profiling one step with --step); otherwise
    // a temporary folder is used.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString folder = (keepDir.isEmpty() ? dir.path() : keepDir) + "/";
    QDir().mkpath(folder);
    const QString filePath = folder + name;

    CAppSettings settings;
    settings.userFolder = folder + "user";
    CStorage storage(nullptr, CStorageSettings());

    std::unique_ptr<CDataFile> source(new CDataFile(&storage, &settings, false));
    reference::build(*source, items, pictures, formula);
    if (pictures && !reference::writeCovers(folder + "Bench/", items))
        return 1;
    {
        QFile file(filePath);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QDataStream out(&file);
        out.setVersion(QDataStream::Qt_4_6);
        CMeasure m;
        const bool ok = source->save(out, folder, name);
        file.close();
        const double t = m.seconds();
        std::printf("%-8s items=%-7d time %.3f s  peak %+.1f MB  file %.1f MB%s  (one run)\n", "save", items, t,
                    m.peakMB(), QFileInfo(filePath).size() / 1048576.0, ok ? "" : "  FAILED");
        std::fflush(stdout);
        if (!ok)
            return 1;
    }
    source.reset();
    {
        // A small collection of the same kind for the warm-up of each step.
        CDataFile warm(&storage, &settings, false);
        reference::build(warm, 50, false, formula);
        QFile file(folder + "Warm.qvd");
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QDataStream out(&file);
        out.setVersion(QDataStream::Qt_4_6);
        warm.save(out, folder, "Warm.qvd", false, true);
    }

    const QString count = QString::number(items);
    QStringList cacheArguments;
    auto stepLine = [&](const char *which) {
        return pkbench::runStep(QStringList{count, "--step", which, folder} + cacheArguments);
    };
    if (pictures) {
        const QByteArray filled = stepLine("fill");
        std::printf("thumbnail cache made complete in %.1f s (one run, not counted)\n",
                    pkbench::fieldOf(filled, "time="));
        const int at = filled.indexOf("\ncache=");
        if (at < 0)
            throw pkbench::CStepFailed("the step fill named no cache folder: " + filled);
        cacheArguments = QStringList{"--cache", QString::fromLocal8Bit(filled.mid(at + 7))};
    }
    std::printf("medians of %d fresh processes (lowest-highest)\n", repeat);
    std::fflush(stdout);
    CRuns bare;
    for (int i = 0; i < repeat; ++i)
        bare.add(stepLine("bare"), {"time=", "peak=", "values="});
    CRuns reader, load, check, floor;
    const std::initializer_list<const char *> loadFigures = {"time=", "peak=", "perfile=", "cpu=", "user=",
                                                              "system=", "items="};
    for (int round = 0; round < repeat; ++round) {
        reader.add(stepLine("reader"), loadFigures);
        load.add(stepLine("load"), loadFigures);
        if (pictures) {
            const QByteArray checked = stepLine("check");
            check.add(checked, loadFigures);
            check.add(checked, {"load=", "started=", "listed="});
            floor.add(stepLine("floor"), {"time=", "peak=", "pictures=", "cached="});
        }
    }
    printTimeAndPeak("bare", items, bare);
    std::printf("  values=%.0f\n", bare.median("values="));
    printTimeAndPeak("reader", items, reader);
    printCpu(reader);
    std::printf("\n");
    printTimeAndPeak("load", items, load);
    printCpu(load);
    std::printf("  load/bare=%.2f  load/reader=%.2f\n", ratio(load.median("time="), bare.median("time=")),
                ratio(load.median("time="), reader.median("time=")));
    if (pictures) {
        // The check's end against what any check must do: read the
        // collection, list both folders with a stat of each picture.
        std::vector<double> sums, ratios;
        for (size_t r = 0; r < check["time="].size(); ++r) {
            sums.push_back(reader["time="][r] + floor["time="][r]);
            ratios.push_back(ratio(check["time="][r], sums.back()));
        }
        std::printf("%-8s items=%-7d load to the check's end %s  (its load %s)  peak %s", "check", items,
                    spreadText(check["time="]).c_str(), spreadText(check["load="]).c_str(),
                    spreadText(check["peak="], "MB", "%+.1f").c_str());
        printCpu(check);
        std::printf("\n");
        std::printf("%-8s its steps, done by (seconds from the load's start): load %s  check started %s  "
                    "folders listed %s  taken over %s\n",
                    "", spreadText(check["load="]).c_str(), spreadText(check["started="]).c_str(),
                    spreadText(check["listed="]).c_str(), spreadText(check["time="]).c_str());
        std::printf("%-8s items=%-7d folder pass %s (%.0f pictures with a stat, %.0f cache files listed)\n", "floor",
                    items, spreadText(floor["time="]).c_str(), floor.median("pictures="),
                    floor.median("cached="));
        std::printf("%-8s reader + folder pass %s; load to the check's end / that = %.2f x (rounds %s)  goal 1.5 x\n",
                    "", spreadText(sums).c_str(), ratio(check.median("time="), SSpread::of(sums).median),
                    spreadText(ratios, "x", "%.2f").c_str());
    }
    CRuns preview;
    for (int i = 0; i < repeat; ++i)
        preview.add(stepLine("preview"), {"time=", "peak="});
    printTimeAndPeak("preview", items, preview);
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return pkbench::runParent([&] { return benchMain(app); });
}
