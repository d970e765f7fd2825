// CSV benchmark: "Export All to .CSV" and "Import from .CSV" through the main
// window for the mixed-type reference load (with two picture references per
// item on export), the import without pictures, and the longest pause of the
// event loop while importing. Baseline: reading and splitting the same file
// without making items.
//
//   bench_csv [items]      (default 20000)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "benchgenerator.h"
#include "benchwindow.h"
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

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!pkbench::prepareHome(home))
        return 1;
    QApplication app(argc, argv);
    const int count = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 20000;
    CInfoDlgWin::setScriptedAnswers({});
    CUiSeam::setScriptedPaths({});
    acceptOptions();

    PK window;
    CVuzerized *c = pkbench::quietController(window);
    CDataFile *data = c->m_dataFile;
    const QString withPictures = home.path() + QStringLiteral("/pictures.csv");
    const QString plain = home.path() + QStringLiteral("/plain.csv");
    QElapsedTimer timer;

    for (const bool pictures : {true, false}) {
        pkbench::buildCollection(*data, count, pictures, false);
        data->fileName = QStringLiteral("bench.qvd");
        data->folder = home.path();
        data->genLocalData();
        c->UpdateList(false);
        CUiSeam::setScriptedPaths({{pictures ? withPictures : plain}});
        timer.start();
        c->OnExportCSV();
        report(pictures ? "export all, two pictures per item" : "export all, no pictures",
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
    return 0;
}
