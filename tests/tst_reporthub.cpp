// The report hub and the Report command, through the main window.
#include "reportscase.h"

using namespace reportscase;

// Drives the hub first as a window of its own, then through the main window's Report command. The
// hub only records a choice in m_result, from 1 to 6, or -1 when it is closed without one;
// OnReport then acts on that number. The command tests answer each dialog from a scripted handler,
// so nothing waits for a user.
class TestReportHub : public QObject, public CReportsCase
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around every data row as well as every test function, so each
    // hubResults row starts from a newly set up fixture.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // ---- The hub ----

    void hubResults_data()
    {
        QTest::addColumn<int>("code");
        // Whether picking this output must set local.modified: true for 3, 5 and 6, false for the
        // other outputs and for closing.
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
        // Cleared after the items are opened, so a true value at the end can only come from the
        // hub.
        f.data()->local.modified = false;
        CReportDlgWin window(f.data(), f.c()->m_settings, f.c());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kPkEventCeilingMs));
        // Escape, Return and Enter leave the hub open and choose nothing.
        for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return), int(Qt::Key_Enter)}) {
            QTest::keyClick(&window, Qt::Key(key));
            // Sent to a button as well, because a key press that a child widget ignores travels up
            // to its dialog, where Escape would normally reject and Return could press a default
            // button.
            QTest::keyClick(window.m_dlg->m_btnPdf, Qt::Key(key));
        }
        QVERIFY(window.isVisible());
        QCOMPARE(window.m_dlg->m_result, -1);
        // Only the "closed" row has a code below 1; it closes the window, and m_result must keep
        // its initial -1.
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
        // Each string is one letter, as five rows of three cells parted by slashes, with X for a
        // set cell.
        for (QToolButton *button : {window.m_dlg->m_btnPdf, window.m_dlg->m_btnFull})
            QCOMPARE(badgeLetters(button->icon().pixmap(64, 64).toImage()), pdf);
        // Every output is offered.
        for (int code = 1; code <= 6; ++code)
            QVERIFY(window.m_dlg->button(code)->isEnabled());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kPkEventCeilingMs));
        const QImage shot = pkSaveShot(&window, QStringLiteral("report-hub.png"));
        // The two strips cover y 5 to 29 and 168 to 192, just above the button tops at 32 and 199
        // checked earlier, so the ink found is not that of those buttons.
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
        // Runs while the command is still inside the hub, the only moment when the busy flag and
        // the enabled buttons can be observed. It clicks nothing, so the hub ends without a
        // choice.
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            if (!qobject_cast<CReportDlgWin *>(dialog))
                return false;
            busyInHub = c->m_busy;
            // Makes a save fall due while m_busy is set; the check that autoSavePending is false
            // after the trigger shows that it was not left waiting.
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
        // No path was asked for, which also makes the count of 1 after the HTML choice below
        // belong to that choice alone.
        QCOMPARE(CUiSeam::calls().size(), 0);

        // 2: the HTML site asks for its folder (cancelled here: nothing written).
        chooseInHub(CReportDlg::HtmlSite);
        c->OnReport();
        QCOMPARE(CUiSeam::calls().size(), 1);
        QCOMPARE(CUiSeam::calls().at(0).caption, QStringLiteral("Save folder"));
        QVERIFY(!c->m_busy);

        // 5 and 6: the wizard in checklist and in cards mode.
        for (const int code : {int(CReportDlg::ChecklistWizard), int(CReportDlg::CardsWizard)}) {
            // Reset on each pass to a value that is neither mode, so a wizard that never opens
            // fails the comparison instead of passing on the previous result.
            int wizardMode = -1;
            // One handler serves both dialogs of the command: the hub comes first and gets its
            // click, then the wizard, whose mode is read while it is still open.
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
            // Code 5 must give mode 0 and code 6 mode 1.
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
                // Only the address is kept, for the comparison after the command; it must be the
                // main window's own table, not a copy.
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
        // The path and the answer must be in place before OnReport, since the dialogs that use
        // them open during that call.
        CUiSeam::setScriptedPaths({{table}});
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        c->OnReport();
        QVERIFY(!c->m_busy);
        QVERIFY(pdfText(table).contains(QStringLiteral("Item 03")));
        // This count runs on through the test: 1 here, 2 after the item pages.
        QCOMPARE(openUrlCalls(), 1);

        // 4: the item pages go on after the command returned, with auto-save
        // suspended until the last page; a save that fell due runs then.
        chooseInHub(CReportDlg::ItemPages);
        const QString pages = f.path(QStringLiteral("pages.pdf"));
        CUiSeam::setScriptedPaths({{pages}});
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        c->OnReport();
        // Checked straight after the return, before events are processed again; the pages still to
        // come need the event loop.
        QVERIFY(c->m_reportRunning);
        QVERIFY(c->m_busy);
        // The save falls due while the pages are still being made, so it has to wait for the last
        // one.
        c->OnSaveAfterClosing();
        // Processes events until the report ends; the file and the flags below are final only
        // after this.
        PK_TRY_WORK_VERIFY(!c->m_reportRunning);
        QVERIFY(!c->m_busy);
        QVERIFY(!f.data()->autoSavePending);
        // Three items were opened, so one page each gives 3.
        QCOMPARE(pdfPages(pages), 3);
        QCOMPARE(openUrlCalls(), 2);
    }
};

PK_TEST_MAIN(TestReportHub)
#include "tst_reporthub.moc"
