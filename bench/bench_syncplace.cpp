// Placement of a received collection over the one it replaces: the swap by
// renames (safety folder, then the download into place), against copying
// the same collection file and picture folder with the checked pair copy.
//
//   bench_syncplace [megabytes] [--files N]
//
// megabytes (default 500) is the size of the picture folder, spread over N
// files (default 200). Every run builds a fresh "old" collection and a
// fresh download in a temporary folder; the median of three runs is shown.
#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include "collection/collectionpair.h"
#include "collection/datafile.h"
#include "measure.h"
#include "sync/syncplacement.h"

namespace {

bool writeCollection(const QString &path)
{
    CDataFile data(nullptr, nullptr, false);
    data.doc.title = QStringLiteral("Bench");
    data.doc.identity = QStringLiteral("be4c");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    return data.save(out, QFileInfo(path).absolutePath() + QLatin1Char('/'), QFileInfo(path).fileName(),
                     false, true);
}

// A collection file and its picture folder of `files` files.
bool buildPair(const QString &file, const QString &pictures, qint64 bytes, int files)
{
    if (!writeCollection(file) || !QDir().mkpath(pictures))
        return false;
    const QByteArray block(int(bytes / files), 'p');
    for (int i = 0; i < files; ++i) {
        QFile out(pictures + QStringLiteral("/img%1.jpg").arg(i, 8, 16, QLatin1Char('0')));
        if (!out.open(QIODevice::WriteOnly) || out.write(block) != block.size())
            return false;
    }
    return true;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    qint64 megabytes = 500;
    int files = 200;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--files") && i + 1 < args.size())
            files = args.at(++i).toInt();
        else
            megabytes = args.at(i).toLongLong();
    }
    const qint64 bytes = megabytes * 1024 * 1024;
    QList<double> swapTimes, copyTimes, swapPeaks, copyPeaks;
    for (int run = 0; run < 3; ++run) {
        QTemporaryDir dir;
        const QString d = dir.path() + QStringLiteral("/Bench.qvd");
        const QString t = d + QStringLiteral("/Bench.qvd0");
        if (!buildPair(d + QStringLiteral("/Bench.qvd"), d + QStringLiteral("/Bench"), bytes, files)
            || !buildPair(t + QStringLiteral("/Bench.qvd"), t + QStringLiteral("/Bench"), bytes, files)) {
            std::fprintf(stderr, "cannot build the collections\n");
            return 1;
        }
        {
            CMeasure measure;
            if (!CSyncPlacement::replace(t + QStringLiteral("/Bench.qvd"), t + QStringLiteral("/Bench"),
                                         d + QStringLiteral("/Bench.qvd"), d + QStringLiteral("/Bench"),
                                         d + QStringLiteral("/backUp"))) {
                std::fprintf(stderr, "placement failed\n");
                return 1;
            }
            swapTimes << measure.seconds();
            swapPeaks << measure.peakMB();
        }
        // Baseline: the same pair placed by the checked copy.
        {
            CMeasure measure;
            if (!CCollectionPair::copy(d + QStringLiteral("/Bench.qvd"), d + QStringLiteral("/Bench"),
                                       d + QStringLiteral("/Copy.qvd"), d + QStringLiteral("/Copy"), nullptr)) {
                std::fprintf(stderr, "copy failed\n");
                return 1;
            }
            copyTimes << measure.seconds();
            copyPeaks << measure.peakMB();
        }
    }
    std::printf("collection of %lld MB in %d files, median of 3 runs\n", megabytes, files);
    std::printf("placement by renames: %.3f s, peak +%.1f MB\n", median(swapTimes), median(swapPeaks));
    std::printf("baseline, pair copy:  %.3f s, peak +%.1f MB\n", median(copyTimes), median(copyPeaks));
    return 0;
}
