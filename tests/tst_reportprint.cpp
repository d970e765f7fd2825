// Printing a report from the report manager: page and block-reference
// binding, repeat counts, the chosen rows, PDF names, cancel and output
// errors. The PDF files are read back with poppler (pdfinfo, pdftoppm,
// pdftotext) and the QR codes on the pages with zbarimg.
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStyleOptionGroupBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include "browse/itemtable.h"
#include "browse/itemtablemodel.h"
#include "browse/listwidget.h"
#include "dialogs/infodlgwin.h"
#include "fakelauncher.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"
#include "report/reportprintjob.h"
#include "reportfixture.h"
#include "reports/customreport.h"
#include "reports/customreportwin.h"
#include "screenshot.h"
#include "smalldisk.h"
#include "seams/uiseam.h"
#include "seams/urllauncher.h"
#include "testenv.h"
#include "widgets/progressdialog.h"
#include "zbarread.h"

namespace {

const int kItems = 25;

QString code(int position) { return QStringLiteral("item-%1").arg(position + 1, 2, 10, QChar('0')); }

// One list column (the collection's first field), enough for rows to stand
// for items.
QVector<CDataFile::snames> oneColumn()
{
    CDataFile::snames column;
    column.fieldIndex = 0;
    column.title = QStringLiteral("Code");
    return {column};
}

// A QR code of the item's "code" field.
CREPageItem *placeQr(CREPage *page, double x, double y)
{
    CREPageItem *qr = placeContent(page, CREPageItem::KindBarcode, x, y, 300, 300, "code");
    qr->barcodeType = 0;
    return qr;
}

// A reference to block at (x, y) with order number order (shown as #order+1).
CREPageItem *placeReference(CREPage *page, CREPage *block, double x, double y, int order)
{
    CREPageItem *ref = placeContent(page, CREPageItem::KindBlock, x, y, block->width, block->height);
    ref->blockPage = block;
    ref->order = order;
    return ref;
}

// The four quarters of a page in reading order.
const QList<QRectF> kQuarters = {QRectF(0, 0, 0.5, 0.5), QRectF(0.5, 0, 0.5, 0.5),
                                 QRectF(0, 0.5, 0.5, 0.5), QRectF(0.5, 0.5, 0.5, 0.5)};
const QList<QRectF> kHalves = {QRectF(0, 0, 0.5, 1), QRectF(0.5, 0, 0.5, 1)};

QString decode(const QImage &image, const QString &folder)
{
    return QString::fromUtf8(pkZbarRead(image, folder));
}

// Per page of the PDF file, the codes found in each region (fractions of the
// page); without regions, in the whole page.
QList<QStringList> pageCodes(const QString &pdf, const QList<QRectF> &regions = {})
{
    QTemporaryDir dir;
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"), pdf,
                  dir.path() + QStringLiteral("/p")});
    render.waitForFinished(pkWorkCeilingMs());
    QList<QStringList> pages;
    const QStringList files = QDir(dir.path()).entryList({"p-*.png"}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        const QImage page(dir.path() + "/" + name);
        QStringList found;
        if (regions.isEmpty())
            found << decode(page, dir.path());
        for (const QRectF &r : regions) {
            const QRect crop(int(r.x() * page.width()), int(r.y() * page.height()),
                             int(r.width() * page.width()), int(r.height() * page.height()));
            found << decode(page.copy(crop), dir.path());
        }
        pages << found;
    }
    return pages;
}

QString pdfInfo(const QString &pdf, const QString &key)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(pkWorkCeilingMs());
    for (const QString &line : QString::fromUtf8(info.readAllStandardOutput()).split('\n')) {
        if (line.startsWith(key + ":"))
            return line.mid(key.size() + 1).trimmed();
    }
    return QString();
}

QString pdfText(const QString &pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    text.waitForFinished(pkWorkCeilingMs());
    return QString::fromUtf8(text.readAllStandardOutput()).trimmed();
}

QStringList openedUrls()
{
    QStringList urls;
    for (const CUiSeam::sCall &call : CUiSeam::calls()) {
        if (call.function == QLatin1String("openUrl"))
            urls << call.url.toLocalFile();
    }
    return urls;
}

QStringList askedTitles()
{
    QStringList texts;
    for (const CInfoDlgWin::sAsked &box : CInfoDlgWin::askedBoxes())
        texts << box.title + "|" + box.text;
    return texts;
}

} // namespace

class TestReportPrint : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CReportFixture> m_fx;
    QString m_folder;
    QTemporaryDir m_out;

    // A new document; build places the pages and blocks, then it is saved
    // as the collection's report1.pkr.
    void writeReport(const std::function<void(CReportPE &)> &build)
    {
        CReportPE doc(m_fx->data.get(), &m_fx->settings);
        doc.reportName = QStringLiteral("Print test");
        build(doc);
        QFile file(m_folder + "report1.pkr");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QDataStream out(&file);
        out.setVersion(QDataStream::Qt_4_6);
        QCOMPARE(doc.save(out), 0);
    }

    // One page, repeat count sequence, with a QR code of its own.
    void writeQrPage(int sequence)
    {
        writeReport([&](CReportPE &doc) {
            doc.currentPage->sequence = sequence;
            placeQr(doc.currentPage, 100, 100);
        });
    }

    // Runs PDF with the save dialog answering name and the margins box Ok;
    // extra answers go before and after the margins box.
    void runPdf(CCustomReport *dlg, const QString &name,
                const QList<CInfoDlgWin::sAnswer> &before = {},
                const QList<CInfoDlgWin::sAnswer> &after = {})
    {
        CUiSeam::setScriptedPaths({{name}});
        QList<CInfoDlgWin::sAnswer> answers = before;
        answers << CInfoDlgWin::sAnswer(0) << after;
        CInfoDlgWin::setScriptedAnswers(answers);
        QTest::mouseClick(dlg->m_pdfButton, Qt::LeftButton);
    }

    CCustomReportWin *newManager()
    {
        auto *win = new CCustomReportWin(m_fx->data.get(), &m_fx->settings, nullptr);
        win->show();
        return win;
    }

private slots:
    void init()
    {
        m_fx.reset(new CReportFixture);
        for (int i = 0; i < kItems; ++i)
            m_fx->addItem(QStringLiteral("Title %1").arg(i + 1), code(i));
        m_folder = m_fx->reportFolder();
        CUiSeam::clear();
        CInfoDlgWin::clearScript();
    }

    void cleanup()
    {
        CUiSeam::clear();
        CInfoDlgWin::clearScript();
    }

    void repeatCount_data()
    {
        QTest::addColumn<int>("sequence");
        QTest::addColumn<int>("pages");
        QTest::newRow("All") << 0 << kItems;
        QTest::newRow("3") << 3 << 3;
        QTest::newRow("never") << -1 << 0;
    }

    // Each printed page is one picture on an A4 page, bound to the next item.
    void repeatCount()
    {
        QFETCH(int, sequence);
        QFETCH(int, pages);
        writeQrPage(sequence);
        QScopedPointer<CCustomReportWin> win(newManager());
        CCustomReport *dlg = win->m_dlg;
        QVERIFY(dlg->m_pdfButton->isEnabled());
        for (int i = 0; i < kItems; ++i)
            dlg->m_records << i;
        const QString pdf = m_out.path() + "/repeat.pdf";
        runPdf(dlg, pdf);
        QCOMPARE(openedUrls(), QStringList{pdf});
        QCOMPARE(CUiSeam::calls().first().caption, QStringLiteral("Save Report to PDF"));
        QCOMPARE(CUiSeam::calls().first().filter, QStringLiteral("PDF Files (*.pdf)"));
        QCOMPARE(askedTitles().size(), 1); // the margins box only
        if (pages == 0) {
            QVERIFY(QFile::exists(pdf));
            return;
        }
        QCOMPARE(pdfInfo(pdf, "Pages").toInt(), pages);
        QVERIFY2(pdfInfo(pdf, "Page size").contains("(A4)"), qPrintable(pdfInfo(pdf, "Page size")));
        QCOMPARE(pdfText(pdf), QString()); // pictures only
        const QList<QStringList> codes = pageCodes(pdf);
        QCOMPARE(codes.size(), pages);
        for (int p = 0; p < pages; ++p)
            QCOMPARE(codes.at(p).first(), code(p));
    }

    // Four consuming references numbered #1..#4, placed out of order, on a
    // page that consumes nothing itself: four items per page, in number
    // order; the seventh page shows item 25 in #1 and leaves the rest empty.
    void blockReferences()
    {
        writeReport([](CReportPE &doc) {
            CREPage *block = doc.addBlock(QSizeF(380, 500), QStringLiteral("Label"));
            placeQr(block, 40, 100);
            CREPage *page = doc.currentPage;
            placeReference(page, block, 20, 20, 2);   // top left:     #3
            placeReference(page, block, 440, 20, 0);  // top right:    #1
            placeReference(page, block, 20, 620, 3);  // bottom left:  #4
            placeReference(page, block, 440, 620, 1); // bottom right: #2
        });
        QScopedPointer<CCustomReportWin> win(newManager());
        for (int i = 0; i < kItems; ++i)
            win->m_dlg->m_records << i;
        const QString pdf = m_out.path() + "/blocks.pdf";
        runPdf(win->m_dlg, pdf);
        QCOMPARE(pdfInfo(pdf, "Pages").toInt(), 7);
        const QList<QStringList> codes = pageCodes(pdf, kQuarters);
        QCOMPARE(codes.size(), 7);
        for (int p = 0; p < 6; ++p) {
            const int first = 4 * p;
            QCOMPARE(codes.at(p), (QStringList{code(first + 2), code(first), code(first + 3),
                                               code(first + 1)}));
        }
        QCOMPARE(codes.at(6), (QStringList{"", code(24), "", ""}));
    }

    // Equal numbers are filled in the order the references lie on the page;
    // a page with a code of its own takes the record before its references.
    void equalNumbers()
    {
        writeReport([](CReportPE &doc) {
            CREPage *block = doc.addBlock(QSizeF(380, 500), QStringLiteral("Label"));
            placeQr(block, 40, 100);
            CREPage *page = doc.currentPage;
            page->sequence = 2;
            placeReference(page, block, 440, 20, 0);  // first on the page
            placeReference(page, block, 20, 20, 0);   // second
            placeQr(page, 270, 800);
        });
        QScopedPointer<CCustomReportWin> win(newManager());
        for (int i = 0; i < 5; ++i)
            win->m_dlg->m_records << i;
        const QString pdf = m_out.path() + "/equal.pdf";
        runPdf(win->m_dlg, pdf);
        const QList<QRectF> regions = {QRectF(0, 0, 0.5, 0.5), QRectF(0.5, 0, 0.5, 0.5),
                                       QRectF(0, 0.5, 1, 0.5)};
        const QList<QStringList> codes = pageCodes(pdf, regions);
        QCOMPARE(codes.size(), 2);
        QCOMPARE(codes.at(0), (QStringList{code(2), code(1), code(0)}));
        QCOMPARE(codes.at(1), (QStringList{"", code(4), code(3)}));
    }

    // The bindings the run hands each page: a cover prints once with page
    // number 1 and the first record, the next page starts with that same
    // record, and a block without record fields shows the first record and
    // the page number on every page.
    void bindings()
    {
        CReportPE doc(m_fx->data.get(), &m_fx->settings);
        CREPage *cover = doc.currentPage;
        placeContent(cover, CREPageItem::KindLabel, 10, 10, 200, 40, "#pagenumber");
        CREPage *body = doc.addPage(QSizeF(840, 1188), QStringLiteral("Body"));
        placeQr(body, 10, 10);
        CREPage *fixedBlock = doc.addBlock(QSizeF(200, 100), QStringLiteral("Fixed"));
        placeContent(fixedBlock, CREPageItem::KindLabel, 0, 0, 200, 40, "#pagenumber");
        placeContent(fixedBlock, CREPageItem::KindIcon, 0, 50, 40, 40, "icon");
        CREPageItem *fixedRef = placeReference(body, fixedBlock, 400, 400, 0);
        QVERIFY(!CCustomReport::preparePrintReportBlock(cover));
        QVERIFY(CCustomReport::preparePrintReportBlock(body));
        QVERIFY(!CCustomReport::preparePrintReportBlock(fixedBlock));

        QTemporaryDir dir;
        QPdfWriter writer(dir.path() + "/b.pdf");
        writer.setResolution(20);
        const QList<int> records = {7, 3, 11};
        CReportPrintJob job(&doc, m_fx->data.get(), records);
        QVERIFY(job.begin(&writer, QRect(0, 0, writer.width(), writer.height())));
        QStringList seen;
        job.printPages([&](int used) {
            seen << QStringLiteral("used %1 cover %2/%3 body %4/%5 ref %6/%7/%8")
                        .arg(used).arg(cover->recordIndex).arg(cover->pageNumber)
                        .arg(body->recordIndex).arg(body->pageNumber).arg(fixedRef->recordIndex)
                        .arg(fixedRef->pageNumber).arg(fixedRef->recordMark);
            return false;
        });
        QVERIFY(job.end());
        QCOMPARE(job.pagesPrinted(), 4);
        QCOMPARE(seen, (QStringList{"used 0 cover 7/1 body -1/0 ref -1/0/0",
                                    "used 1 cover 7/1 body 7/2 ref 7/2/0",
                                    "used 2 cover 7/1 body 3/3 ref 7/3/0",
                                    "used 3 cover 7/1 body 11/4 ref 7/4/0"}));
    }

    void chosenRows_data()
    {
        QTest::addColumn<bool>("select");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("asked");
        // On screen the rows read 5, 1, 2, 3, 4; rows 2 and 5 are selected.
        QTest::newRow("Selected") << true << 0 << QStringList{code(4), code(1)} << true;
        QTest::newRow("Visible") << true << -1
                                 << QStringList{code(4), code(0), code(1), code(2), code(3)} << true;
        QTest::newRow("closed") << true << int(CInfoDlgWin::sAnswer::Closed) << QStringList() << true;
        QTest::newRow("no selection") << false << 0
                                      << QStringList{code(4), code(0), code(1), code(2), code(3)}
                                      << false;
    }

    // The item list's rows in their on-screen order; the question only when
    // something is selected, and closing it prints nothing.
    void chosenRows()
    {
        QFETCH(bool, select);
        QFETCH(int, answer);
        QFETCH(QStringList, expected);
        QFETCH(bool, asked);
        writeQrPage(0);
        CListWidget list(m_fx->storage.get(), &m_fx->settings, m_fx->data.get(), nullptr);
        CItemTable *table = list.m_table;
        table->setSortingEnabled(false);
        table->m_model->setContent(oneColumn(), {0, 1, 2, 3, 4}, false);
        table->verticalHeader()->moveSection(4, 0);
        if (select) {
            table->selectionModel()->select(table->model()->index(1, 0), QItemSelectionModel::Select);
            table->selectionModel()->select(table->model()->index(4, 0), QItemSelectionModel::Select);
        }
        QScopedPointer<CCustomReportWin> win(newManager());
        win->m_dlg->m_itemTable = list.m_table;
        const QString pdf = m_out.path() + "/rows.pdf";
        QFile::remove(pdf);
        QList<CInfoDlgWin::sAnswer> before;
        if (asked)
            before << CInfoDlgWin::sAnswer(answer);
        runPdf(win->m_dlg, pdf, before);
        const QStringList boxes = askedTitles();
        QCOMPARE(boxes.contains("Question|Print Items:"), asked);
        if (expected.isEmpty()) {
            QVERIFY(!QFile::exists(pdf));
            QVERIFY(openedUrls().isEmpty());
            return;
        }
        QStringList printed;
        for (const QStringList &page : pageCodes(pdf))
            printed << page.first();
        QCOMPARE(printed, expected);
    }

    // A row whose line number names no item ends the run before any output.
    void unknownRow()
    {
        writeQrPage(0);
        CListWidget list(m_fx->storage.get(), &m_fx->settings, m_fx->data.get(), nullptr);
        list.m_table->m_model->setContent(oneColumn(), {0, 1}, false);
        // The second row's item is gone: its line number names nothing now.
        m_fx->data->doc.items.at(1)->lineNo = 9999;
        QScopedPointer<CCustomReportWin> win(newManager());
        win->m_dlg->m_itemTable = list.m_table;
        const QString pdf = m_out.path() + "/unknown.pdf";
        runPdf(win->m_dlg, pdf);
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(openedUrls().isEmpty());
    }

    // An empty record list still completes the file and opens it.
    void emptyList()
    {
        writeQrPage(0);
        QScopedPointer<CCustomReportWin> win(newManager());
        pkSaveShot(win.data(), QStringLiteral("reportprint-manager.png"));
        const QString pdf = m_out.path() + "/empty.pdf";
        runPdf(win->m_dlg, pdf);
        QVERIFY(QFile::exists(pdf));
        QVERIFY(!pdfInfo(pdf, "Pages").isEmpty());
        QCOMPARE(openedUrls(), QStringList{pdf});
    }

    void pdfName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no suffix") << "out" << "out.pdf";
        QTest::newRow("pdf") << "out.pdf" << "out.pdf";
        QTest::newRow("txt") << "out.txt" << "out.txt";
    }

    void pdfName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        writeQrPage(1);
        QScopedPointer<CCustomReportWin> win(newManager());
        win->m_dlg->m_records = {0};
        QTemporaryDir dir;
        runPdf(win->m_dlg, dir.path() + "/" + chosen);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
        QCOMPARE(openedUrls(), QStringList{dir.path() + "/" + written});
        QCOMPARE(pdfInfo(dir.path() + "/" + written, "Pages").toInt(), 1);
    }

    // A desktop without a PDF viewer: the file is written all the same, and
    // the run ends by saying where it is.
    void pdfWithoutViewer()
    {
        writeQrPage(1);
        QScopedPointer<CCustomReportWin> win(newManager());
        win->m_dlg->m_records = {0};
        QTemporaryDir dir;
        const QString pdf = dir.path() + "/no viewer.pdf";
        CUiSeam::setOpenUrlFails(true);
        runPdf(win->m_dlg, pdf, {}, {CInfoDlgWin::sAnswer(0)});
        QCOMPARE(openedUrls(), QStringList{pdf});
        QCOMPARE(pdfInfo(pdf, "Pages").toInt(), 1);
        QCOMPARE(askedTitles().last(), "Information|No program to show this file was found.\r\n"
                                       "The file is saved as: " + QDir::toNativeSeparators(pdf));
        QCOMPARE(CInfoDlgWin::missingAnswers(), 0);
    }

    void pdfHandedToTheLauncher_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("told"); // the note's first line; empty: no note
        QTest::newRow("no PDF viewer (xdg-open ends with 3)") << 3 << "No program to show this file was found.";
        QTest::newRow("the viewer failed (4)") << 4 << "A program for this file was found, but it failed.";
        QTest::newRow("a viewer took it (0)") << 0 << QString();
    }
    // The manager's PDF handed to the desktop's launcher: when it ends
    // without a program for the file, or the one it found failed, the box
    // says so and where the file is.
    void pdfHandedToTheLauncher()
    {
        QFETCH(int, status);
        QFETCH(QString, told);
        writeQrPage(1);
        QScopedPointer<CCustomReportWin> win(newManager());
        win->m_dlg->m_records = {0};
        QTemporaryDir dir;
        const QString pdf = dir.path() + "/no viewer.pdf";
        CFakeLauncher launcher(status);
        QVERIFY(launcher.isReady());
        runPdf(win->m_dlg, pdf, {}, {CInfoDlgWin::sAnswer(0)});
        QCOMPARE(pdfInfo(pdf, "Pages").toInt(), 1);
        PK_TRY_WORK_VERIFY(qApp->findChildren<CUrlLauncher *>().isEmpty());
        QCOMPARE(launcher.arguments(), QStringList{pdf});
        const QStringList asked = askedTitles();
        QCOMPARE(asked.size(), told.isEmpty() ? 1 : 2); // the margins, then the note
        if (!told.isEmpty())
            QCOMPARE(asked.last(), "Information|" + told + "\r\nThe file is saved as: " + QDir::toNativeSeparators(pdf));
    }

    // Cancelled choosers and boxes end the run before anything exists.
    void cancelledQuestions()
    {
        writeQrPage(0);
        QScopedPointer<CCustomReportWin> win(newManager());
        win->m_dlg->m_records = {0, 1};
        CUiSeam::setScriptedPaths({{}});
        CInfoDlgWin::setScriptedAnswers({});
        win->m_dlg->OnPDF();
        QCOMPARE(askedTitles().size(), 0);

        const QString pdf = m_out.path() + "/margins.pdf";
        CUiSeam::setScriptedPaths({{pdf}});
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer::closed()});
        win->m_dlg->OnPDF();
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(openedUrls().isEmpty());
    }

    // Cancel during the run finishes the page, deletes the file and opens
    // nothing.
    void cancelRun()
    {
        writeQrPage(0);
        QScopedPointer<CCustomReportWin> win(newManager());
        for (int i = 0; i < kItems; ++i)
            win->m_dlg->m_records << i;
        bool clicked = false;
        // Posted: it runs at the first turn of the run's loop, its progress
        // window shown; no clock is involved.
        QTimer::singleShot(0, win.data(), [&]() {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *progress = qobject_cast<CProgressDialog *>(w);
                if (!progress || !progress->isVisible())
                    continue;
                QCOMPARE(progress->windowTitle(), QStringLiteral("Generating report..."));
                QCOMPARE(progress->size(), QSize(250, 110));
                auto *cancel = progress->findChild<QPushButton *>("reportCancel");
                QVERIFY(cancel);
                QCOMPARE(cancel->geometry(), QRect(160, 82, 80, 23));
                const QImage shot = pkSaveShot(progress, QStringLiteral("reportprint-progress.png"));
                QVERIFY(pkHasInk(shot, QRect(0, 0, 250, 60)));
                cancel->click();
                clicked = true;
            }
        });
        const QString pdf = m_out.path() + "/cancel.pdf";
        runPdf(win->m_dlg, pdf);
        QVERIFY(clicked);
        QVERIFY(win->m_dlg->m_stop);
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(openedUrls().isEmpty());
    }

    // A target that cannot be written is reported; nothing is opened and
    // nothing there is removed.
    void unwritableTarget()
    {
        writeQrPage(0);
        QScopedPointer<CCustomReportWin> win(newManager());
        win->m_dlg->m_records = {0, 1};
        const QString folder = m_out.path() + "/taken.pdf";
        QVERIFY(QDir().mkpath(folder));
        CUiSeam::setScriptedPaths({{folder}});
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0)});
        win->m_dlg->OnPDF();
        QCOMPARE(CInfoDlgWin::missingAnswers(), 0);
        QVERIFY(askedTitles().contains("Error|Can't create file!\r\n" + QString::fromLocal8Bit(std::strerror(EISDIR))));
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(openedUrls().isEmpty());
    }

    // A disk that fills up during the run: the printer still reports success,
    // the file itself tells. The error is shown, the cut file goes and
    // nothing is opened.
    void fullDiskIsReported()
    {
        writeQrPage(0);
        QScopedPointer<CCustomReportWin> win(newManager());
        for (int i = 0; i < kItems; ++i)
            win->m_dlg->m_records << i;
        CSmallDisk disk(m_out.path() + "/small", 4);
        PK_SMALL_DISK_OR_SKIP(disk);
        const QString pdf = disk.path() + "/full.pdf";
        CUiSeam::setScriptedPaths({{pdf}});
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0)});
        win->m_dlg->OnPDF();
        QCOMPARE(CInfoDlgWin::missingAnswers(), 0);
        QCOMPARE(askedTitles().last(), QStringLiteral("Error|Can't create file!\r\nThere is no room left on the disk."));
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(openedUrls().isEmpty());
    }

    // A good head over a cut body does not print a half-read document.
    void outputsSayWhy_data()
    {
        QTest::addColumn<bool>("print"); // printed to a file, not the PDF command
        QTest::addColumn<bool>("full");  // a full disk; a read-only folder otherwise
        QTest::addColumn<QString>("reason");
        QTest::newRow("PDF, read-only folder") << false << false << "The folder cannot be written.";
        QTest::newRow("PDF, full disk") << false << true << "There is no room left on the disk.";
        QTest::newRow("print to file, read-only folder") << true << false << "The folder cannot be written.";
        QTest::newRow("print to file, full disk") << true << true << "There is no room left on the disk.";
    }
    // The manager's outputs into a folder that cannot be written (a small
    // disk mounted read-only: the tests run as root) or onto a full disk
    // say why under their message; a PDF printed to a file that the disk
    // cut short is no success either.
    void outputsSayWhy()
    {
        QFETCH(bool, print);
        QFETCH(bool, full);
        QFETCH(QString, reason);
        writeQrPage(0);
        QScopedPointer<CCustomReportWin> win(newManager());
        for (int i = 0; i < kItems; ++i)
            win->m_dlg->m_records << i;
        CSmallDisk disk(m_out.path() + "/disk", 64);
        PK_SMALL_DISK_OR_SKIP(disk);
        QVERIFY(full ? disk.fill() : disk.setReadOnly(true));
        const QString pdf = disk.path() + "/out.pdf";
        if (print) {
            CUiSeam::setDialogHandler([&](QDialog *dialog) {
                auto *printDialog = qobject_cast<QPrintDialog *>(dialog);
                if (!printDialog)
                    return false;
                printDialog->printer()->setOutputFormat(QPrinter::PdfFormat);
                printDialog->printer()->setOutputFileName(pdf);
                printDialog->setResult(QDialog::Accepted);
                return true;
            });
            CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
            QTest::mouseClick(win->m_dlg->m_printButton, Qt::LeftButton);
        } else {
            runPdf(win->m_dlg, pdf, {}, {CInfoDlgWin::sAnswer(0)});
        }
        QCOMPARE(CInfoDlgWin::missingAnswers(), 0);
        QCOMPARE(askedTitles().last(), "Error|Can't create file!\r\n" + reason);
        QVERIFY(openedUrls().isEmpty());
    }

    void damagedReport()
    {
        writeQrPage(0);
        QFile file(m_folder + "report1.pkr");
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() - 40));
        file.close();
        QScopedPointer<CCustomReportWin> win(newManager());
        QCOMPARE(win->m_dlg->m_list->count(), 1);
        win->m_dlg->m_records = {0, 1};
        const QString pdf = m_out.path() + "/damaged.pdf";
        CUiSeam::setScriptedPaths({{pdf}});
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        win->m_dlg->OnPDF();
        QVERIFY(askedTitles().contains("Error|Can't open file!"));
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(openedUrls().isEmpty());
    }

    // A page without area is a damaged file: refused, nothing written.
    void zeroSizePage()
    {
        writeReport([](CReportPE &doc) {
            placeQr(doc.currentPage, 0, 0);
            doc.currentPage->width = 0;
        });
        QScopedPointer<CCustomReportWin> win(newManager());
        win->m_dlg->m_records = {0, 1, 2};
        const QString pdf = m_out.path() + "/zero.pdf";
        runPdf(win->m_dlg, pdf);
        QVERIFY(askedTitles().contains("Error|Can't open file!"));
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(openedUrls().isEmpty());
    }

    // The print dialog is drawn at the size its contents need with the
    // fonts it really uses: the "Printer" group's title stands clear of the
    // first row, every button and box has room for its text, and the
    // printer's name is shown whole.
    void printDialogRoomy()
    {
        writeQrPage(1);
        QScopedPointer<CCustomReportWin> win(newManager());
        win->m_dlg->m_records = {0};
        QStringList faults;
        bool seen = false;
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            auto *print = qobject_cast<QPrintDialog *>(dialog);
            if (!print)
                return false;
            seen = true;
            print->show();
            QApplication::processEvents();
            auto *group = print->findChild<QGroupBox *>(QStringLiteral("printerGroup"));
            auto *nameLabel = print->findChild<QLabel *>(QStringLiteral("label"));
            auto *printers = print->findChild<QComboBox *>(QStringLiteral("printers"));
            if (!group || !nameLabel || !printers) {
                faults << QStringLiteral("the print dialog's parts were not found");
                return true;
            }
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.textAlignment = group->alignment();
            option.lineWidth = 1;
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect title =
                group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
            const QRect name(nameLabel->mapTo(group, QPoint(0, 0)), nameLabel->size());
            if (title.intersects(name))
                faults << QStringLiteral("the group title (%1, %2, %3 x %4) lies over the first row at y %5")
                              .arg(title.x())
                              .arg(title.y())
                              .arg(title.width())
                              .arg(title.height())
                              .arg(name.y());
            for (QWidget *w : print->findChildren<QWidget *>()) {
                const bool framed = qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)
                                    || qobject_cast<QLineEdit *>(w);
                if (framed && w->isVisible() && w->height() < w->fontMetrics().height() + 4)
                    faults << QStringLiteral("%1 \"%2\" is %3 pixels high")
                                  .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                                  .arg(w->height());
            }
            const int nameWidth = printers->fontMetrics().horizontalAdvance(printers->currentText());
            if (printers->width() < nameWidth + 20)
                faults << QStringLiteral("the printer's name is cut: %1 pixels for %2").arg(printers->width()).arg(nameWidth);
            if (print->width() < print->minimumSizeHint().width() || print->height() < print->minimumSizeHint().height())
                faults << QStringLiteral("the dialog is smaller than its contents");
            const QImage shot = pkSaveShot(print, QStringLiteral("report-print-dialog.png"));
            if (!pkHasInk(shot, title))
                faults << QStringLiteral("the group title is not drawn");
            print->setResult(QDialog::Rejected);
            return true;
        });
        QTest::mouseClick(win->m_dlg->m_printButton, Qt::LeftButton);
        QVERIFY(seen);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // Print goes through the print dialog; a rejected dialog prints nothing.
    void printDialog_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("rejected") << false;
    }

    void printDialog()
    {
        QFETCH(bool, accept);
        writeQrPage(2);
        QScopedPointer<CCustomReportWin> win(newManager());
        win->m_dlg->m_records = {4, 5, 6};
        const QString pdf = m_out.path() + "/printed.pdf";
        QFile::remove(pdf);
        QString title;
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            auto *print = qobject_cast<QPrintDialog *>(dialog);
            if (!print)
                return false;
            title = print->windowTitle();
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(pdf);
            print->setResult(accept ? QDialog::Accepted : QDialog::Rejected);
            return true;
        });
        CInfoDlgWin::setScriptedAnswers({});
        QTest::mouseClick(win->m_dlg->m_printButton, Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("Print Report"));
        QCOMPARE(askedTitles().size(), 0); // no margins box when printing
        QVERIFY(openedUrls().isEmpty());
        QCOMPARE(QFile::exists(pdf), accept);
        if (!accept)
            return;
        QStringList printed;
        for (const QStringList &page : pageCodes(pdf))
            printed << page.first();
        QCOMPARE(printed, (QStringList{code(4), code(5)}));
    }
};

PK_TEST_MAIN(TestReportPrint)
#include "tst_reportprint.moc"
