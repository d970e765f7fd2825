// Add (Web)'s detail step: addresses, the review road, pages without hits,
// Auto-Add, no answer, Close and late replies, and Add (Web) through the
// main window.
#include "onlineaddcase.h"

using namespace onlineaddcase;

// Takes one hit in the add window and checks what becomes of it, against the local canned server.
// The test first sets up the server's answers and the stored parser choice, then opens the window,
// fills the hit list by a search or by hand, and calls OnAdd. The outcome is read from m_result
// and newItem: 1 for an item built from a hit, 0 for one built from the typed texts, -1 as long as
// nothing was taken. The server is shared by the tests, so those that silence it switch it back to
// Serve at the end.
class TestOnlineAddDetail : public QObject, public COnlineAddCase
{
    Q_OBJECT

private slots:
    void initTestCase() { startCase(); }
    void cleanupTestCase() { endCase(); }
    void init() { startEach(); }

    void detailAddresses_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("page");
        QTest::newRow("query cut") << "http://h/b/1?ref=x" << "http://h/b/1";
        QTest::newRow("cut at the last") << "http://h/a?b?c" << "http://h/a?b";
        QTest::newRow("only a leading ?") << "?abc" << "?abc";
        QTest::newRow("no query") << "/i/3" << "/i/3";
    }
    void detailAddresses()
    {
        QFETCH(QString, link);
        QTEST(CAddDlg::detailAddress(link), "page");
    }

    // The page road reads a chosen hit's own page with the detail script:
    // its values, its pictures and "Links"; a page without pictures is
    // complete at once, and a hit's query part is not sent.
    void reviewRoadBuildsTheItem_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("pictureCount");
        QTest::newRow("with a cover") << 0 << "/i/1" << "One in detail" << 1;
        QTest::newRow("no picture, query cut") << 1 << "/i/2" << "Two in detail" << 0;
    }
    void reviewRoadBuildsTheItem()
    {
        QFETCH(int, row);
        QFETCH(QString, page);
        CLookupCollection c(true);
        // Parser and language are stored in one property, joined by "[#]". It has to be there
        // before the window is built, because the window's boxes are preset from it.
        c.data->doc.properties.insert("parsersName", "Web[#]English");
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        win.show();
        CAddDlg *dlg = win.m_dlg;
        type(dlg, "review", QString());
        PK_TRY_WORK_COMPARE(dlg->m_hitList->count(), 2);
        // The search has already made its requests, so counting from here leaves in the list just
        // what taking the hit asks for.
        const int before = m_server->requests.size();
        dlg->m_hitList->setCurrentRow(row);
        dlg->OnAdd();
        PK_TRY_WORK_COMPARE(dlg->m_result, 1);
        const QStringList asked = m_server->requests.mid(before);
        QVERIFY2(asked.contains(page), qPrintable(asked.join(' ')));
        QVERIFY(!asked.join(' ').contains("ref=list"));
        QVERIFY(dlg->newItem);
        QTEST(*dlg->newItem->values[c.fieldIndex("title")].text(), "title");
        // The expected address goes through the same cut as the request: for row 1 "/i/2?ref=list"
        // becomes "/i/2", and the field holds "Web(English): /i/2". The parser's name and language
        // stand in front.
        QCOMPARE(*dlg->newItem->values[c.fieldIndex("links")].text(), "Web(English): " + dlg->detailAddress(
                                                                           row == 0 ? "/i/1" : "/i/2?ref=list"));
        QTEST(dlg->newItem->values[c.fieldIndex("images")].imageList()->images.size(), "pictureCount");
        QVERIFY(!win.isVisible());
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    void reviewRoadFailureShowsOneError()
    {
        CCannedServer::Answer stall;
        stall.stall = true;
        stall.body = QByteArray(500, 'x');
        m_server->answer("/i/stall", stall);
        // Shortened so that the failure comes soon, and so that the 2000 ms pause further down is
        // longer than this limit.
        CLookupLimits::current().reviewMs = 1500;
        CLookupCollection c(true);
        c.data->doc.properties.insert("parsersName", "Web[#]English");
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        win.show();
        CAddDlg *dlg = win.m_dlg;
        CInfoDlgWin::setScriptedAnswers({});
        // No search is run here. The link list and the visible list are filled by hand and must
        // agree by position: row 0 of the hit list belongs to the first link.
        dlg->resultLinks = QStringList({m_server->base() + "/i/stall"});
        dlg->m_hitList->addItem("Stalled");
        dlg->m_hitList->setCurrentRow(0);
        dlg->OnAdd();
        // OnAdd returns before the failure is known, so the box is waited for. The count is
        // checked again after the pause, since reaching 1 does not show that no second box
        // follows.
        PK_TRY_WORK_COMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QCOMPARE(CInfoDlgWin::askedBoxes().at(0).text, QString("Unable to connect and get data!"));
        // Back to searching: the window stays, nothing was taken, and a
        // late page or picture changes nothing.
        QCOMPARE(dlg->m_result, -1);
        QVERIFY(dlg->m_titleEdit->isEnabled());
        // A sound window stays as it is at any pace; the pause only gives
        // what a fault would let come late the time to show.
        QTest::qWait(2000);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QCOMPARE(dlg->m_result, -1);
        QVERIFY(win.isVisible());
    }

    void pageWithoutHitsSaysNotFound()
    {
        // Must be set before the typing below, which starts the search that asks for this page.
        m_server->page("/web/search", "<html><body><p>nothing</p></body></html>");
        CLookupCollection c(true);
        c.data->doc.properties.insert("parsersName", "Web[#]English");
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        type(win.m_dlg, "none here", QString());
        // The message is an entry of the hit list itself, so the list holds one row although there
        // is no hit to take.
        PK_TRY_WORK_COMPARE(entries(win.m_dlg), QStringList({"Not found"}));
    }

    void autoAddBuildsTheMappedItem()
    {
        CLookupCollection c(true);
        c.data->doc.properties.insert("parsersName", "Amazon[#]English");
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        win.show();
        CAddDlg *dlg = win.m_dlg;
        type(dlg, "First", QString());
        PK_TRY_WORK_COMPARE(dlg->m_hitList->count(), 3);
        // Three entries in the list do not yet mean that filling has ended. Waiting for the flag
        // keeps this test apart from taking a hit while thumbnails are still loading.
        PK_TRY_WORK_VERIFY(!dlg->m_filling);
        dlg->m_hitList->setCurrentRow(0);
        dlg->OnAdd();
        PK_TRY_WORK_COMPARE(dlg->m_result, 1);
        QVERIFY(dlg->newItem);
        const int title = c.fieldIndex("title");
        qDebug() << dlg->m_script->getPres().values;
        QCOMPARE(*dlg->newItem->values[title].text(), QString("First"));
        QVERIFY(!win.isVisible());
    }

    // With no hit chosen, OnAdd builds the item from the two edit fields and finishes at once, so
    // the checks need no waiting. The code is stored as typed: "978-0-00" keeps its hyphens,
    // although it has too few digits to be searched for.
    void manualAndAutoAddWithoutHit()
    {
        CLookupCollection c(true);
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        win.show();
        CAddDlg *dlg = win.m_dlg;
        dlg->m_titleEdit->setText("Typed title");
        dlg->m_codeEdit->setText("978-0-00");
        dlg->OnAdd();
        QCOMPARE(dlg->m_result, 0);
        QVERIFY(dlg->newItem);
        QCOMPARE(*dlg->newItem->values[c.fieldIndex("title")].text(), QString("Typed title"));
        QCOMPARE(*dlg->newItem->values[c.fieldIndex("id")].text(), QString("978-0-00"));
        QVERIFY(!win.isVisible());
    }

    void closeGivesMinusOneAndIgnoresLateReplies()
    {
        m_server->mode = CCannedServer::Silent;
        CLookupCollection c(true);
        c.data->doc.properties.insert("parsersName", "Amazon[#]English");
        {
            // Created on the heap so that it can be deleted right after closing. A reply arriving
            // during the pause then finds the window gone, not just closed, and dlg must not be
            // used after the delete.
            auto *win = new CAddDlgWin(c.data.get(), &c.settings, nullptr);
            win->show();
            CAddDlg *dlg = win->m_dlg;
            dlg->resultLinks = QStringList({"B1"});
            dlg->m_hitList->addItem("First");
            dlg->m_hitList->setCurrentRow(0);
            dlg->OnAdd();
            win->close();
            QCOMPARE(dlg->m_result, -1);
            delete win;
        }
        // A sound program ignores what comes late at any pace; the pause
        // only gives a late reply a fault would take the time to show.
        QTest::qWait(300);
        m_server->mode = CCannedServer::Serve;
    }

    void noAnswerShowsOneError()
    {
        m_server->mode = CCannedServer::Silent;
        CLookupLimits::current().reviewMs = 1500;
        CLookupCollection c(true);
        c.data->doc.properties.insert("parsersName", "Amazon[#]English");
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        win.show();
        CAddDlg *dlg = win.m_dlg;
        // One box is expected but two answers are prepared, so a second box would be answered as
        // well and show up in the count below.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(), CInfoDlgWin::sAnswer()});
        takeOneHit(dlg);
        PK_TRY_WORK_VERIFY(dlg->m_titleEdit->isEnabled());
        // A sound window stays as it is at any pace; the pause only gives
        // what a fault would let come late the time to show.
        QTest::qWait(2000);
        // The list is copied before the script is cleared, so the count does not depend on what
        // clearing does to it.
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        CInfoDlgWin::clearScript();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(dlg->m_result, -1);
        m_server->mode = CCannedServer::Serve;
    }

    void lateReplyAfterCloseChangesNothing()
    {
        // The reply is held until the window has closed.
        CCannedServer::Answer slow;
        slow.type = "text/xml";
        slow.body = m_server->fixtureText("lookup-replies/detail.xml");
        slow.held = true;
        m_server->answer("/xml/ASIN", slow);
        CLookupCollection c(true);
        c.data->doc.properties.insert("parsersName", "Amazon[#]English");
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        win.show();
        CAddDlg *dlg = win.m_dlg;
        takeOneHit(dlg);
        // Closing before the release is the point of the test: the request is under way, and its
        // answer can arrive only afterwards. The window object lives on to the end of the test, so
        // its members can still be read.
        win.close();
        m_server->release("/xml/ASIN");
        // A sound window ignores the late reply at any pace; the pause only
        // gives a fault the time to show.
        QTest::qWait(1200);
        QCOMPARE(dlg->m_result, -1);
        QVERIFY(!dlg->newItem);
        // Replaces the held answer with an ordinary one for the same address, so that later tests
        // taking this hit are served at once.
        m_server->page("/xml/ASIN", m_server->fixtureText("lookup-replies/detail.xml"), "text/xml");
    }

    void scannedEan13DrivesASearch()
    {
        QTemporaryDir dir;
        const QString png = dir.filePath("ean.png");
        QProcess gen;
        gen.start("python3", {QStringLiteral(PK_TESTS_SOURCE_DIR) + "/fixtures/tst_camera_ean13.py",
                              "978000000000", png, "2", "80"});
        QVERIFY(gen.waitForFinished(pkWorkCeilingMs()));
        const QString digits = QString::fromLatin1(gen.readAllStandardOutput()).trimmed();
        // The script is given 12 digits, and EAN-13 adds a check digit. For 978000000000 the
        // weighted sum is 9 + 3*7 + 8 = 38, so the check digit is 2 and the code is 9780000000002.
        QCOMPARE(digits.size(), 13);
        // The barcode in the scanned centre of a camera-sized frame.
        QImage frame(640, 480, QImage::Format_RGB32);
        frame.fill(Qt::white);
        // The painter is a temporary that ends with this statement, so painting is over before the
        // frame is handed to the stream.
        QPainter(&frame).drawImage(QPoint(207, 190), QImage(png));
        CFakeFrameSource fake;
        fake.devices = QStringList{"Fake Cam"};
        fake.setStream({frame}, 30);
        setCaptureSource(&fake);
        // Declared after the fake source and so destroyed before it. The capture source is reset
        // even when a failed check leaves the function early, and does not point to a dead object.
        struct Reset { ~Reset() { setCaptureSource(nullptr); } } reset;
        {
            CLookupCollection c(true);
            c.data->doc.properties.insert("parsersName", "Amazon[#]English");
            CAddDlgWin win(c.data.get(), &c.settings, nullptr);
            win.show();
            CAddDlg *dlg = win.m_dlg;
            dlg->m_titleEdit->setText("typed");
            dlg->m_camScan->mirrorBox->setChecked(false);
            dlg->m_camScan->OnStartCam();
            PK_TRY_WORK_COMPARE(dlg->m_codeEdit->text(), digits);
            // The scanned code replaces the typed title, which leaves the code as the only search
            // term.
            QCOMPARE(dlg->m_titleEdit->text(), QString());
            PK_TRY_WORK_COMPARE(dlg->m_searchedCode, digits);
            win.close();
            // Closing the window has to stop the camera too. This is checked while the window
            // object still exists, so its destructor cannot be what stopped it.
            QVERIFY(!fake.isRunning());
        }
    }

    void addWebThroughTheMainWindow()
    {
        CItemCommandsFixture f;
        f.setUp();
        f.writeAndOpen(2);
        f.data()->doc.properties.insert("parsersName", "Amazon[#]English");
        // Cleared so that the flag found set at the end comes from adding the item, not from
        // preparing the collection.
        f.data()->local.modified = false;
        // A value that differs from the window's own -1, 0 and 1, so a result that was not written
        // cannot pass for a real one.
        int result = -2;
        autoAddInWindow(
            &result, [](CAddDlg *dlg) { dlg->m_titleEdit->setText("First"); },
            [](CAddDlg *dlg) { return dlg->m_hitList->count() == 3; }, pkWorkCeilingMs());
        CModalDriver driver;
        driver.click(QStringLiteral("Ok"), QStringLiteral("Edit Item"));
        // Both helpers must be in place before the button is clicked: the click returns only when
        // the add window and the entry form are done, so nothing after it could answer them.
        driver.start();
        QVERIFY(f.c()->m_btnAddWeb->isEnabled());
        f.c()->m_btnAddWeb->click();
        CUiSeam::clear();
        QCOMPARE(result, 1);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        // Two items were written by the fixture, and the found one is appended as the third and
        // last.
        QCOMPARE(f.data()->doc.items.size(), 3);
        QCOMPARE(*f.data()->doc.items.last()->values.at(CItemCommandsFixture::FTitle).text(),
                 QString("First"));
        QVERIFY(f.data()->local.modified);
        f.tearDown();
    }
};

PK_TEST_MAIN(TestOnlineAddDetail)
#include "tst_onlineadddetail.moc"
