// The PDF table at its limits: every row present, Cancel during the pages,
// the join of its parts, parts that can't be written, cell texts, rows taller
// than a page, repeated texts, the shipped sample and a full disk.
#include "reportscase.h"
#include "shippedsample.h"
#include "hangguard.h"
#include "reports/tableprinter.h"
#include "heapuse.h"
#include "platform/heaplimits.h"

#include <atomic>
#include <new>
#include <stdexcept>

using namespace reportscase;

namespace {
// The range of pages that the seam fails (-1: none), and how.
std::atomic<int> g_failingPart{-1};
std::atomic<bool> g_failWithoutMemory{false};
void failOnePart(int part)
{
    if (part != g_failingPart.load())
        return;
    if (g_failWithoutMemory.load())
        throw std::bad_alloc();
    throw std::runtime_error("the range's own reason");
}
} // namespace

class TestReportTableLimits : public QObject, public CReportsCase
{
    Q_OBJECT

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // A long table keeps every row, once and in order, under the heads
    // repeated on every page.
    void tableHoldsEveryRow()
    {
        const int rows = 1200;
        openItems(rows);
        const QString path = f.path(QStringLiteral("long.pdf"));
        CUiSeam::setScriptedPaths({{path}});
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        f.c()->genPDFReport();
        QCOMPARE(openUrlCalls(), 1);
        const int pages = pdfPages(path);
        QVERIFY2(pages > 10, qPrintable(QString::number(pages)));
        const QString text = pdfText(path);
        QRegularExpression title(QStringLiteral("Item (\\d+)"));
        QList<int> seen;
        for (QRegularExpressionMatchIterator it = title.globalMatch(text); it.hasNext();)
            seen << it.next().captured(1).toInt();
        // In the table's order ("Item 100" sorts after "Item 10").
        const QList<int> shown = titleNumbersShown();
        QCOMPARE(shown.size(), rows);
        QCOMPARE(seen, shown);
        // The heads on every page: "title" once per page.
        QCOMPARE(text.count(QRegularExpression(QStringLiteral("\\btitle\\b"))), pages);
        // The last page number is the page count.
        QVERIFY(squeezed(pdfText(path, pages, pages)).endsWith(QString::number(pages)));
        keepPdf(path, QStringLiteral("report-table-long.pdf"));
    }

    // While a table is written its pages' buffers stay in the heap; once
    // it is, the session's limits are back: a picture-sized block is kept
    // in a heap. (They were left at 128 KB, where every picture the list
    // drew was mapped and unmapped.)
    void tableLeavesTheSessionsHeapLimits()
    {
#if defined(PK_ADDRESS_SANITIZER) || !defined(__GLIBC__)
        QSKIP("the C library's own allocator is not the one in use");
#endif
        openItems(30);
        const QString path = f.path(QStringLiteral("short.pdf"));
        CUiSeam::setScriptedPaths({{path}});
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        f.c()->genPDFReport();
        QCOMPARE(openUrlCalls(), 1);
        QVERIFY(pdfPages(path) >= 1);
        QVERIFY(!pkMapsAlone(size_t(240 * 240 * 4)));
        QVERIFY(!pkMapsAlone(size_t(CHeapLimits::kMapAloneFrom - 64 * 1024)));
    }

    // Cancel while the pages are drawn: the partly written file goes, no
    // message, nothing opened, the busy flag given back. On a fast machine
    // every page may be drawn before the bar first moves past the reading;
    // the Cancel then comes with the bar's last step and must still hold.
    void tableCancelDuringPages_data()
    {
        QTest::addColumn<int>("pagesPerPart"); // 0: the table's own choice
        QTest::newRow("one file") << 0;
        QTest::newRow("joined parts") << 2;
    }
    void tableCancelDuringPages()
    {
        QFETCH(int, pagesPerPart);
        openItems(600);
        CVuzerized *c = f.c();
        c->m_tablePagesPerPart = pagesPerPart;
        connect(c->m_progress->m_bar, &QProgressBar::valueChanged, c, [c](int value) {
            if (value > 20)
                c->m_progress->cancel();
        });
        const QString path = f.path(QStringLiteral("cancelled.pdf"));
        CUiSeam::setScriptedPaths({{path}});
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        c->genPDFReport();
        QVERIFY(c->m_stopReport);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(openUrlCalls(), 0);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1); // the margins only
        QVERIFY(!c->m_busy);
        QVERIFY(!c->m_progress->isVisible());
        QCOMPARE(leftParts(), QStringList());
    }

    // A long table drawn in ranges of pages on several threads and joined:
    // the same text as the table written in one piece, every row once and
    // in order, the heads and the number on every page, and a file poppler
    // reads without a complaint; no part left behind.
    void tableJoinedFromParts_data()
    {
        QTest::addColumn<int>("pagesPerPart");
        QTest::newRow("a page a part") << 1;
        QTest::newRow("three pages a part") << 3;
        QTest::newRow("parts of unequal pages") << 6;
    }
    void tableJoinedFromParts()
    {
        QFETCH(int, pagesPerPart);
        const int rows = 700;
        openItems(rows, [](CDataFile *data) {
            // Some rows taller than the others, one taller than a page.
            QString words;
            for (int i = 1; i <= 900; ++i)
                words += QStringLiteral("w%1 ").arg(i);
            *data->doc.items[5]->values[F::FTitle].text() = QStringLiteral("Item 5 ") + words;
            for (int i = 40; i < 60; ++i)
                *data->doc.items[i]->values[F::FTitle].text() += QStringLiteral(" and a longer title to wrap in its column");
        });
        CVuzerized *c = f.c();
        const QString whole = f.path(QStringLiteral("whole.pdf")), joined = f.path(QStringLiteral("joined.pdf"));
        CUiSeam::setScriptedPaths({{whole}, {joined}});
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)});
        c->genPDFReport();
        c->m_tablePagesPerPart = pagesPerPart;
        c->genPDFReport();
        QCOMPARE(openUrlCalls(), 2);
        QVERIFY(!c->m_busy);
        QCOMPARE(leftParts(), QStringList());

        QCOMPARE(pdfComplaints(whole), QString());
        QCOMPARE(pdfComplaints(joined), QString());
        const int pages = pdfPages(whole);
        QVERIFY2(pages > 2 * pagesPerPart, qPrintable(QString::number(pages)));
        QCOMPARE(pdfPages(joined), pages);
        const QString text = pdfText(joined);
        QCOMPARE(text, pdfText(whole));
        // Every row once, in the table's order.
        QList<int> seen;
        QRegularExpression title(QStringLiteral("Item (\\d+)"));
        for (QRegularExpressionMatchIterator it = title.globalMatch(text); it.hasNext();)
            seen << it.next().captured(1).toInt();
        QCOMPARE(seen.size(), rows);
        QCOMPARE(seen, titleNumbersShown());
        QCOMPARE(text.count(QRegularExpression(QStringLiteral("\\bw\\d+\\b"))), 900);
        // Each page: the heads at the top, its number at the foot.
        for (int page = 1; page <= pages; ++page) {
            const QString onPage = squeezed(pdfText(joined, page, page));
            QVERIFY2(onPage.startsWith(QStringLiteral("title ")), qPrintable(onPage.left(80)));
            QVERIFY2(onPage.endsWith(QLatin1Char(' ') + QString::number(page)), qPrintable(onPage.right(80)));
        }
        keepPdf(joined, QStringLiteral("report-table-joined.pdf"));
    }

    // Parts that can't be written (the temporary folder is a file): the
    // error is shown, nothing is left at the target, nothing is opened.
    void tablePartsCantBeWritten_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("missing") << QStringLiteral("no/such/folder");
        QTest::newRow("a file") << QStringLiteral("plain");
    }
    void tablePartsCantBeWritten()
    {
        QFETCH(QString, folder);
        openItems(400);
        CVuzerized *c = f.c();
        c->m_tablePagesPerPart = 1;
        QFile plain(f.path(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QByteArray temporary = qgetenv("TMPDIR");
        qputenv("TMPDIR", f.path(folder).toUtf8());
        const QString path = f.path(QStringLiteral("failed.pdf"));
        CUiSeam::setScriptedPaths({{path}});
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)}); // margins, error
        c->genPDFReport();
        qputenv("TMPDIR", temporary);
        QCOMPARE(F::askedTexts().last(), QStringLiteral("Error: Can't create file!"));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(openUrlCalls(), 0);
        QVERIFY(!c->m_busy);
        QVERIFY(!c->m_progress->isVisible());
        QCOMPARE(leftParts(), QStringList());
    }

    // Cell texts as rich text shows them.
    void tableCellText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Moby Dick" << "Moby Dick";
        QTest::newRow("runs of blanks") << "  a \t\r\n b  " << "a b";
        QTest::newRow("line feeds") << "first\nsecond" << "first second";
        QTest::newRow("no-break space kept") << QString("a") + QChar(QChar::Nbsp) + "b"
                                            << QString("a") + QChar(QChar::Nbsp) + "b";
        QTest::newRow("markup as text") << "<b>x</b> &amp;" << "<b>x</b> &amp;";
        QTest::newRow("empty") << "" << QString(QChar(QChar::Nbsp));
        QTest::newRow("blank") << " \n " << QString(QChar(QChar::Nbsp));
        QTest::newRow("two blanks inside") << "a  b" << "a b";
        QTest::newRow("tab inside") << "a\tb" << "a b";
        QTest::newRow("blank then tab") << "a \tb" << "a b";
        QTest::newRow("trailing line feed") << "a b\n" << "a b";
        QTest::newRow("one letter") << "x" << "x";
        QTest::newRow("longer than shown") << QString(CTablePrinter::kMaxCellText + 5, QLatin1Char('x'))
                                           << QString(CTablePrinter::kMaxCellText, QLatin1Char('x'));
    }
    void tableCellText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(CTablePrinter::cellText(text), shown);
    }

    // A row taller than a page goes on over the next pages: every line of
    // it is printed, and the rows after it follow.
    void tableRowTallerThanAPage()
    {
        const QString path = f.path(QStringLiteral("tall.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A6));
        CTablePrinter table(&printer, {QStringLiteral("n"), QStringLiteral("words")}, -1);
        QString words;
        for (int i = 1; i <= 400; ++i)
            words += QStringLiteral("w%1 ").arg(i);
        table.addRow({QStringLiteral("first"), words});
        table.addRow({QStringLiteral("second"), QStringLiteral("short")});
        // A cell longer than the cap is cut, not refused.
        table.addRow({QStringLiteral("third"), QString(CTablePrinter::kMaxCellText + 500, QLatin1Char('x'))});
        const int pages = printAllPages(table, path);
        QVERIFY(pages > 0);
        QCOMPARE(pdfPages(path), pages);
        QVERIFY2(pages > 2, qPrintable(QString::number(pages)));
        QCOMPARE(table.rowsDrawn(), 3);
        const QString text = squeezed(pdfText(path));
        QRegularExpression word(QStringLiteral("\\bw(\\d+)\\b"));
        QSet<int> seen;
        for (QRegularExpressionMatchIterator it = word.globalMatch(text); it.hasNext();)
            seen << it.next().captured(1).toInt();
        QCOMPARE(seen.size(), 400);
        QVERIFY(text.indexOf(QStringLiteral("second")) > text.indexOf(QStringLiteral("w400")));
        QCOMPARE(text.count(QLatin1Char('x')), CTablePrinter::kMaxCellText);
    }

    // Columns repeat their values: every repeat is printed in its own row
    // and place, the same text wrapped in a narrow column and on one line in
    // a wide one, page after page.
    void tableRepeatedTexts()
    {
        const QString path = f.path(QStringLiteral("repeats.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A5));
        CTablePrinter table(&printer, {QStringLiteral("n"), QStringLiteral("shelf"), QStringLiteral("note"),
                                       QStringLiteral("wide")}, -1);
        const QString note = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta");
        QString wide;
        for (int i = 0; i < 12; ++i)
            wide += QStringLiteral("lengthy%1").arg(i);
        const int rows = 240;
        for (int i = 0; i < rows; ++i) {
            table.addRow({QStringLiteral("r%1").arg(i), i % 3 ? QStringLiteral("upper") : QStringLiteral("lower"),
                          i % 2 ? note : QStringLiteral("single"), i == 7 ? wide : note});
        }
        const int pages = printAllPages(table, path);
        QVERIFY(pages > 0);
        QCOMPARE(table.rowsDrawn(), rows);
        QVERIFY2(pages > 3, qPrintable(QString::number(pages)));
        const QString text = pdfText(path);
        QRegularExpression id(QStringLiteral("\\br(\\d+)\\b"));
        QList<int> seen, expected;
        for (QRegularExpressionMatchIterator it = id.globalMatch(text); it.hasNext();)
            seen << it.next().captured(1).toInt();
        for (int i = 0; i < rows; ++i)
            expected << i;
        QCOMPARE(seen, expected);
        QCOMPARE(text.count(QStringLiteral("lower")), rows / 3);
        QCOMPARE(text.count(QStringLiteral("upper")), rows - rows / 3);
        QCOMPARE(text.count(QStringLiteral("single")), rows / 2);
        // The note: in odd rows' narrow column, and in the wide column of
        // every row but one.
        QCOMPARE(text.count(QStringLiteral("theta")), rows / 2 + rows - 1);
        QCOMPARE(text.count(QStringLiteral("lengthy11")), 1);
    }

    // The texts are measured on workers while the rows come in, each text
    // once: a long word still widens every column it stands in, first seen
    // in another column, in the same row, or among the last rows, after
    // hundreds of other texts.
    void tableWidthsOfTextsMeasuredOnce_data()
    {
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("firstColumn");
        QTest::addColumn<int>("laterRow");
        QTest::addColumn<int>("laterColumn");
        QTest::newRow("another column, hundreds of rows later") << 0 << 1 << 700 << 2;
        QTest::newRow("another column, same row") << 3 << 1 << 3 << 2;
        QTest::newRow("same column, hundreds of rows later") << 0 << 2 << 700 << 2;
        QTest::newRow("both among the last rows") << 798 << 2 << 799 << 1;
    }
    void tableWidthsOfTextsMeasuredOnce()
    {
        QFETCH(int, firstRow);
        QFETCH(int, firstColumn);
        QFETCH(int, laterRow);
        QFETCH(int, laterColumn);
        const QString path = f.path(QStringLiteral("measured.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        CTablePrinter table(&printer, {QStringLiteral("n"), QStringLiteral("left"), QStringLiteral("right")}, -1);
        // One word, too long for a column that only its other texts sized.
        QString word;
        for (int i = 0; i < 4; ++i)
            word += QStringLiteral("lengthy%1").arg(i);
        const int rows = 800;
        for (int i = 0; i < rows; ++i) {
            QStringList texts{QStringLiteral("r%1").arg(i), QStringLiteral("w%1").arg(i), QStringLiteral("x%1").arg(i)};
            if (i == firstRow)
                texts[firstColumn] = word;
            if (i == laterRow)
                texts[laterColumn] = word;
            table.addRow(texts);
        }
        const int pages = printAllPages(table, path);
        QVERIFY(pages > 0);
        QCOMPARE(table.rowsDrawn(), rows);
        // Whole wherever it stands: a column too narrow for it would break it.
        QCOMPARE(pdfText(path).count(word), 2);
    }

    // The shipped sample through the hub's PDF table: every book with its
    // cover, as the program installs it.
    void tableOfTheShippedSample_data()
    {
        QTest::addColumn<int>("pagesPerPart"); // 0: the table's own choice
        QTest::newRow("one file") << 0;
        QTest::newRow("joined parts") << 1;
    }
    void tableOfTheShippedSample()
    {
        QFETCH(int, pagesPerPart);
        const QString folder = f.path(QStringLiteral("sample"));
        QVERIFY(!pkOpenShippedSample(f.c(), folder).isEmpty());
        PK_TRY_WORK_VERIFY(!f.c()->m_storage->thumbnailsPending());
        f.table()->clearSelection();
        const int rows = f.table()->rowCount();
        QVERIFY(rows > 0);

        const QString path = f.path(QStringLiteral("sample.pdf"));
        f.c()->m_tablePagesPerPart = pagesPerPart;
        if (pagesPerPart > 0) {
            // A short page, so that the books fill several.
            f.c()->m_settings->marginTop = 90;
            f.c()->m_settings->marginBottom = 90;
        }
        chooseInHub(CReportDlg::PdfTable);
        CUiSeam::setScriptedPaths({{path}});
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        f.c()->OnReport();
        QCOMPARE(openUrlCalls(), 1);
        QCOMPARE(pdfComplaints(path), QString());
        if (pagesPerPart > 0)
            QVERIFY2(pdfPages(path) > 1, "the sample fills more than one part");
        keepPdf(path, QStringLiteral("report-table-sample.pdf"));
        const QString text = squeezed(pdfText(path));
        for (const CDataFile::slinedata *item : f.data()->doc.items)
            QVERIFY2(text.contains(squeezed(*item->values.at(0).text())), qPrintable(*item->values.at(0).text()));
        // One cover a book, fitted into the 80 pixels' box.
        const QList<QSize> images = pdfImages(path);
        QCOMPARE(images.size(), rows);
        for (const QSize &size : images)
            QVERIFY(size.width() <= 80 && size.height() <= 80 && qMax(size.width(), size.height()) == 80);
    }

    // A range of pages whose drawing fails (what a failed allocation on its
    // thread does; here the seam throws) fails the table at once with its
    // reason, wherever the range is drawn: on a worker, by the thread that
    // joins the ranges, or as the only range straight into the target. The
    // box says why; nothing is left at the target or in the temporary
    // folder; the window is free again.
    void tableRangeFailureIsTold_data()
    {
        QTest::addColumn<int>("pagesPerPart"); // 0: the table's own choice, one range
        QTest::addColumn<int>("failingPart");
        QTest::addColumn<bool>("noMemory");
        QTest::newRow("the first of many") << 1 << 0 << false;
        QTest::newRow("a later one") << 1 << 3 << false;
        QTest::newRow("out of memory") << 2 << 1 << true;
        QTest::newRow("the only range") << 0 << 0 << false;
    }
    void tableRangeFailureIsTold()
    {
        QFETCH(int, pagesPerPart);
        QFETCH(int, failingPart);
        QFETCH(bool, noMemory);
        CHangGuard guard(QStringLiteral("the PDF table with a failing range"));
        openItems(pagesPerPart > 0 ? 400 : 20);
        CVuzerized *c = f.c();
        c->m_tablePagesPerPart = pagesPerPart;
        g_failingPart = failingPart;
        g_failWithoutMemory = noMemory;
        CTablePrinter::setPartHook(failOnePart);
        const QString path = f.path(QStringLiteral("failed.pdf"));
        CUiSeam::setScriptedPaths({{path}});
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)}); // margins, error
        c->genPDFReport();
        CTablePrinter::setPartHook(nullptr);
        const QString reason = noMemory ? QStringLiteral("There is not enough memory.")
                                        : QStringLiteral("the range's own reason");
        QCOMPARE(F::askedTexts().last(),
                 QStringLiteral("Error: Can't create file!\r\nA part of the table could not be drawn: ") + reason);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(openUrlCalls(), 0);
        QVERIFY(!c->m_busy);
        QVERIFY(!c->m_progress->isVisible());
        QCOMPARE(leftParts(), QStringList());

        // The next table is written whole.
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        CUiSeam::setScriptedPaths({{path}});
        c->genPDFReport();
        QCOMPARE(openUrlCalls(), 1);
        QCOMPARE(pdfComplaints(path), QString());
    }

    void fullDiskIsReported_data()
    {
        QTest::addColumn<bool>("table");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("pagesPerPart"); // of the table; 0: its own choice
        QTest::newRow("table") << true << 3 << 0;
        QTest::newRow("table joined from parts") << true << 200 << 1;
        QTest::newRow("item pages") << false << 3 << 0;
    }
    void fullDiskIsReported()
    {
        QFETCH(bool, table);
        QFETCH(int, items);
        QFETCH(int, pagesPerPart);
        openItems(items);
        f.c()->m_tablePagesPerPart = pagesPerPart;
        CSmallDisk disk(f.path(QStringLiteral("small")), 4);
        PK_SMALL_DISK_OR_SKIP(disk);
        const QString mount = disk.path();
        const QString path = mount + QStringLiteral("/out.pdf");
        CUiSeam::setScriptedPaths({{path}});
        if (table) {
            CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)}); // margins, error
            f.c()->genPDFReport();
        } else {
            setTemplateHeight(3000);
            f.selectRows({0, 1, 2});
            CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)});
            f.c()->OnSavePDFItem();
            PK_TRY_WORK_VERIFY(!f.c()->m_reportRunning);
        }
        QCOMPARE(F::askedTexts().last(), QStringLiteral("Error: Can't create file!\r\nThere is no room left on the disk."));
        QCOMPARE(openUrlCalls(), 0);
        QVERIFY(!QFile::exists(path));
        QVERIFY(!f.c()->m_busy);
        QCOMPARE(leftParts(), QStringList());
    }
};

PK_TEST_MAIN(TestReportTableLimits)
#include "tst_reporttablelimits.moc"
