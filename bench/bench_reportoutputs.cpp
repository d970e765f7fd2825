// The PDF table and the HTML site on the reference collection (covers on),
// through the main window's commands, each beside a baseline of the same run:
//   table  the PDF table of every row, against a bare QPdfWriter drawing the
//          same number of pages with the same cell texts (no layout, no
//          pictures); per page, with the longest pause of the event loop
//   site   "Save to HTML" of the first N rows (default 1,000), against plain
//          writes of the same files (and one sync, as the export ends with);
//          per 1,000 items, with the longest pause of the event loop
//   note   with --note-lines N: "Save to HTML" of 3 rows into a folder whose
//          site note holds N lines of files the folder does not have (of
//          the note's current form, and of its earlier one), against the
//          same site into a folder without a note
//
//   bench_reportoutputs [items] [--site-items N] [--note-lines N] [--runs N] [--dir FOLDER]
//   bench_reportoutputs --step fill|table|site FILE HOME [site items]
//   bench_reportoutputs --step note FILE HOME LINES none|current|earlier
//
// items defaults to 20000. Each run is a fresh process; medians are printed.
// The thumbnail cache is completed once before the runs (the step "fill"),
// as after a collection's first open.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

#include "browse/itemtable.h"
#include "browse/listwidget.h"
#include "childruns.h"
#include "collection/storage.h"
#include "dialogs/infodlgwin.h"
#include "benchwindow.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "mainwindow/vuzerized.h"
#include "measure.h"
#include "pausemeter.h"
#include "platform/diskutils.h"
#include "referencecollection.h"
#include "reports/sitemanifest.h"
#include "seams/uiseam.h"

namespace {


// The collection open with everything its open does done (the thumbnails,
// and the panes and form it leaves for the turns after the list shows), so
// that the timed command does not pay for the rest of the open.
CVuzerized *openCollection(PK &window, const QString &path)
{
    CVuzerized *c = pkbench::openInWindow(window, path);
    // Waits for events rather than spinning: a busy window thread holds
    // back the thumbnail maker, whose threads run at the lowest priority.
    while (c->m_storage->thumbnailsPending() || c->hasPendingOpenWork())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    return c;
}

int pdfPages(const QString &path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished(-1);
    for (const QByteArray &line : info.readAllStandardOutput().split('\n')) {
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    }
    return 0;
}

// The cell texts of the table's visible columns, row by row.
QVector<QStringList> tableTexts(CItemTable *table)
{
    const QAbstractItemModel *model = table->model();
    const QHeaderView *header = table->horizontalHeader();
    QVector<QStringList> rows;
    rows.reserve(model->rowCount());
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList texts;
        for (int place = 0; place < header->count(); ++place) {
            const int column = header->logicalIndex(place);
            if (!header->isSectionHidden(column))
                texts << model->index(row, column).data().toString();
        }
        rows << texts;
    }
    return rows;
}

// The baseline: the same number of pages, each with its share of the rows'
// texts drawn in a grid by a bare PDF writer.
double barePdf(const QString &path, const QVector<QStringList> &rows, int pages)
{
    QElapsedTimer timer;
    timer.start();
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    QPainter painter(&writer);
    QFont font;
    font.setPointSizeF(8);
    painter.setFont(font);
    const int perPage = (rows.size() + pages - 1) / qMax(1, pages);
    const int columns = rows.isEmpty() ? 1 : qMax(1, rows.first().size());
    const qreal lineHeight = writer.height() / qreal(perPage + 2);
    const qreal columnWidth = writer.width() / qreal(columns);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        for (int i = 0; i < perPage; ++i) {
            const int row = page * perPage + i;
            if (row >= rows.size())
                break;
            for (int c = 0; c < rows.at(row).size(); ++c)
                painter.drawText(QPointF(c * columnWidth, (i + 1) * lineHeight), rows.at(row).at(c));
        }
    }
    painter.end();
    return timer.nsecsElapsed() / 1e9;
}

int runTable(const QString &path, const QString &home)
{
    PK window;
    CVuzerized *c = openCollection(window, path);
    CItemTable *table = c->m_listWidget->m_table;
    // Nothing selected: every row, without the Selected/Visible question.
    table->clearSelection();
    const QString pdf = home + QStringLiteral("/table.pdf");
    CUiSeam::setScriptedPaths({{pdf}});
    CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
    CPauseMeter pauses;
    QElapsedTimer timer;
    pauses.start();
    timer.start();
    c->genPDFReport();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double pause = pauses.stop();
    const int pages = pdfPages(pdf);
    const qint64 size = QFileInfo(pdf).size();
    QFile::remove(pdf);
    const double bare = barePdf(home + QStringLiteral("/bare.pdf"), tableTexts(table), pages);
    QFile::remove(home + QStringLiteral("/bare.pdf"));
    std::printf("table=%.4f bare=%.4f pages=%d pause=%.4f rows=%d mb=%.1f\n", seconds, bare, pages, pause,
                table->rowCount(), size / 1048576.0);
    return pages > 0 ? 0 : 1;
}

// Plain writes of every file below site into copy (folders made first),
// then one sync; the files are read before the clock starts.
double plainWrites(const QString &site, const QString &copy)
{
    QVector<QPair<QString, QByteArray>> files;
    QDirIterator it(site, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.append(qMakePair(QDir(site).relativeFilePath(path), file.readAll()));
    }
    QElapsedTimer timer;
    timer.start();
    for (const auto &entry : qAsConst(files)) {
        const QString target = copy + QLatin1Char('/') + entry.first;
        QDir().mkpath(QFileInfo(target).path());
        QFile file(target);
        if (file.open(QIODevice::WriteOnly))
            file.write(entry.second);
    }
    duSyncFileSystem(copy);
    return timer.nsecsElapsed() / 1e9;
}

int runSite(const QString &path, const QString &home, int items)
{
    PK window;
    CVuzerized *c = openCollection(window, path);
    CItemTable *table = c->m_listWidget->m_table;
    const int rows = qMin(items, table->rowCount());
    c->m_reportRows.clear();
    for (int row = 0; row < rows; ++row)
        c->m_reportRows << row;
    c->m_reportRowPos = 0;
    const QString site = home + QStringLiteral("/site");
    const QString copy = home + QStringLiteral("/plain");
    QDir(site).removeRecursively();
    QDir(copy).removeRecursively();
    CUiSeam::setScriptedPaths({{site}});
    CPauseMeter pauses;
    QElapsedTimer timer;
    pauses.start();
    timer.start();
    c->genHTMLReport(true);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double pause = pauses.stop();
    int files = 0;
    for (QDirIterator it(site, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++files;
    const double plain = plainWrites(site, copy);
    QDir(site).removeRecursively();
    QDir(copy).removeRecursively();
    std::printf("site=%.4f plain=%.4f items=%d files=%d pause=%.4f\n", seconds, plain, rows, files, pause);
    return files > 0 ? 0 : 1;
}

// The site of the first three rows into a folder whose note holds lines
// lines of files it does not have, in the form given ("none": no note).
int runNoteSite(const QString &path, const QString &home, int lines, const QString &form)
{
    const QString site = home + QStringLiteral("/notesite");
    QDir(site).removeRecursively();
    QDir().mkpath(site);
    if (form != QLatin1String("none")) {
        const bool earlier = form == QLatin1String("earlier");
        QByteArray note = earlier ? QByteArray("pk-site-files 1\n") : CSiteManifest::headLine();
        note.reserve(lines * 40);
        for (int i = 0; i < lines; ++i) {
            const QByteArray number = QByteArray::number(i);
            note += earlier ? "7\t1600000000000\titems/gone" + number + ".html\n"
                            : "7\t16\t16\t" + number + "\titems/gone" + number + ".html\n";
        }
        QFile file(site + QLatin1Char('/') + CSiteManifest::kFileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(note) != note.size() || !file.flush())
            return 1;
        // On the disk before the clock starts: the site's own sync at its
        // end would otherwise wait for the note's bytes.
        if (::fsync(file.handle()) != 0)
            return 1;
    }
    PK window;
    CVuzerized *c = openCollection(window, path);
    c->m_reportRows = {0, 1, 2};
    c->m_reportRowPos = 0;
    CUiSeam::setScriptedPaths({{site}});
    QElapsedTimer timer;
    timer.start();
    c->genHTMLReport(true);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const bool written = QFileInfo::exists(site + QStringLiteral("/index.html"));
    QDir(site).removeRecursively();
    std::printf("note=%.4f\n", seconds);
    return written ? 0 : 1;
}

} // namespace

using pkbench::fieldOf;
using pkbench::median;
using pkbench::runStep;

int benchMain(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    const int step = args.indexOf(QStringLiteral("--step"));
    if (step >= 0 && args.size() >= step + 4) {
        const QString kind = args.at(step + 1);
        const QString path = args.at(step + 2);
        const QString home = args.at(step + 3);
        qputenv("HOME", home.toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CACHE_HOME");
        QApplication app(argc, argv);
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        if (kind == QLatin1String("table"))
            return runTable(path, home);
        if (kind == QLatin1String("site"))
            return runSite(path, home, args.value(step + 4, QStringLiteral("1000")).toInt());
        if (kind == QLatin1String("note"))
            return runNoteSite(path, home, args.value(step + 4).toInt(), args.value(step + 5));
        PK window;
        openCollection(window, path);
        return 0;
    }

    QCoreApplication app(argc, argv);
    int items = 20000;
    int siteItems = 1000;
    int noteLines = 0;
    int runs = 3;
    QString folder;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--site-items") && i + 1 < args.size())
            siteItems = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--note-lines") && i + 1 < args.size())
            noteLines = qMax(0, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--dir") && i + 1 < args.size())
            folder = args.at(++i);
        else if (args.at(i).toInt() > 0)
            items = args.at(i).toInt();
    }
    QTemporaryDir temporary;
    if (folder.isEmpty())
        folder = temporary.path();
    const QString home = folder + QStringLiteral("/home");
    QDir().mkpath(home);
    const QString name = QStringLiteral("reference%1c").arg(items);
    QString path = folder + QLatin1Char('/') + name + QStringLiteral(".qvd");
    if (!QFileInfo::exists(path))
        path = reference::write(folder, name, items, true);
    if (path.isEmpty()) {
        std::printf("could not write the reference collection\n");
        return 1;
    }
    std::printf("items %d, fields %d, covers yes, %d runs (medians)\n", items, reference::kFields, runs);
    runStep({"--step", "fill", path, home});

    QVector<double> table, bare, pages, tablePause, site, plain, sitePause;
    int siteDone = 0;
    for (int r = 0; r < runs; ++r) {
        const QByteArray t = runStep({"--step", "table", path, home});
        table << fieldOf(t, "table=");
        bare << fieldOf(t, "bare=");
        pages << fieldOf(t, "pages=");
        tablePause << fieldOf(t, "pause=");
        const QByteArray s = runStep({"--step", "site", path, home, QString::number(siteItems)});
        site << fieldOf(s, "site=");
        plain << fieldOf(s, "plain=");
        sitePause << fieldOf(s, "pause=");
        siteDone = int(fieldOf(s, "items="));
    }
    const double pageCount = qMax(1.0, median(pages));
    std::printf("%-46s %8.3f s  %.0f pages, %.2f ms a page\n", "PDF table of every row", median(table),
                median(pages), 1000 * median(table) / pageCount);
    std::printf("%-46s %8.3f s  %.2f ms a page\n", "baseline: bare QPdfWriter, same pages and texts",
                median(bare), 1000 * median(bare) / pageCount);
    std::printf("%-46s %8.2f x   longest pause %.3f s\n", "PDF table / baseline", median(table) / qMax(1e-9, median(bare)),
                median(tablePause));
    const double per = 1000.0 / qMax(1, siteDone);
    std::printf("%-46s %8.3f s  per 1,000 items (%d exported)\n", "HTML site", per * median(site), siteDone);
    std::printf("%-46s %8.3f s  per 1,000 items\n", "baseline: plain writes of the same files", per * median(plain));
    std::printf("%-46s %8.2f x   longest pause %.3f s\n", "HTML site / baseline", median(site) / qMax(1e-9, median(plain)),
                median(sitePause));
    if (noteLines <= 0)
        return 0;
    // The site of three rows beside a crafted note, each form in a process
    // of its own, the folder without a note as the same run's baseline.
    QVector<double> noNote, current, earlier;
    for (int r = 0; r < runs; ++r) {
        const QString lines = QString::number(noteLines);
        noNote << fieldOf(runStep({"--step", "note", path, home, lines, "none"}), "note=");
        current << fieldOf(runStep({"--step", "note", path, home, lines, "current"}), "note=");
        earlier << fieldOf(runStep({"--step", "note", path, home, lines, "earlier"}), "note=");
    }
    std::printf("%-46s %8.3f s\n", "HTML site of 3 rows, no note", median(noNote));
    std::printf("%-46s %8.3f s  %.2f x, note of %d lines\n", "  beside a crafted note", median(current),
                median(current) / qMax(1e-9, median(noNote)), noteLines);
    std::printf("%-46s %8.3f s  %.2f x\n", "  beside a crafted note of the earlier form", median(earlier),
                median(earlier) / qMax(1e-9, median(noNote)));
    return 0;
}

int main(int argc, char *argv[])
{
    return pkbench::runParent([&] { return benchMain(argc, argv); });
}
