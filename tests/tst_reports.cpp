// The report hub, the PDF table and the item pages as PDF and in the print
// preview, checked through the main window with poppler's pdftotext,
// pdfinfo and pdfimages as independent readers of what was written.
#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QToolButton>
#include <QWebPage>

#include "cannedserver.h"
#include "collection/storage.h"
#include "itemcommandsfixture.h"
#include "itempane/itempreview.h"
#include "platform/diskutils.h"
#include "reports/customreport.h"
#include "reports/customreportwin.h"
#include "reports/reportdlg.h"
#include "reports/reportdlgwin.h"
#include "reports/tableprinter.h"
#include "reports/wizardcontentlist.h"
#include "reports/wizardcontentlistwin.h"
#include "screenshot.h"
#include "smalldisk.h"
#include "settings/appsettings.h"
#include "testenv.h"
#include "widgets/progressdialog.h"

namespace {
typedef CItemCommandsFixture F;
typedef CInfoDlgWin::sAnswer Answer;

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Writes the table into the file with the printer's page layout; the page
// count, or -1 when the file was not written whole.
int printAllPages(CTablePrinter &table, const QString &path)
{
    const std::atomic<bool> stop(false);
    return table.write(path, stop) == CTablePrinter::Written ? table.pagesWritten() : -1;
}

QString pdfText(const QString &path, int first = 0, int last = 0)
{
    QStringList arguments{QStringLiteral("-layout")};
    if (first > 0)
        arguments << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l")
                  << QString::number(last);
    return run(QStringLiteral("pdftotext"), arguments << path << QStringLiteral("-"));
}

// The letters on a picture's red badge, each read as a grid of 3 x 5 cells
// ("X" inked, "." not), rows joined by "/". A letter is a run of columns
// holding light pixels inside the badge.
QStringList badgeLetters(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    auto isRed = [](QColor c) { return c.alpha() > 200 && c.red() > 150 && c.green() < 90 && c.blue() < 90; };
    auto isLight = [](QColor c) { return c.alpha() > 200 && c.red() > 200 && c.green() > 200 && c.blue() > 200; };
    QRect badge;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isRed(image.pixelColor(x, y)))
                badge |= QRect(x, y, 1, 1);
    QStringList letters;
    if (badge.isEmpty())
        return letters;
    auto inked = [&](const QRect &area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (isLight(image.pixelColor(x, y)))
                    return true;
        return false;
    };
    const QRect inner = badge.adjusted(1, 1, -1, -1);
    int x = inner.left();
    while (x <= inner.right()) {
        if (!inked(QRect(x, inner.top(), 1, inner.height()))) {
            ++x;
            continue;
        }
        int end = x;
        while (end + 1 <= inner.right() && inked(QRect(end + 1, inner.top(), 1, inner.height())))
            ++end;
        QRect letter;
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            if (inked(QRect(x, y, end - x + 1, 1)))
                letter |= QRect(x, y, end - x + 1, 1);
        QStringList rows;
        for (int r = 0; r < 5; ++r) {
            QString row;
            for (int c = 0; c < 3; ++c) {
                const int left = letter.left() + c * letter.width() / 3;
                const int right = letter.left() + (c + 1) * letter.width() / 3 - 1;
                const int top = letter.top() + r * letter.height() / 5;
                const int bottom = letter.top() + (r + 1) * letter.height() / 5 - 1;
                row += inked(QRect(QPoint(left, top), QPoint(right, bottom))) ? QLatin1Char('X')
                                                                              : QLatin1Char('.');
            }
            rows << row;
        }
        letters << rows.join(QLatin1Char('/'));
        x = end + 1;
    }
    return letters;
}

QString pdfInfo(const QString &path, const QString &key)
{
    for (const QString &line : run(QStringLiteral("pdfinfo"), {path}).split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    }
    return QString();
}

int pdfPages(const QString &path)
{
    return pdfInfo(path, QStringLiteral("Pages")).toInt();
}

// What poppler says is wrong with the file (empty: nothing).
QString pdfComplaints(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardError());
}

// Parts of a table drawn on several threads that are still in the
// temporary folder.
QStringList leftParts()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("table-*.pdf"), QStringLiteral(".table.pdf.*.pkpart")},
                                            QDir::Files | QDir::Hidden);
}

// Width and height of each picture in the file.
QList<QSize> pdfImages(const QString &path)
{
    QList<QSize> sizes;
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList cells = lines.at(i).simplified().split(QLatin1Char(' '));
        if (cells.size() > 4)
            sizes << QSize(cells.at(3).toInt(), cells.at(4).toInt());
    }
    return sizes;
}

// The words of a pdftotext line, blanks squeezed.
QString squeezed(const QString &text)
{
    return text.simplified();
}

// Keeps a copy of a written PDF for a person to look at (PK_SCREENSHOT_DIR).
void keepPdf(const QString &path, const QString &name)
{
    const QByteArray dir = qgetenv("PK_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QFile::copy(path, QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
}

int openUrlCalls()
{
    int count = 0;
    for (const CUiSeam::sCall &call : CUiSeam::calls())
        count += call.function == QLatin1String("openUrl");
    return count;
}

// Answers the next hub with a press of the button of code (0: close it).
void chooseInHub(int code, QSet<int> *offered = nullptr)
{
    CUiSeam::setDialogHandler([=](QDialog *dialog) {
        CReportDlgWin *hub = qobject_cast<CReportDlgWin *>(dialog);
        if (!hub)
            return false;
        if (offered) {
            for (int c = CReportDlg::PdfTable; c <= CReportDlg::CardsWizard; ++c) {
                if (hub->m_dlg->button(c)->isEnabled())
                    offered->insert(c);
            }
        }
        if (code > 0)
            hub->m_dlg->button(code)->click();
        return true;
    });
}

QImage picture(QColor colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}
} // namespace

Q_DECLARE_METATYPE(CInfoDlgWin::sAnswer)

class TestReports : public QObject
{
    Q_OBJECT
    F f;

    // Opens the fixture collection with nothing selected in the table.
    void openItems(int count, const std::function<void(CDataFile *)> &change = nullptr)
    {
        f.writeAndOpen(count, change);
        f.table()->clearSelection();
    }

    // A template of fixed height that shows the item's title.
    void setTemplateHeight(int height)
    {
        f.c()->m_itemPreview->m_template =
            QStringLiteral("<html><body style=\"margin:0\"><div style=\"height:%1px\">"
                           "<p>Title %%%VARtitle,1%%%</p></div></body></html>").arg(height);
    }

    // Runs an item-page command to path and waits until the run ended.
    void runItemPages(const std::function<void()> &command, const QString &path,
                      const QList<Answer> &answers = {Answer(0)}) // the margins
    {
        CUiSeam::setScriptedPaths({{path}});
        CInfoDlgWin::setScriptedAnswers(answers);
        command();
        QTRY_VERIFY_WITH_TIMEOUT(!f.c()->m_reportRunning, 60000);
    }

    // The numbers of the items' titles ("Item 12 ..."), in the table's order.
    QList<int> titleNumbersShown()
    {
        const QAbstractItemModel *model = f.table()->model();
        int titleColumn = -1;
        for (int column = 0; column < model->columnCount(); ++column) {
            if (model->headerData(column, Qt::Horizontal).toString() == QLatin1String("title"))
                titleColumn = column;
        }
        QList<int> shown;
        for (int visual = 0; visual < model->rowCount(); ++visual) {
            const int row = f.table()->verticalHeader()->logicalIndex(visual);
            shown << model->index(row, titleColumn).data().toString().section(QLatin1Char(' '), 1, 1).toInt();
        }
        return shown;
    }

    void openWithRatings()
    {
        openItems(4, [](CDataFile *data) {
            // The rating and the cover picture are listed too.
            data->doc.fields[F::FRating].listAvailable = 1;
            data->doc.fields[F::FRating].listPos = 5;
            data->doc.fields[F::FThumb].listAvailable = 1;
            data->doc.fields[F::FThumb].listPos = 6;
            *data->doc.items[0]->values[F::FRating].integer() = 3;
            *data->doc.items[1]->values[F::FTitle].text() = QStringLiteral("Tom & <b>Jerry</b>");
            *data->doc.items[2]->values[F::FTitle].text() =
                QStringLiteral("<img src=\"file:///etc/hostname\"> x < y");
        });
    }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // ---- The hub ----

    void hubResults_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("marksModified");
        QTest::newRow("closed") << -1 << false;
        QTest::newRow("pdf table") << 1 << false;
        QTest::newRow("html") << 2 << false;
        QTest::newRow("advanced") << 3 << true;
        QTest::newRow("full report") << 4 << false;
        QTest::newRow("checklist") << 5 << true;
        QTest::newRow("cards") << 6 << true;
    }
    void hubResults()
    {
        QFETCH(int, code);
        QFETCH(bool, marksModified);
        openItems(2);
        f.data()->local.modified = false;
        CReportDlgWin window(f.data(), f.c()->m_settings, f.c());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Escape, Return and Enter leave the hub open and choose nothing.
        for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return), int(Qt::Key_Enter)}) {
            QTest::keyClick(&window, Qt::Key(key));
            QTest::keyClick(window.m_dlg->m_btnPdf, Qt::Key(key));
        }
        QVERIFY(window.isVisible());
        QCOMPARE(window.m_dlg->m_result, -1);
        if (code > 0)
            window.m_dlg->button(code)->click();
        else
            window.close();
        QVERIFY(!window.isVisible());
        QCOMPARE(window.m_dlg->m_result, code);
        QCOMPARE(f.data()->local.modified, marksModified);
    }

    void hubLooksAndTranslates()
    {
        openItems(2);
        CReportDlgWin window(f.data(), f.c()->m_settings, f.c(), CVuzerized::availableReports());
        QCOMPARE(window.size(), QSize(544, 342));
        QCOMPARE(window.windowTitle(), QStringLiteral("Report manager"));
        QCOMPARE(window.m_dlg->m_btnFull->text(), QStringLiteral("Full report\r\nfor all visible items"));
        QCOMPARE(window.m_dlg->m_btnPdf->pos(), QPoint(16, 199));
        QCOMPARE(window.m_dlg->m_btnCards->pos(), QPoint(368, 32));
        // The six pictures come from the program data as shipped.
        QCOMPARE(f.c()->m_settings->imagesFolder, pkTestDataFolder() + QStringLiteral("images/"));
        for (int code = 1; code <= 6; ++code) {
            QToolButton *button = window.m_dlg->button(code);
            QVERIFY2(!button->icon().pixmap(64, 64).isNull(), qPrintable(button->text()));
        }
        // The two PDF outputs' badges read "PDF".
        const QStringList pdf = {"XXX/X.X/XXX/X../X..", "XX./X.X/X.X/X.X/XX.", "XXX/X../XXX/X../X.."};
        for (QToolButton *button : {window.m_dlg->m_btnPdf, window.m_dlg->m_btnFull})
            QCOMPARE(badgeLetters(button->icon().pixmap(64, 64).toImage()), pdf);
        // Every output is offered.
        for (int code = 1; code <= 6; ++code)
            QVERIFY(window.m_dlg->button(code)->isEnabled());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage shot = pkSaveShot(&window, QStringLiteral("report-hub.png"));
        QVERIFY(pkHasInk(shot, QRect(16, 5, 300, 25)));
        QVERIFY(pkHasInk(shot, QRect(16, 168, 300, 25)));
    }

    // ---- The Report command ----

    void reportCommandDispatches()
    {
        openItems(3);
        CVuzerized *c = f.c();
        QVERIFY(c->m_actReport->isEnabled());

        // Closing the hub runs nothing; the auto-save that fell due meanwhile
        // runs as the command ends.
        QSet<int> offered;
        bool busyInHub = false;
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            if (!qobject_cast<CReportDlgWin *>(dialog))
                return false;
            busyInHub = c->m_busy;
            c->OnSaveAfterClosing();
            for (int code = 1; code <= 6; ++code) {
                if (qobject_cast<CReportDlgWin *>(dialog)->m_dlg->button(code)->isEnabled())
                    offered.insert(code);
            }
            return true;
        });
        CUiSeam::setScriptedPaths({});
        c->m_actReport->trigger();
        QVERIFY(busyInHub);
        QVERIFY(!c->m_busy);
        QVERIFY(!f.data()->autoSavePending);
        QCOMPARE(offered, (QSet<int>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(CUiSeam::calls().size(), 0);

        // 2: the HTML site asks for its folder (cancelled here: nothing written).
        chooseInHub(CReportDlg::HtmlSite);
        c->OnReport();
        QCOMPARE(CUiSeam::calls().size(), 1);
        QCOMPARE(CUiSeam::calls().at(0).caption, QStringLiteral("Save folder"));
        QVERIFY(!c->m_busy);

        // 5 and 6: the wizard in checklist and in cards mode.
        for (const int code : {int(CReportDlg::ChecklistWizard), int(CReportDlg::CardsWizard)}) {
            int wizardMode = -1;
            CUiSeam::setDialogHandler([&](QDialog *dialog) {
                if (CReportDlgWin *hub = qobject_cast<CReportDlgWin *>(dialog)) {
                    hub->m_dlg->button(code)->click();
                    return true;
                }
                if (CWizardContentListWin *wizard = qobject_cast<CWizardContentListWin *>(dialog)) {
                    wizardMode = wizard->m_dlg->m_mode;
                    return true;
                }
                return false;
            });
            c->OnReport();
            QCOMPARE(wizardMode, code == CReportDlg::ChecklistWizard ? 0 : 1);
            QVERIFY(!c->m_busy);
        }

        // 3: the report manager over the item table.
        QTableView *managerTable = nullptr;
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            if (CReportDlgWin *hub = qobject_cast<CReportDlgWin *>(dialog)) {
                hub->m_dlg->OnAdvReport();
                return true;
            }
            if (CCustomReportWin *manager = qobject_cast<CCustomReportWin *>(dialog)) {
                managerTable = manager->m_dlg->m_itemTable;
                return true;
            }
            return false;
        });
        c->OnReport();
        QCOMPARE(managerTable, static_cast<QTableView *>(c->m_listWidget->m_table));

        // 1: the PDF table (no selection: no question, every row).
        chooseInHub(CReportDlg::PdfTable);
        const QString table = f.path(QStringLiteral("table.pdf"));
        CUiSeam::setScriptedPaths({{table}});
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        c->OnReport();
        QVERIFY(!c->m_busy);
        QVERIFY(pdfText(table).contains(QStringLiteral("Item 03")));
        QCOMPARE(openUrlCalls(), 1);

        // 4: the item pages go on after the command returned, with auto-save
        // suspended until the last page; a save that fell due runs then.
        chooseInHub(CReportDlg::ItemPages);
        const QString pages = f.path(QStringLiteral("pages.pdf"));
        CUiSeam::setScriptedPaths({{pages}});
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        c->OnReport();
        QVERIFY(c->m_reportRunning);
        QVERIFY(c->m_busy);
        c->OnSaveAfterClosing();
        QTRY_VERIFY_WITH_TIMEOUT(!c->m_reportRunning, 60000);
        QVERIFY(!c->m_busy);
        QVERIFY(!f.data()->autoSavePending);
        QCOMPARE(pdfPages(pages), 3);
        QCOMPARE(openUrlCalls(), 2);
    }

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
        QTRY_COMPARE(storage->getThumbImage(3).size(), 2);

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
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Classic Books")));
        const QString shipped = pkTestDataFolder() + QStringLiteral("samples/");
        QVERIFY(QFile::copy(shipped + QStringLiteral("Classic Books.qvd"), folder + QStringLiteral("/Classic Books.qvd")));
        copyFolder(shipped + QStringLiteral("Classic Books"), folder + QStringLiteral("/Classic Books"));
        f.data()->fileName = QStringLiteral("Classic Books.qvd");
        f.data()->folder = folder;
        f.c()->OnOpenDoc(true);
        QTRY_VERIFY_WITH_TIMEOUT(!f.c()->m_storage->thumbnailsPending(), 60000);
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
            QTRY_VERIFY_WITH_TIMEOUT(!f.c()->m_reportRunning, 60000);
        }
        QCOMPARE(F::askedTexts().last(), QStringLiteral("Error: Can't create file!"));
        QCOMPARE(openUrlCalls(), 0);
        QVERIFY(!QFile::exists(path));
        QVERIFY(!f.c()->m_busy);
        QCOMPARE(leftParts(), QStringList());
    }
};

PK_TEST_MAIN(TestReports)
#include "tst_reports.moc"
