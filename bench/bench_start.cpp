// The program's start on a real display: fresh processes, each with a home
// of its own (the agreement accepted, nothing else there), from start to the
// painted collection chooser, beside a minimal Qt program that shows a window
// holding a web view and then a dialog (pkstartreference). It prints the
// median time and spread of both and their ratio, the shared objects mapped
// at the chooser (and which of them are OpenGL, sensor or camera libraries),
// and how often the idle chooser's main thread wakes.
//
//     bench_start [--runs N] [--idle-runs N] [--idle-seconds S] [--collections N]
//                 [--program FILE] [--reference FILE] [--baseline FILE]
//
// Each fresh home knows N collections (5 unless told), copies of the shipped
// sample in folders of their own.
//
// --baseline adds another build of the program (one from before a change)
// to every round, so that both builds meet the same load.
//
// The runs take the xcb platform on the display of DISPLAY; without one the
// benchmark starts itself again under xvfb-run (1280x1024x24). The program
// marks its chooser's first paint through PK_BENCH_EXIT_AT_CHOOSER
// (CChooserPaintExit). Wakes are the main thread's voluntary context
// switches (/proc/<pid>/task/<pid>/status) over the idle seconds, counted
// from kSettleMs after the chooser painted (the start's status message has
// faded by then).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

#include "childruns.h"
#include "mappedlibraries.h"
#include "settings/appinfo.h"
#include "platform/diskutils.h"
#include "settings/appsettings.h"
#include "seams/chooserpaintexit.h"

namespace {

const int kSettleMs = 2500;
// A child that shows nothing within this has hung.
const int kChildCeilingMs = 300000;

struct SStartRun
{
    double seconds = 0;
    QStringList objects;
    double wakesPerSecond = -1; // not measured
};

// Step: writes the settings file of a fresh home, as an accepted agreement
// leaves it, with collections copies of the shipped sample, each with its
// picture folder in a folder of its own ("Shelf 1", ...) of the documents
// folder, known to the chooser.
int prepareHome(const QString &home, int collections)
{
    qputenv("HOME", home.toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CACHE_HOME");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_start";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral(PK_APP_NAME));
    CAppSettings settings;
    settings.loadSettings();
    QString docs = CAppSettings::getDefaultDocFolder(QString());
    if (docs.endsWith(QLatin1Char('/')))
        docs.chop(1);
    const QString sample = settings.dataFolder + QStringLiteral("samples");
    settings.knownCollections.clear();
    for (int i = 1; i <= collections; ++i) {
        const QString shelf = docs + QStringLiteral("/Shelf %1").arg(i);
        if (!QDir().mkpath(shelf))
            return 1;
        copyFolder(sample, shelf);
        const QString file = shelf + QStringLiteral("/Classic Books.qvd");
        if (!QFileInfo(file).isFile()) {
            std::printf("no sample at %s\n", qPrintable(sample));
            return 1;
        }
        settings.knownCollections.append(file);
    }
    settings.saveSettings();
    std::printf("prepared=1\n");
    return 0;
}

long voluntarySwitches(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/task/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return -1;
}

// One fresh process of program from its start to the painted chooser.
SStartRun runOnce(const QString &program, bool preparedHome, int idleSeconds, int collections)
{
    QTemporaryDir home;
    if (!home.isValid())
        throw pkbench::CStepFailed("no temporary home");
    if (preparedHome)
        pkbench::runStep({QStringLiteral("--prepare-home"), home.path(), QString::number(collections)});

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("XDG_CACHE_HOME"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const int linger = idleSeconds > 0 ? idleSeconds + kSettleMs / 1000 + 5 : 60;
    env.insert(QLatin1String(CChooserPaintExit::kVariable), QString::number(linger));

    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    child.start(program, QStringList());
    if (!child.waitForStarted(kChildCeilingMs))
        throw pkbench::CStepFailed(program.toUtf8() + " did not start");
    QByteArray out;
    while (!out.contains("chooser-painted\n")) {
        if (!child.waitForReadyRead(kChildCeilingMs))
            throw pkbench::CStepFailed(program.toUtf8() + " showed no chooser: " + out);
        out += child.readAllStandardOutput();
    }
    SStartRun run;
    run.seconds = clock.nsecsElapsed() / 1e9;
    const qint64 pid = child.processId();
    run.objects = pkmapped::sharedObjects(QString::number(pid));
    if (idleSeconds > 0) {
        QThread::msleep(kSettleMs);
        const long before = voluntarySwitches(pid);
        QElapsedTimer idle;
        idle.start();
        QThread::msleep(idleSeconds * 1000);
        const long after = voluntarySwitches(pid);
        const double seconds = idle.nsecsElapsed() / 1e9;
        if (before < 0 || after < 0)
            throw pkbench::CStepFailed(program.toUtf8() + " ended while idle");
        run.wakesPerSecond = (after - before) / seconds;
    }
    child.kill();
    child.waitForFinished(kChildCeilingMs);
    return run;
}

struct SSeries
{
    QVector<double> seconds;
    QVector<double> objects;
    QVector<double> wakes;
    QStringList flagged[3]; // OpenGL, sensors, camera (of any run)
};

void add(SSeries &series, const SStartRun &run)
{
    series.seconds.append(run.seconds);
    series.objects.append(run.objects.size());
    if (run.wakesPerSecond >= 0)
        series.wakes.append(run.wakesPerSecond);
    const pkmapped::Kind kinds[3] = {pkmapped::Kind::OpenGl, pkmapped::Kind::Sensors,
                                     pkmapped::Kind::Camera};
    for (int k = 0; k < 3; ++k) {
        for (const QString &file : pkmapped::ofKind(run.objects, kinds[k]))
            if (!series.flagged[k].contains(file))
                series.flagged[k].append(file);
    }
}

void printSeries(const char *name, const SSeries &series)
{
    const auto minMax = [](const QVector<double> &v) {
        return std::make_pair(*std::min_element(v.begin(), v.end()),
                              *std::max_element(v.begin(), v.end()));
    };
    const auto [low, high] = minMax(series.seconds);
    const auto [fewest, most] = minMax(series.objects);
    std::printf("%-10s start to painted chooser: median %.3f s (min %.3f, max %.3f, %d runs)\n", name,
                pkbench::median(series.seconds), low, high, int(series.seconds.size()));
    std::printf("%-10s shared objects mapped at the chooser: median %.0f (min %.0f, max %.0f)\n", name,
                pkbench::median(series.objects), fewest, most);
    const char *kindNames[3] = {"OpenGL", "sensors", "camera"};
    for (int k = 0; k < 3; ++k) {
        std::printf("%-10s   %s libraries: %d%s%s\n", name, kindNames[k], int(series.flagged[k].size()),
                    series.flagged[k].isEmpty() ? "" : ": ",
                    qPrintable(series.flagged[k].join(QStringLiteral(", "))));
    }
    if (!series.wakes.isEmpty()) {
        const auto [fewestWakes, mostWakes] = minMax(series.wakes);
        std::printf("%-10s idle chooser, main thread wakes per second: median %.1f (min %.1f, max %.1f, "
                    "%d runs)\n",
                    name, pkbench::median(series.wakes), fewestWakes, mostWakes, int(series.wakes.size()));
    }
}

QString option(const QStringList &args, const QString &name, const QString &fallback)
{
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
}

// Without a display: this benchmark again under a virtual one.
int underVirtualDisplay(int argc, char *argv[])
{
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty()) {
        std::printf("FAILED: no DISPLAY and no xvfb-run\n");
        return 1;
    }
    QStringList args{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
                     QString::fromLocal8Bit(argv[0])};
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(xvfbRun, args);
    if (!run.waitForStarted(-1) || !run.waitForFinished(-1))
        return 1;
    return run.exitStatus() == QProcess::NormalExit ? run.exitCode() : 1;
}

int benchMain(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (args.size() == 3 && args.first() == QLatin1String("--prepare-home"))
        return prepareHome(args.at(1), args.at(2).toInt());
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return underVirtualDisplay(argc, argv);

    QCoreApplication app(argc, argv);
    const QString here = QCoreApplication::applicationDirPath();
    const QString program = option(args, QStringLiteral("--program"), here + QStringLiteral("/pellinorkavest"));
    const QString reference =
        option(args, QStringLiteral("--reference"), here + QStringLiteral("/pkstartreference"));
    const QString baseline = option(args, QStringLiteral("--baseline"), QString());
    const int runs = qBound(1, option(args, QStringLiteral("--runs"), QStringLiteral("9")).toInt(), 1000);
    const int idleRuns =
        qBound(0, option(args, QStringLiteral("--idle-runs"), QStringLiteral("3")).toInt(), runs);
    const int idleSeconds =
        qBound(1, option(args, QStringLiteral("--idle-seconds"), QStringLiteral("3")).toInt(), 60);
    const int collections =
        qBound(1, option(args, QStringLiteral("--collections"), QStringLiteral("5")).toInt(), 100);

    std::printf("program:   %s\nreference: %s\n", qPrintable(program), qPrintable(reference));
    if (!baseline.isEmpty())
        std::printf("baseline:  %s\n", qPrintable(baseline));
    std::printf("display %s, %d runs each (alternating), %d idle runs of %d s, %d collections in the chooser\n",
                qgetenv("DISPLAY").constData(), runs, idleRuns, idleSeconds, collections);
    std::fflush(stdout);
    // One start of each first: the file system's caches are warm for all runs.
    runOnce(program, true, 0, collections);
    runOnce(reference, false, 0, collections);
    if (!baseline.isEmpty())
        runOnce(baseline, true, 0, collections);
    SSeries programRuns;
    SSeries referenceRuns;
    SSeries baselineRuns;
    for (int i = 0; i < runs; ++i) {
        const int idle = i < idleRuns ? idleSeconds : 0;
        add(programRuns, runOnce(program, true, idle, collections));
        add(referenceRuns, runOnce(reference, false, idle, collections));
        if (!baseline.isEmpty())
            add(baselineRuns, runOnce(baseline, true, idle, collections));
    }
    printSeries("program", programRuns);
    if (!baseline.isEmpty())
        printSeries("baseline", baselineRuns);
    printSeries("reference", referenceRuns);
    const double referenceMedian = pkbench::median(referenceRuns.seconds);
    std::printf("ratio program / reference (medians): %.2f (goal: at most 1.5)\n",
                pkbench::median(programRuns.seconds) / referenceMedian);
    if (!baseline.isEmpty()) {
        std::printf("ratio baseline / reference (medians): %.2f\n",
                    pkbench::median(baselineRuns.seconds) / referenceMedian);
        std::printf("ratio program / baseline (medians): %.2f\n",
                    pkbench::median(programRuns.seconds) / pkbench::median(baselineRuns.seconds));
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    return pkbench::runParent([&] { return benchMain(argc, argv); });
}
