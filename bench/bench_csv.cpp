// CSV benchmark: "Export All to .CSV" and "Import from .CSV" through the main
// window for the mixed-type reference load: with two real picture files per
// item (exported beside the CSV, imported into the picture store, thumbnails
// made), and without pictures, with the longest pause of the event loop
// while importing. Baseline: reading and splitting the same file without
// making items. Last, what a progress window per imported picture would add.
//
//   bench_csv [items] [items with pictures]      (default 20000 20000)
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "benchgenerator.h"
#include "benchwindow.h"
#include "collection/storage.h"
#include "csv/csvsplitter.h"
#include "dialogs/csvtransferdlg.h"
#include "dialogs/csvtransferdlgwin.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "mainwindow/vuzerized.h"
#include "measure.h"
#include "peakmemory.h"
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

void waitForThumbnails(CStorage *storage)
{
    while (storage->thumbnailsPending())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!pkbench::prepareHome(home))
        return 1;
    QApplication app(argc, argv);
    const int count = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 20000;
    const int pictureCount = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : count;
    CInfoDlgWin::setScriptedAnswers({});
    CUiSeam::setScriptedPaths({});
    acceptOptions();

    PK window;
    CVuzerized *c = pkbench::quietController(window);
    CDataFile *data = c->m_dataFile;
    const QString plain = home.path() + QStringLiteral("/plain.csv");
    QElapsedTimer timer;

    CStorage *storage = c->m_storage;
    storage->settings.imageFolder = home.path() + QStringLiteral("/bench/");
    storage->settings.thumbFolder = home.path() + QStringLiteral("/thumbs/");
    QDir().mkpath(storage->settings.thumbFolder);
    const QString pictureFolder = home.path() + QStringLiteral("/with-pictures");
    const QString withPictures = pictureFolder + QStringLiteral("/pictures.csv");
    QDir().mkpath(pictureFolder);

    for (const bool pictures : {true, false}) {
        pkbench::buildCollection(*data, pictures ? pictureCount : count, pictures, false);
        data->fileName = QStringLiteral("bench.qvd");
        data->folder = home.path();
        data->genLocalData();
        if (pictures && !writePictures(storage, 2 * pictureCount))
            return 1;
        c->UpdateList(false);
        CUiSeam::setScriptedPaths({{pictures ? withPictures : plain}});
        timer.start();
        c->OnExportCSV();
        report(pictures ? "export all, two picture files per item" : "export all, no pictures",
               timer.nsecsElapsed() / 1e6);
    }

    // Baseline: the file read and split, no items made.
    const SRunStats split = measureRuns(3, [&]() {
        QFile file(plain);
        file.open(QIODevice::ReadOnly);
        QTextStream stream(&file);
        int records = 0;
        CCsvSplitter splitter(QLatin1Char(','), [&records](const QStringList &) { return ++records > 0; });
        while (!stream.atEnd())
            splitter.feed(stream.read(1 << 16));
        splitter.finish();
    });
    report("baseline: read and split only (median of 3)", split.medianSeconds * 1000);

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

    // The import into an empty collection of the same fields, with a timer
    // that records the longest gap between two turns of the event loop.
    pkbench::buildCollection(*data, 0, false, false);
    data->fileName = QStringLiteral("bench.qvd");
    data->folder = home.path();
    data->genLocalData();
    c->UpdateList(false);
    qint64 longestGap = 0;
    QElapsedTimer gap;
    gap.start();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&]() {
        longestGap = std::max(longestGap, gap.restart());
    });
    ticker.start(5);
    CUiSeam::setScriptedPaths({{plain}});
    timer.start();
    gap.restart();
    c->OnImportCSV();
    // The refresh after the last record (list rebuild, thumbnails) runs
    // without a turn of the event loop: its length is the last gap.
    const qint64 closingGap = gap.elapsed();
    report("import, no pictures", timer.nsecsElapsed() / 1e6);
    ticker.stop();
    std::printf("items imported: %d, longest event-loop pause while reading records: %lld ms, "
                "final refresh block: %lld ms\n",
                int(data->doc.items.size()), longestGap, closingGap);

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
