// Report file benchmark: writing and reading a report of many pages with
// large pictures, the path of the report designer's open and save. The
// baseline writes and reads the same pictures alone through the toolkit's
// stream, the floor any report file with those pictures costs.
#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "collection/datafile.h"
#include "collection/storage.h"
#include "collection/storagesettings.h"
#include "measure.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"
#include "settings/appsettings.h"

namespace {

// Builds a picture that depends only on side and seed, so repeated runs work on the same pixels.
// Red is shifted by 17 per seed, which makes the pictures differ from each other.
QImage noisePicture(int side, int seed)
{
    QImage picture(side, side, QImage::Format_RGB32);
    quint32 state = quint32(seed) * 2654435761u + 1;
    for (int y = 0; y < side; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < side; ++x) {
            // Unsigned arithmetic wraps at 32 bits, which is well defined. Only the top three bits
            // are used, adding 0 to 7 to green; at y = 250 a noise of 7 gives 257, which the mask
            // turns into 1.
            state = state * 1664525u + 1013904223u;
            // Smooth gradients with a little noise, like a photograph.
            line[x] = qRgb((x + seed * 17) & 0xFF, (y + (state >> 29)) & 0xFF, ((x + y) / 2) & 0xFF);
        }
    }
    return picture;
}

// Deals the objects out to the pages in turn, pictures first. With 30 pages and 10 pictures,
// objects 0 to 9 put one picture on each of the first ten pages, ahead of the other objects;
// writePictures relies on this order. pages must be at least 1 because of the modulo.
void fillReport(CReportPE &doc, CDataFile *data, int pages, int pictures, int objects)
{
    CReportPE::SPReport *report = doc.reports.first();
    // Counts the pages the report already has and adds only what is lacking; with one present, the
    // first one added is "Page 2".
    while (report->pages.size() < pages) {
        CREPage *page = new CREPage(doc.style, data);
        page->name = QStringLiteral("Page %1").arg(report->pages.size() + 1);
        report->pages.append(page);
    }
    for (int i = 0; i < objects; ++i) {
        CREPage *page = report->pages.at(i % pages);
        CREPageItem *content = new CREPageItem(data);
        content->kind = i < pictures ? CREPageItem::KindPicture : CREPageItem::KindText + i % 8;
        // The kinds cycle through eight consecutive values. A block would need a page to refer to,
        // and none is set here, so it becomes text.
        if (content->kind == CREPageItem::KindBlock)
            content->kind = CREPageItem::KindText;
        content->text = QStringLiteral("Object %1").arg(i);
        if (i < pictures)
            content->image = noisePicture(1024, i);
        CREPageItem *frame = CREPageItem::wrapInFrame(content, 200, 150);
        // Spreads the frames over x 20 to 619 and y 20 to 1019. Object 20 lands at x = 20 + 740 %
        // 600 = 160 and y = 20 + 1060 % 1000 = 80.
        frame->move(20 + (i * 37) % 600, 20 + (i * 53) % 1000);
        page->items.append(frame);
    }
}

void report(const char *name, const std::function<void()> &round)
{
    const SRunStats stats = measureRuns(5, round);
    std::printf("%-40s median %8.1f ms, peak +%.1f MB\n", name, stats.medianSeconds * 1e3, stats.peakMB);
}

// Saves into memory, so that disk speed stays out of the timing. The stream version has to match
// the one set before CReportPE::load in main.
QByteArray saveReport(CReportPE &doc)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_4_6);
    doc.save(out);
    return bytes;
}

// The pictures alone, in the toolkit's stream form.
QByteArray writePictures(CReportPE &doc, int pictures, int pages)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    // Reaches each picture through its frame: the page's first item is the frame, and its child
    // holds the image.
    for (int i = 0; i < pictures; ++i)
        out << doc.reports.first()->pages.at(i % pages)->items.first()->child->image;
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    const int pictures = argc > 2 ? std::max(0, atoi(argv[2])) : 10;
    // objects is raised to at least pictures, because fillReport makes a picture only for an index
    // below both. Arguments 30 10 5 therefore give 10 objects, all pictures.
    const int objects = argc > 3 ? std::max(pictures, atoi(argv[3])) : 200;

    QTemporaryDir dir;
    CAppSettings settings;
    CStorageSettings storageSettings;
    storageSettings.imageFolder = dir.path() + "/coll/";
    storageSettings.thumbFolder = dir.path() + "/cache/";
    CStorage storage(nullptr, storageSettings);
    CDataFile data(&storage, &settings);
    CReportPE doc(&data, &settings);
    fillReport(doc, &data, pages, pictures, objects);

    const QByteArray file = saveReport(doc);
    std::printf("report of %d pages, %d pictures of 1024 x 1024, %d objects: %.1f MB\n", pages, pictures,
                objects, file.size() / 1048576.0);

    report("write report (CReportPE::save)", [&] { saveReport(doc); });
    report("baseline: write the pictures alone", [&] { writePictures(doc, pictures, pages); });

    // Encoded once outside the timed rounds, so the read baseline below pays for decoding alone.
    const QByteArray picturesOnly = writePictures(doc, pictures, pages);
    report("read report (CReportPE::load)", [&] {
        // Each round loads into a new document, so its construction and destruction are part of
        // the time. A nonzero result from load is printed, but the round still counts.
        CReportPE back(&data, &settings);
        QDataStream in(file);
        in.setVersion(QDataStream::Qt_4_6);
        if (back.load(in) != 0)
            std::printf("read failed\n");
    });
    report("baseline: read the pictures alone", [&] {
        QDataStream in(picturesOnly);
        in.setVersion(QDataStream::Qt_4_6);
        for (int i = 0; i < pictures; ++i) {
            QImage picture;
            in >> picture;
        }
    });
    return 0;
}
