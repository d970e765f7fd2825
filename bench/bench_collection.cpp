// Collection file benchmark: save, load, header preview and a bare data
// stream pass over the same file, with time and peak memory.
//
//   bench_collection [items] [--pictures] [--formula] [--dir FOLDER] [--repeat N]
//   bench_collection [items] --step bare|load|preview FOLDER   (one step on
//                    the file a run with --dir left in FOLDER)
//
// items defaults to 20000: the reference collection (the standard book
// collection cut to 30 fields). --pictures gives every item its ~100 KB
// cover file (so the clean-up after the save and the thumbnail registration
// have work to do).
// --formula adds a Formula field (every item is then evaluated by the script
// engine while loading). The reader and the load also print the processor
// time of all their threads, in user space and in system calls: when it is
// near the time multiplied by the processors used, the step was bound by its
// work, not by waiting. The bare pass, the load and the preview each run
// in fresh processes N times (default 3); the fastest run is shown. The
// reader and the load run in turn, one of each per round, so that both meet
// the same load of the machine; the load is printed beside the reader of
// the same run.
#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "settings/appsettings.h"
#include "collection/datafile.h"
#include "barereader.h"
#include "measure.h"
#include "plaincollection.h"
#include "referencecollection.h"
#include "platform/progresssink.h"
#include "collection/storage.h"

namespace {

using CNullSink = pkbench::CNullProgress;



void printLine(const char *op, int items, double seconds, double peakMB, const QString &extra)
{
    std::printf("%-8s items=%-7d time=%8.3f s  peak=%+8.1f MB  %s\n", op, items, seconds, peakMB,
                qPrintable(extra));
    std::fflush(stdout);
}

// One measured operation on an existing file, run in a process of its own so
// that memory freed by earlier steps does not hide what this one needs.
int runStep(const QString &step, const QString &folder, const QString &name, int items)
{
    const QString filePath = folder + name;
    const qint64 fileSize = QFileInfo(filePath).size();
    CAppSettings settings;
    settings.userFolder = folder + "user";
    CStorage storage(nullptr, CStorageSettings());

    // Both readers first read a small collection once, so one-time costs of
    // the process (symbol binding, first use of the file classes) stay out.
    const QString warmPath = folder + "Warm.qvd";
    if (step == "bare") {
        {
            CBareReader warm;
            warm.read(warmPath);
        }
        CMeasure m;
        CBareReader reader;
        const bool ok = reader.read(filePath);
        const double t = m.seconds();
        printLine("bare", items, t, m.peakMB(),
                  QString("values=%1%2").arg(reader.itemValues).arg(ok ? "" : "  FAILED"));
        return ok ? 0 : 1;
    }
    if (step == "load" || step == "reader") {
        // "reader" is the same load without the picture store: no check of
        // the thumbnail folder beside the reading, no registration after.
        CStorage *store = step == "load" ? &storage : nullptr;
        {
            CDataFile warm(store, &settings, false);
            QFile file(warmPath);
            if (file.open(QIODevice::ReadOnly)) {
                QDataStream in(&file);
                in.setVersion(QDataStream::Qt_4_6);
                warm.load(in, folder, "Warm.qvd", nullptr);
            }
        }
        std::unique_ptr<CDataFile> target(new CDataFile(store, &settings, false));
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        QDataStream in(&file);
        in.setVersion(QDataStream::Qt_4_6);
        CNullSink sink;
        CMeasure m;
        const int result = target->load(in, folder, name, &sink);
        const double t = m.seconds();
        const SProcessorTime cpu = m.processorTime();
        const double peak = m.peakMB();
        printLine(qPrintable(step), items, t, peak,
                  QString("peak/file=%1  cpu=%2 s (user %3, system %4)  items=%5%6")
                      .arg(peak * 1048576.0 / fileSize, 0, 'f', 2)
                      .arg(cpu.user + cpu.system, 0, 'f', 3)
                      .arg(cpu.user, 0, 'f', 3)
                      .arg(cpu.system, 0, 'f', 3)
                      .arg(target->doc.items.size())
                      .arg(result == 0 ? "" : "  FAILED"));
        return result == 0 ? 0 : 1;
    }
    if (step == "preview") {
        CDataFile::sDBFile preview;
        CMeasure m;
        const bool ok = CDataFile::loadDBPreview(filePath, preview, QString());
        printLine("preview", items, m.seconds(), m.peakMB(),
                  QString("title=%1%2").arg(preview.title).arg(ok ? "" : "  FAILED"));
        return ok ? 0 : 1;
    }
    return 1;
}

QByteArray runChild(const QStringList &args)
{
    QProcess proc;
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc.start(QCoreApplication::applicationFilePath(), args);
    proc.waitForFinished(-1);
    return proc.readAllStandardOutput().trimmed();
}

double fieldOf(const QByteArray &line, const char *key)
{
    const int at = line.indexOf(key);
    if (at < 0)
        return -1;
    return line.mid(at + int(qstrlen(key))).trimmed().split(' ').first().toDouble();
}

// Runs a step `repeat` times, each in a fresh process, and keeps the fastest
// run: other load on the machine only ever makes a run slower.
QByteArray bestOf(int repeat, const QStringList &args)
{
    QByteArray best;
    for (int i = 0; i < repeat; ++i) {
        const QByteArray line = runChild(args);
        if (best.isEmpty() || fieldOf(line, "time=") < fieldOf(best, "time="))
            best = line;
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    int items = 20000;
    bool pictures = false;
    bool formula = false;
    QString step, stepFolder, keepDir;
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
        return runStep(step, stepFolder, name, items);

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
        const qint64 fileSize = QFileInfo(filePath).size();
        printLine("save", items, t, m.peakMB(),
                  QString("file=%1 MB%2").arg(fileSize / 1048576.0, 0, 'f', 1).arg(ok ? "" : "  FAILED"));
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
    const QByteArray bareLine = bestOf(repeat, {count, "--step", "bare", folder});
    std::printf("%s\n", bareLine.constData());
    QByteArray readerLine, loadLine;
    for (int round = 0; round < repeat; ++round) {
        const QByteArray reader = bestOf(1, {count, "--step", "reader", folder});
        if (readerLine.isEmpty() || fieldOf(reader, "time=") < fieldOf(readerLine, "time="))
            readerLine = reader;
        const QByteArray load = bestOf(1, {count, "--step", "load", folder});
        if (loadLine.isEmpty() || fieldOf(load, "time=") < fieldOf(loadLine, "time="))
            loadLine = load;
    }
    std::printf("%s\n", readerLine.constData());
    const double bare = fieldOf(bareLine, "time=");
    const double reader = fieldOf(readerLine, "time=");
    const double load = fieldOf(loadLine, "time=");
    std::printf("%s  load/bare=%.2f  load/reader=%.2f\n", loadLine.constData(),
                bare > 0 ? load / bare : 0.0, reader > 0 ? load / reader : 0.0);
    std::printf("%s\n", bestOf(repeat, {count, "--step", "preview", folder}).constData());
    return 0;
}
