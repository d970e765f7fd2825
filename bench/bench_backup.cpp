// Automatic backup benchmark: one backup of a collection whose items each
// have a picture of about 100 KB, against "cp -r" of the same collection
// file and picture folder, with time and peak memory.
//
//   bench_backup [items] [--dir FOLDER] [--picture-kb N]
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
#include "collection/storage.h"
#include "mainwindow/vuzerized.h"

namespace {

// Bytes that do not compress (pictures do not either).
QByteArray noise(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    quint32 x = seed * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x & 0xff);
    }
    return bytes;
}

// folder/bench.qvd with `items` items, each with its own picture file.
bool buildCollection(CDataFile &data, const QString &folder, int items, int pictureBytes)
{
    const QString pictures = folder + QStringLiteral("/bench/");
    if (!QDir().mkpath(pictures))
        return false;
    CDataFile::sdtype title;
    title.type = CDataFile::DT_STRING;
    title.fieldId = QStringLiteral("title");
    title.title = QStringLiteral("Title");
    data.doc.fields.append(title);
    CDataFile::sdtype list;
    list.type = CDataFile::DT_IMAGELIST;
    list.fieldId = QStringLiteral("pictures");
    list.title = QStringLiteral("Pictures");
    data.doc.fields.append(list);
    data.construcDataLine(data.doc.defaultLine);
    const QByteArray base = noise(pictureBytes, 7);
    for (int i = 0; i < items; ++i) {
        CDataFile::slinedata *item = new CDataFile::slinedata;
        data.construcDataLine(item);
        *item->values[0].text() = QStringLiteral("Item %1").arg(i);
        item->values[1].imageList()->images.append(idNameImg(i + 1, QString()));
        data.doc.items.append(item);
        QByteArray bytes = base;
        // Every picture differs from the others.
        memcpy(bytes.data(), &i, sizeof(i));
        QFile file(pictures + QStringLiteral("img%1.jpg").arg(i + 1, 8, 16, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    data.doc.title = QStringLiteral("Benchmark");
    data.doc.identity = QStringLiteral("be0c");
    data.fileName = QStringLiteral("bench.qvd");
    data.folder = folder;
    QFile file(folder + QStringLiteral("/bench.qvd"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    return data.save(out, folder + QLatin1Char('/'), data.fileName, false, true);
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
    int pictureKb = 100;
    QString dirArg;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--dir") && i + 1 < args.size())
            dirArg = args.at(++i);
        else if (args.at(i) == QLatin1String("--picture-kb") && i + 1 < args.size())
            pictureKb = args.at(++i).toInt();
        else
            items = args.at(i).toInt();
    }
    if (items <= 0 || pictureKb <= 0) {
        std::fprintf(stderr, "usage: bench_backup [items] [--dir FOLDER] [--picture-kb N]\n");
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
    if (!buildCollection(data, collection, items, pictureKb * 1024)) {
        std::fprintf(stderr, "cannot write the collection in %s\n", qPrintable(root));
        return 1;
    }
    const double megabytes = double(items) * pictureKb / 1024.0;
    std::printf("collection: %d items, %d pictures of %d KB (%.0f MB)\n", items, items, pictureKb,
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
