// Automatic backup benchmark: one backup of the reference collection with
// its cover files (about 100 KB each), against "cp -r" of the same collection
// file and picture folder, with time and peak memory.
//
//   bench_backup [items] [--dir FOLDER]
//
// items defaults to 5000. The collection and the backups are written into a
// temporary folder (or FOLDER, which must be empty). "cp -r" runs once before
// the backup so both find the pictures in the page cache, and once after it
// for the comparison; the written data is synced to disk before each.
#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include <unistd.h>

#include "settings/appsettings.h"
#include "collection/datafile.h"
#include "measure.h"
#include "referencecollection.h"
#include "collection/storage.h"
#include "mainwindow/vuzerized.h"

namespace {

// Bytes that do not compress (pictures do not either).

// folder/bench.qvd with `items` items, each with its own picture file.
// The reference collection with its cover files, written into folder and
// read back into data (the backup works on the open collection).
bool buildCollection(CDataFile &data, const QString &folder, int items)
{
    const QString path = reference::write(folder, QStringLiteral("bench"), items, true);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_4_6);
    return data.load(in, folder + QLatin1Char('/'), QStringLiteral("bench.qvd"), nullptr)
           == CDataFile::kLoadOk;
}

double runCopy(const QString &folder, const QString &target)
{
    QDir().mkpath(target);
    QElapsedTimer timer;
    timer.start();
    const int code = QProcess::execute(QStringLiteral("cp"),
                                       {QStringLiteral("-r"), folder + QStringLiteral("/bench.qvd"),
                                        folder + QStringLiteral("/bench"), target});
    const double seconds = timer.nsecsElapsed() / 1e9;
    return code == 0 ? seconds : -1.0;
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    int items = 5000;
    QString dirArg;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--dir") && i + 1 < args.size())
            dirArg = args.at(++i);
        else
            items = args.at(i).toInt();
    }
    if (items <= 0) {
        std::fprintf(stderr, "usage: bench_backup [items] [--dir FOLDER]\n");
        return 2;
    }

    std::unique_ptr<QTemporaryDir> temporary;
    QString root = dirArg;
    if (root.isEmpty()) {
        temporary.reset(new QTemporaryDir);
        root = temporary->path();
    }
    const QString collection = root + QStringLiteral("/collection");

    CAppSettings settings;
    settings.backupFolder = root + QStringLiteral("/backups/");
    settings.backupsKept = 3;
    CDataFile data(nullptr, &settings, false);
    if (!buildCollection(data, collection, items)) {
        std::fprintf(stderr, "cannot write the collection in %s\n", qPrintable(root));
        return 1;
    }
    const double pictureKb = QFileInfo(collection + QStringLiteral("/bench/img00000001.jpg")).size() / 1024.0;
    const double megabytes = items * pictureKb / 1024.0;
    std::printf("collection: %d items, %d covers of %.0f KB (%.0f MB)\n", items, items, pictureKb,
                megabytes);

    // Both start from clean page caches of written data: what was written
    // before is on disk, so neither pays for the other's write-back.
    runCopy(collection, root + QStringLiteral("/warm"));
    ::sync();

    CMeasure measure;
    const bool made = CVuzerized::doBackup(&data);
    const double backupSeconds = measure.seconds();
    const double backupPeak = measure.peakMB();
    if (!made) {
        std::fprintf(stderr, "the backup failed\n");
        return 1;
    }
    std::printf("backup (doBackup): %.3f s, peak +%.1f MB, %.0f MB/s\n", backupSeconds, backupPeak,
                megabytes / backupSeconds);

    ::sync();
    const double copySeconds = runCopy(collection, root + QStringLiteral("/cp"));
    if (copySeconds < 0) {
        std::fprintf(stderr, "cp -r failed\n");
        return 1;
    }
    std::printf("cp -r: %.3f s, %.0f MB/s\n", copySeconds, megabytes / copySeconds);
    std::printf("ratio backup / cp -r: %.2f\n", backupSeconds / copySeconds);
    return 0;
}
