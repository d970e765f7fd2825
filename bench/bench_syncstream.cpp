// Streamed download benchmark: a sync packet of about N megabytes (files of
// 10 MB) goes from the fake cloud service on 127.0.0.1 through the cloud
// file's streamed download into the packet reader, which writes the files;
// beside it, the same download read and thrown away (the transport alone).
// Prints the median time and peak memory of each.
//
//   bench_syncstream [megabytes] [--runs N] [--dir FOLDER]
//
// megabytes defaults to 1024, runs to 3. FOLDER (default: a temporary
// folder) needs room for the files three times over.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include "collection/datafile.h"
#include "fakecloudserver.h"
#include "measure.h"
#include "settings/appsettings.h"
#include "sync/cloudsettings.h"
#include "sync/dropboxmanager.h"
#include "sync/qdropbox.h"
#include "sync/qdropboxfile.h"
#include "sync/syncpacketwriter.h"

namespace {

// Every picture has this size, so it also sets the file count: megabytes / kFileMB, rounded down.
const int kFileMB = 10;

// Fills path with size bytes of pseudo-random data. The same seed gives the same bytes again, and
// different seeds keep the files from being copies of each other. Returns false when the file
// cannot be opened or a write reports an error. The folder must exist already.
bool writeNoise(const QString &path, qint64 size, quint32 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, '\0');
    // The shifts and xors below turn a zero state into zero again, which would fill the file with
    // zeros. The + 1 gives seed 0 the state 1 instead.
    quint32 x = seed * 2654435761u + 1;
    // x runs on from block to block, so the blocks differ. left may end below zero: 200000 bytes
    // take one pass and leave 200000 - 1048576 = -848576.
    for (qint64 left = size; left > 0; left -= block.size()) {
        for (int i = 0; i < block.size(); ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            block[i] = char(x);
        }
        // The block is always filled whole; only the last write is cut to what is left.
        if (file.write(block.left(int(qMin<qint64>(left, block.size())))) < 0)
            return false;
    }
    return true;
}

// Sorts its own copy, so the caller's list keeps the order of the runs. An even count gives the
// upper of the two middle values (index 2 of 4), an empty list 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int megabytes = 1024;
    int runs = 3;
    QString folder;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--dir") && i + 1 < args.size())
            folder = args.at(++i);
        else if (args.at(i).toInt() > 0)
            megabytes = args.at(i).toInt();
        else {
            // Also reached by an option that lacks its value, since its name does not convert to a
            // positive number.
            std::fprintf(stderr, "usage: bench_syncstream [megabytes] [--runs N] [--dir FOLDER]\n");
            return 2;
        }
    }
    QTemporaryDir temp;
    const QString root = folder.isEmpty() ? temp.path() : folder;
    const QString collection = root + QStringLiteral("/src/Books.qvd");
    const QString companion = root + QStringLiteral("/src/Books");
    // Creates src and Books on the way, and the collection file written next needs src.
    QDir().mkpath(companion + QStringLiteral("/custom-files"));
    if (!writeNoise(collection, 200000, 1))
        return 1;
    // The default 1024 gives 102 files, 1020 MB in all; anything below 10 still gives one file.
    const int files = qMax(1, megabytes / kFileMB);
    for (int i = 0; i < files; ++i) {
        // Every tenth picture, from the first on, goes to custom-files, so the packet covers both
        // folders. The number is hexadecimal with eight digits: i = 10 gives img0000000a.jpg.
        const QString name = QStringLiteral("%1/img%2.jpg")
                                 .arg(i % 10 == 0 ? companion + QStringLiteral("/custom-files") : companion)
                                 .arg(i, 8, 16, QLatin1Char('0'));
        // Seeds start at 2 because the collection file took 1.
        if (!writeNoise(name, qint64(kFileMB) << 20, quint32(i + 2)))
            return 1;
    }

    // The packet, written once with the program's writer.
    const QString packetPath = root + QStringLiteral("/Books.qvdsync");
    {
        CMeasure measure;
        CSyncPacketWriter writer;
        QFile out(packetPath);
        if (!writer.prepare(collection, companion) || !out.open(QIODevice::WriteOnly)
            || !writer.write(&out)) {
            std::fprintf(stderr, "cannot write the packet: %s\n", qPrintable(writer.error()));
            return 1;
        }
        // Closing flushes the file's buffer, so the size and the time printed next cover the whole
        // packet.
        out.close();
        std::printf("packet: %d files, %.0f MB; writing: %.2f s, peak +%.1f MB\n", files,
                    QFileInfo(packetPath).size() / 1048576.0, measure.seconds(), measure.peakMB());
    }

    CFakeCloudServer fake(QStringLiteral("benchkey"), QStringLiteral("benchsecret"));
    const QString cloudPath = QStringLiteral("dropbox/Pellinorkavest/Books.qvdsync");
    // The service answers for this cloud path with the packet on disk; both downloads below ask
    // for it.
    fake.diskFiles.insert(cloudPath, packetPath);
    CAppSettings settings(nullptr);
    CCloudSettings::setAddress(&settings, fake.base());
    CCloudSettings::setAppKey(&settings, QStringLiteral("benchkey"));
    CCloudSettings::setAppSecret(&settings, QStringLiteral("benchsecret"));
    settings.cloudToken = fake.accessToken;
    settings.cloudTokenSecret = fake.accessSecret;
    CDataFile data(nullptr, &settings);

    QList<double> readerTimes, readerPeaks, plainTimes, plainPeaks;
    for (int run = 0; run < runs; ++run) {
        const QString target = root + QStringLiteral("/dl/T.qvd");
        // Each run starts with an empty target, so no file of an earlier run is there to be met.
        // T.qvd is a folder here, not a collection file.
        QDir(root + QStringLiteral("/dl")).removeRecursively();
        QDir().mkpath(target);
        {
            CDropBoxManager engine;
            engine.init(&data);
            // The reader needs its target before open(), because finish() follows directly and
            // asks for the complete result.
            engine.reader().reset();
            engine.reader().setTarget(target, QStringLiteral("Books"));
            QDropboxFile *file = engine.cloudFile();
            file->chunkedMode = true;
            file->setFilename(cloudPath);
            CMeasure measure;
            const bool opened = file->open(QIODevice::ReadOnly);
            const bool complete = engine.reader().finish();
            readerTimes << measure.seconds();
            readerPeaks << measure.peakMB();
            if (!opened || !complete) {
                std::fprintf(stderr, "the download failed\n");
                return 1;
            }
        }
        {
            // The transport alone: the same request, its bytes thrown away.
            QDropbox client(QStringLiteral("benchkey"), QStringLiteral("benchsecret"),
                            QDropbox::Plaintext, QUrl(fake.base()));
            client.setToken(fake.accessToken);
            client.setTokenSecret(fake.accessSecret);
            QNetworkAccessManager network;
            CMeasure measure;
            QNetworkReply *reply = network.get(QNetworkRequest(
                client.signedUrl(QStringLiteral("/1/files/") + cloudPath, QDropbox::Items(), QDropbox::Items())));
            qint64 received = 0;
            // Taking the bytes out as they arrive keeps the reply from piling up the whole packet,
            // which would spoil this baseline's peak.
            QObject::connect(reply, &QNetworkReply::readyRead, [&] { received += reply->readAll().size(); });
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            // Counts whatever was still unread when the reply finished.
            received += reply->readAll().size();
            plainTimes << measure.seconds();
            plainPeaks << measure.peakMB();
            reply->deleteLater();
            // The byte count stands in for an error check: a broken transfer or an error page does
            // not match the packet's size.
            if (received != QFileInfo(packetPath).size()) {
                std::fprintf(stderr, "the plain download failed\n");
                return 1;
            }
        }
    }
    const double mb = QFileInfo(packetPath).size() / 1048576.0;
    std::printf("streamed download into the reader (median of %d): %.2f s, %.0f MB/s, peak +%.1f MB\n",
                runs, median(readerTimes), mb / median(readerTimes), median(readerPeaks));
    std::printf("baseline, same download thrown away: %.2f s, %.0f MB/s, peak +%.1f MB\n",
                median(plainTimes), mb / median(plainTimes), median(plainPeaks));
    // A yardstick for the peaks above: a download held whole in memory would add the size of the
    // packet, not of one file.
    std::printf("largest file in the packet: %d MB\n", kFileMB);
    return 0;
}
