// Item pages as PDF and in the print preview: one page per item, long items,
// nothing chosen, Cancel, narrow paper and only local things loaded.
#include "reportscase.h"

using namespace reportscase;

class TestReportItemPages : public QObject, public CReportsCase
{
    Q_OBJECT

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // ---- Item pages ----

    void itemPagesOnePerItem()
    {
        openItems(3);
        f.selectRows({0, 2});
        const QString path = f.path(QStringLiteral("items.pdf"));
        runItemPages([this]() { f.c()->m_actItemSavePdf->trigger(); }, path);
        // No Selected/Visible question: only the margins box.
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        keepPdf(path, QStringLiteral("report-items.pdf"));
        QCOMPARE(pdfPages(path), 2);
        QVERIFY(pdfInfo(path, QStringLiteral("Page size")).endsWith(QStringLiteral("(A4)")));
        QVERIFY(pdfText(path, 1, 1).contains(QStringLiteral("Item 01")));
        QVERIFY(pdfText(path, 2, 2).contains(QStringLiteral("Item 03")));
        QVERIFY(!pdfText(path).contains(QStringLiteral("Item 02")));
        QCOMPARE(openUrlCalls(), 1);
        // The run forgot its printer and painter and gave the busy flag back.
        QVERIFY(!f.c()->m_reportPrinter);
        QVERIFY(!f.c()->m_reportPainter);
        QVERIFY(!f.c()->m_busy);
        QVERIFY(!f.c()->m_progress->isVisible());
        // A late load of the page draws nothing.
        f.c()->OnGFPDFLoadFinished(true);
    }

    // Without a PDF viewer the pages are still written; the run ends by
    // saying where they are.
    void itemPagesWithoutViewer()
    {
        openItems(2);
        f.selectRows({1});
        const QString path = f.path(QStringLiteral("no viewer.pdf"));
        CUiSeam::setOpenUrlFails(true);
        runItemPages([this]() { f.c()->m_actItemSavePdf->trigger(); }, path, {Answer(0), Answer(0)});
        QCOMPARE(pdfPages(path), 1);
        QCOMPARE(openUrlCalls(), 1);
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        QCOMPARE(asked.size(), 2); // the margins, then the note
        QCOMPARE(asked.last().title, QStringLiteral("Information"));
        QCOMPARE(asked.last().text, noViewerText(path));
        QVERIFY(!f.c()->m_busy);
    }

    void itemPagesLongItem()
    {
        openItems(2);
        setTemplateHeight(3000);
        // The hub's full report without selection: every row, no question.
        const QString path = f.path(QStringLiteral("long"));
        runItemPages([this]() { f.c()->OnGenFullPDFReport(); }, path);
        const QString file = path + QStringLiteral(".pdf");
        QCOMPARE(pdfPages(file), 6);
        QVERIFY(pdfText(file, 1, 3).contains(QStringLiteral("Title Item 01")));
        QVERIFY(pdfText(file, 4, 4).contains(QStringLiteral("Title Item 02")));
        QVERIFY(!pdfText(file, 5, 6).contains(QStringLiteral("Item")));
    }

    void itemPagesNothingChosen()
    {
        openItems(3);
        CUiSeam::setScriptedPaths({});
        CInfoDlgWin::setScriptedAnswers({});
        f.c()->OnSavePDFItem();
        QVERIFY(!f.c()->m_reportRunning);
        QCOMPARE(CUiSeam::calls().size(), 0);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 0);
        // The margins box cancelled: nothing drawn, no file.
        f.selectRows({0});
        const QString path = f.path(QStringLiteral("none.pdf"));
        CUiSeam::setScriptedPaths({{path}});
        CInfoDlgWin::setScriptedAnswers({Answer(-1)});
        f.c()->OnSavePDFItem();
        QVERIFY(!f.c()->m_reportRunning);
        QVERIFY(!QFile::exists(path));
    }

    void itemPagesCancel()
    {
        openItems(5);
        CVuzerized *c = f.c();
        connect(c->m_progress->m_bar, &QProgressBar::valueChanged, c, [c](int value) {
            if (value == 2 && c->m_reportRunning)
                c->m_progress->cancel();
        });
        const QString path = f.path(QStringLiteral("cancel.pdf"));
        f.selectRows({0});
        // "Visible", then the margins.
        runItemPages([c]() { c->OnGenFullPDFReport(); }, path, {Answer(-1), Answer(0)});
        QCOMPARE(c->m_reportRowPos, 2);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(openUrlCalls(), 0);
        QVERIFY(!c->m_busy);
    }

    void printPreviewDrawsEveryPage()
    {
        openItems(3);
        f.selectRows({0, 1, 2});
        QVERIFY(f.c()->m_btnPrint->isEnabled());
        int previewPages = -1;
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            QPrintPreviewDialog *preview = qobject_cast<QPrintPreviewDialog *>(dialog);
            if (!preview)
                return false;
            QPrintPreviewWidget *widget = preview->findChild<QPrintPreviewWidget *>();
            widget->updatePreview();
            previewPages = widget->pageCount();
            return true;
        });
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        f.c()->m_btnPrint->click();
        QCOMPARE(previewPages, 3);
        QVERIFY(!f.c()->m_reportRunning);
        QVERIFY(!f.c()->m_reportPrinter);
        QCOMPARE(openUrlCalls(), 0);
        // Print with nothing selected: the preview opens with no page drawn.
        f.table()->clearSelection();
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        f.c()->m_actItemPrint->trigger();
        QCOMPARE(previewPages, 0);
    }

    // Paper narrower than 1,260 pixels: the page still gets drawn at scale 1.
    void itemPagesOnNarrowPaper()
    {
        openItems(2);
        f.selectRows({0, 1});
        setTemplateHeight(100);
        const QString path = f.path(QStringLiteral("narrow.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(300);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QSizeF(80, 120), QPageSize::Millimeter));
        f.c()->printPreview(&printer);
        QVERIFY(!f.c()->m_reportRunning);
        QCOMPARE(pdfPages(path), 2);
        QVERIFY(pdfText(path, 2, 2).contains(QStringLiteral("Title Item 02")));
    }

    void itemPagesLoadOnlyLocalThings()
    {
        openItems(2);
        CCannedServer server;
        server.page(QStringLiteral("/x.png"), CCannedServer::png(Qt::green, QSize(50, 50)), "image/png");
        const QString local = f.path(QStringLiteral("local.png"));
        QVERIFY(picture(Qt::blue, QSize(60, 40)).save(local));
        const QString guarded =
            QStringLiteral("<html><body><p>Title %%%VARtitle,1%%%</p>"
                           "<img src=\"http://%1/x.png\"><img src=\"%2\">"
                           "<script>document.write('SCRIPT RAN');</script></body></html>")
                .arg(server.host(), QUrl::fromLocalFile(local).toString());
        f.selectRows({0, 1});
        // Set after the selection, so that the item pane does not show it.
        f.c()->m_itemPreview->m_template = guarded;
        const QString path = f.path(QStringLiteral("guard.pdf"));
        runItemPages([this]() { f.c()->OnSavePDFItem(); }, path);
        // A sound run asks the server nothing at any pace; the pause only
        // gives a request a fault would send the time to arrive.
        QTest::qWait(200);
        QCOMPARE(server.requests, QStringList());
        const QString text = pdfText(path);
        QVERIFY(text.contains(QStringLiteral("Title Item 01")));
        QVERIFY(text.contains(QStringLiteral("Title Item 02")));
        QVERIFY(!text.contains(QStringLiteral("SCRIPT RAN")));
        // The local picture still loads (the refused one leaves WebKit's
        // small missing-picture sign).
        const QList<QSize> images = pdfImages(path);
        QCOMPARE(images.count(QSize(60, 40)), 2);
        QCOMPARE(images.count(QSize(50, 50)), 0);
    }
};

PK_TEST_MAIN(TestReportItemPages)
#include "tst_reportitempages.moc"
