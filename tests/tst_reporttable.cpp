// The PDF table: columns and values, the choice of rows, names and an empty
// table, read back with pdftotext.
#include "reportscase.h"

#include "fakelauncher.h"
#include "seams/urllauncher.h"

using namespace reportscase;

class TestReportTable : public QObject, public CReportsCase
{
    Q_OBJECT

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // ---- The PDF table ----

    void tableColumnsAndValues()
    {
        openWithRatings();
        CStorage *storage = f.c()->m_storage;
        // Item 04 has two pictures; the table shows both thumbnails.
        CDataFile::slinedata *item = f.data()->doc.items.at(3);
        const QImage wide = picture(Qt::red, QSize(400, 200)), tall = picture(Qt::blue, QSize(100, 300));
        item->values[F::FImages].imageList()->images << storage->addImage(&wide, QStringLiteral("w.png"))
                                                     << storage->addImage(&tall, QStringLiteral("t.png"));
        storage->settings.previewPictures = 2;
        f.c()->reloadItemThumbs(3, true);
        PK_TRY_WORK_COMPARE(storage->getThumbImage(3).size(), 2);

        // Price moves to the front; count is hidden.
        QHeaderView *header = f.table()->horizontalHeader();
        int price = -1, count = -1;
        for (int column = 0; column < header->count(); ++column) {
            const QString title = f.table()->model()->headerData(column, Qt::Horizontal).toString();
            price = title == QLatin1String("price") ? column : price;
            count = title == QLatin1String("count") ? column : count;
        }
        header->moveSection(header->visualIndex(price), 0);
        header->hideSection(count);

        const QString path = f.path(QStringLiteral("table"));
        CUiSeam::setScriptedPaths({{path}});
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        f.c()->genPDFReport();
        keepPdf(path + QStringLiteral(".pdf"), QStringLiteral("report-table.pdf"));
        const QString text = pdfText(path + QStringLiteral(".pdf"));
        QStringList lines = text.split(QLatin1Char('\n'));
        const QString head = squeezed(lines.value(lines.indexOf(QRegularExpression(QStringLiteral(".*price.*")))));
        QCOMPARE(head, QStringLiteral("price title id rating thumb"));
        QVERIFY(!text.contains(QStringLiteral("count")));
        QVERIFY2(text.contains(QString(3, QChar(0x2606))), qPrintable(text));
        QVERIFY(!text.contains(QChar(0x2605)));
        QVERIFY(text.contains(QStringLiteral("Tom & <b>Jerry</b>")));
        QVERIFY(text.contains(QStringLiteral("<img src=\"file:///etc/hostname\"> x < y")));
        // Only the two thumbnails: the img text in a value loaded nothing.
        const QList<QSize> images = pdfImages(path + QStringLiteral(".pdf"));
        QCOMPARE(images.size(), 2);
        for (const QSize &size : images)
            QVERIFY2(size.width() <= 80 && size.height() <= 80, qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
        QCOMPARE(openUrlCalls(), 1);
        QCOMPARE(CUiSeam::calls().last().url, QUrl::fromLocalFile(path + QStringLiteral(".pdf")));
    }

    void tableRowChoice_data()
    {
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<QStringList>("titles"); // empty: nothing written
        const QList<Answer> margins{Answer(0)};
        QTest::newRow("selected") << (QList<Answer>{Answer(0)} + margins)
                                  << QStringList{"Item 02", "Item 04"};
        QTest::newRow("visible") << (QList<Answer>{Answer(-1)} + margins)
                                 << QStringList{"Item 01", "Item 02", "Item 03", "Item 04"};
        QTest::newRow("question closed") << QList<Answer>{Answer::closed()} << QStringList();
        QTest::newRow("margins cancelled") << QList<Answer>{Answer(0), Answer(-1)} << QStringList();
    }
    void tableRowChoice()
    {
        QFETCH(QList<Answer>, answers);
        QFETCH(QStringList, titles);
        openItems(4);
        f.selectRows({1, 3});
        const QString path = f.path(QStringLiteral("rows.pdf"));
        CUiSeam::setScriptedPaths({{path}});
        CInfoDlgWin::setScriptedAnswers(answers);
        f.c()->genPDFReport();
        QCOMPARE(QFile::exists(path), !titles.isEmpty());
        QCOMPARE(openUrlCalls(), titles.isEmpty() ? 0 : 1);
        QVERIFY(!f.c()->m_progress->isVisible());
        QVERIFY(!f.c()->m_busy);
        if (titles.isEmpty())
            return;
        const QString text = pdfText(path);
        for (int i = 1; i <= 4; ++i) {
            const QString title = QStringLiteral("Item 0%1").arg(i);
            QCOMPARE(text.contains(title), titles.contains(title));
        }
    }

    void tableNamesAndEmptyTable()
    {
        openItems(0);
        // A name with another suffix is kept as it is.
        const QString path = f.path(QStringLiteral("list.txt"));
        CUiSeam::setScriptedPaths({{path}});
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        f.c()->genPDFReport();
        QVERIFY(!QFile::exists(path + QStringLiteral(".pdf")));
        QCOMPARE(pdfPages(path), 1);
        // The header row only (and the page number the toolkit adds).
        QCOMPARE(squeezed(pdfText(path)), QStringLiteral("title price count id thumb 1"));
        // No name chosen: nothing asked, nothing written.
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths(QList<QStringList>{QStringList()});
        f.c()->genPDFReport();
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 0);
    }

    // A desktop without a PDF viewer: the table is written all the same and
    // the user learns where, instead of nothing happening.
    void tableWithoutViewer()
    {
        openItems(2);
        const QString path = f.path(QStringLiteral("no viewer.pdf"));
        CUiSeam::setScriptedPaths({{path}});
        CUiSeam::setOpenUrlFails(true);
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)});
        f.c()->genPDFReport();
        QCOMPARE(openUrlCalls(), 1);
        QVERIFY(pdfText(path).contains(QStringLiteral("Item 02")));
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        QCOMPARE(asked.size(), 2); // the margins, then the note
        QCOMPARE(asked.last().title, QStringLiteral("Information"));
        QCOMPARE(asked.last().text, noViewerText(path));
        QVERIFY(!f.c()->m_busy);
    }

    void tableHandedToTheLauncher_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("told");
        QTest::newRow("no PDF viewer (xdg-open ends with 3)") << 3 << true;
        QTest::newRow("a viewer took it (0)") << 0 << false;
    }
    // The PDF List Report chosen in the report hub, handed to the desktop's
    // launcher: when the launcher ends without a program for the file, the
    // box says where the file is; when one took it, nothing more is said.
    void tableHandedToTheLauncher()
    {
        QFETCH(int, status);
        QFETCH(bool, told);
        openItems(2);
        CFakeLauncher launcher(status);
        QVERIFY(launcher.isReady());
        const QString path = f.path(QStringLiteral("no viewer.pdf"));
        chooseInHub(CReportDlg::PdfTable);
        CUiSeam::setScriptedPaths({{path}});
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)});
        f.c()->m_actReport->trigger();
        QVERIFY(pdfText(path).contains(QStringLiteral("Item 02")));
        PK_TRY_WORK_VERIFY(qApp->findChildren<CUrlLauncher *>().isEmpty());
        QCOMPARE(launcher.arguments(), QStringList{path});
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        QCOMPARE(asked.size(), told ? 2 : 1); // the margins, then the note
        if (told) {
            QCOMPARE(asked.last().title, QStringLiteral("Information"));
            QCOMPARE(asked.last().text, noViewerText(path));
        }
        QVERIFY(!f.c()->m_busy);
    }
};

PK_TEST_MAIN(TestReportTable)
#include "tst_reporttable.moc"
