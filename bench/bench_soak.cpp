// Memory over long use: one main window, in one process, goes through a
// day's ordinary commands round after round (the rounds of the test
// tst_memorysoak: open the reference collection with covers, quick search
// and clear, sort by two columns, the card view and back, edit a title and
// Save, open a small second collection, open the large one again).
//
//   bench_soak [items] [--rounds N] [--warm-up N] [--steps] [--keep] [--dir FOLDER]
//
// items defaults to 5000, N to 200 rounds after 3 warm-up rounds. Prints
// per round its time, the resident memory and what the allocator has handed
// out (with --steps also after each step of the round); at the end the growth per round fitted over all measured rounds and
// over their second half, and what a trim of the heap would give back.
// --keep leaves the window and the application unfreed at the end, for
// heap profilers.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include <malloc.h>

#include "benchwindow.h"
#include "dialogs/infodlgwin.h"
#include "referencecollection.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "heapuse.h"
#include "soakcycle.h"

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!pkbench::prepareHome(home)) {
        std::printf("no private home\n");
        return 1;
    }
    // With --keep the window and the application are never freed: a heap
    // profiler then counts what they hold at the end as not given back.
    bool keep = false;
    for (int i = 1; i < argc; ++i)
        keep = keep || qstrcmp(argv[i], "--keep") == 0;
    QApplication *application = new QApplication(argc, argv);
    std::unique_ptr<QApplication> ownedApplication(keep ? nullptr : application);
    QApplication &app = *application;
    int items = 5000;
    int rounds = 200;
    int warmUp = 3;
    bool steps = false;
    QString folder;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = qMax(2, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--warm-up") && i + 1 < args.size())
            warmUp = qMax(0, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--steps"))
            steps = true;
        else if (args.at(i) == QLatin1String("--keep"))
            continue;
        else if (args.at(i) == QLatin1String("--dir") && i + 1 < args.size())
            folder = args.at(++i);
        else if (args.at(i).toInt() > 0)
            items = args.at(i).toInt();
    }
    QTemporaryDir temporary;
    if (folder.isEmpty())
        folder = temporary.path();
    const QString large = reference::write(folder, QStringLiteral("soak%1").arg(items), items, true);
    const QString small = reference::write(folder, QStringLiteral("soaksmall"), 40, true);
    if (large.isEmpty() || small.isEmpty()) {
        std::printf("could not write the reference collections\n");
        return 1;
    }
    CInfoDlgWin::setScriptedAnswers({});
    CUiSeam::setDialogHandler([](QDialog *) { return true; });

    PK *kept = new PK;
    std::unique_ptr<PK> owned(keep ? nullptr : kept);
    PK &window = *kept;
    CVuzerized *c = pkbench::quietController(window);
    c->m_settings->backupsKept = 0;
    window.resize(1400, 900);
    window.show();
    QCoreApplication::processEvents();

    CSoakCycle cycle(c, large, small);
    QString why = cycle.prepare();
    for (int round = 0; round < warmUp && why.isEmpty(); ++round)
        why = cycle.run();
    std::printf("items %d, %d warm-up rounds: resident %.1f MB, allocated %.2f MB\n", items, warmUp,
                pkResidentMB(), pkHeapInUseMB());
    QVector<double> resident;
    QVector<double> inUse;
    for (int round = 0; round < rounds && why.isEmpty(); ++round) {
        QElapsedTimer timer;
        timer.start();
        why = cycle.run();
        resident << pkResidentMB();
        inUse << pkHeapInUseMB();
        std::printf("round=%d time=%.3f resident=%.1f allocated=%.2f widgets=%d", round + 1,
                    timer.nsecsElapsed() / 1e9, resident.last(), inUse.last(), QApplication::allWidgets().size());
        if (steps) {
            for (const CSoakCycle::SStep &step : cycle.lastSteps())
                std::printf(" | %s %.3f", qPrintable(step.name), step.inUseMB);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    if (!why.isEmpty()) {
        std::printf("FAILED: %s\n", qPrintable(why));
        return 1;
    }
    std::printf("resident %.1f -> %.1f MB: %.3f MB per round, %.3f in the second half\n", resident.first(),
                resident.last(), pkSlope(resident), pkSlope(resident, rounds / 2));
    std::printf("allocated %.2f -> %.2f MB: %.4f MB per round, %.4f in the second half\n", inUse.first(),
                inUse.last(), pkSlope(inUse), pkSlope(inUse, rounds / 2));
#ifdef __GLIBC__
    malloc_trim(0);
    std::printf("resident after a trim of the heap: %.1f MB\n", pkResidentMB());
#endif
    return 0;
}
