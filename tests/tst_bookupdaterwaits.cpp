// The Book Updater's queries and waits: the item in the query, percent
// encoding, Stop during a wait, a time-out and a late picture.
#include "bookupdatercase.h"

using namespace bookupdatercase;

class TestBookUpdaterWaits : public QObject, public CBookUpdaterCase
{
    Q_OBJECT

private slots:
    void initTestCase() { startCase(); }
    void init() { startEach(); }
    void cleanupTestCase() { endCase(); }

    // A source's query holds the item's ISBN (and its title for a script that
    // searches by title), whether its script reads the search terms or the
    // record, and whether its address is a template or a script.
    void queryHoldsTheItem_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("requested");
        QTest::newRow("runner, search terms")
            << "Amazon" << "PTools.setRequestAmazonCommon('{BASE}/isbn/' + PTools.searchCode"
                           " + '?t=' + encodeURIComponent(PTools.searchName));"
            << "/isbn/111?t=Old%201";
        QTest::newRow("runner, item id") << "Amazon" << "PTools.setRequestAmazonCommon('{BASE}/isbn/' + PTools.itemId);"
                                         << "/isbn/111";
        QTest::newRow("review, address script")
            << "Goodreads" << "var code = PTools.getRecCode();\n"
                              "PTools.setUrlScr('{BASE}/gr/search/' + code + '?t=' + PTools.getRecName());"
            << "/gr/search/111?t=Old%201";
        QTest::newRow("review, template") << "Goodreads" << "{BASE}/gr/search/" << "/gr/search/111";
    }
    void queryHoldsTheItem()
    {
        QFETCH(QString, parser);
        QFETCH(QString, script);
        QFETCH(QString, requested);
        script.replace("{BASE}", m_server->base());
        QJsonArray sections;
        sections.append(QJsonArray({"Init", QJsonArray({"PTools.setParserList([\"Amazon\", \"Goodreads\"]);"})}));
        sections.append(QJsonArray({"Amazon", QJsonArray({"", "", parser == "Amazon" ? script : ""})}));
        sections.append(QJsonArray({"ParserXml", QJsonArray({"", QString::fromLatin1(kXmlDetail)})}));
        sections.append(QJsonArray({CBookUpdateDlg::reviewSiteKey(),
                                    QJsonArray({parser == "Goodreads" ? script : m_server->base() + "/gr/search/",
                                                QString::fromLatin1(kReviewWalk),
                                                QString::fromLatin1(kReviewDetail)})}));
        QTemporaryDir dir;
        QVERIFY(useBundle(dir, sections));
        Books c;
        {
            CBookUpdateDlgWin win(c.data.get(), &c.settings, {0}, c.storage.get(), nullptr);
            CBookUpdateDlg *dlg = dialog(win);
            choose(dlg, parser);
            QCOMPARE(dlg->m_parserBox->currentText(), parser);
            dlg->m_btnStart->click();
            // Asked for during the run the click ran.
            PK_TRY_VERIFY2(m_server->requests.contains(requested), qPrintable(m_server->requests.join(' ')));
        }
        QVERIFY(writeBundle());
    }

    // The ID is data in the address, never its syntax.
    void idIsPercentEncoded()
    {
        // Nothing answers this address: the step ends at a short time-out.
        CLookupLimits::current().updaterStepMs = kStepMs;
        Books c;
        c.setText(0, Books::FId, "a b/../x?y#z");
        CBookUpdateDlgWin win(c.data.get(), &c.settings, {0}, c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, "Amazon");
        dlg->m_btnStart->click();
        QVERIFY2(m_server->requests.contains("/isbn/a%20b%2F..%2Fx%3Fy%23z"),
                 qPrintable(m_server->requests.join(' ')));
    }

    // Stop pressed while a step waits for its answer (one that never comes
    // within the test: only the Stop ends the step).
    void stopDuringAWait()
    {
        CCannedServer::Answer never;
        never.held = true;
        never.body = "<html><body><a class='book' href='/gr/book/111'>B</a></body></html>";
        m_server->answer("/gr/search/111", never);
        Books c;
        CBookUpdateDlgWin win(c.data.get(), &c.settings, allRows(), c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, "Goodreads");
        bool readStart = false;
        bool startDisabled = false;
        m_server->onRequest = [&](const QString &seen) {
            if (seen != "/gr/search/111")
                return;
            // Pressed from the window's own turn, once the request is out.
            QMetaObject::invokeMethod(
                dlg,
                [&]() {
                    dlg->m_btnStart->click();
                    readStart = dlg->m_btnStart->text() == QLatin1String("Start");
                    startDisabled = !dlg->m_btnStart->isEnabled();
                    // Pressed again while the stopped run unwinds: nothing happens.
                    dlg->OnOk();
                },
                Qt::QueuedConnection);
        };
        dlg->m_btnStart->click();
        m_server->onRequest = nullptr;
        QVERIFY(readStart);
        QVERIFY(startDisabled);
        QVERIFY(dlg->m_btnStart->isEnabled());
        QVERIFY(!dlg->m_running);
        QCOMPARE(colours(dlg), QList<QColor>({QColor(), QColor(), QColor()}));
        QCOMPARE(dlg->m_progress->value(), 0);
        QCOMPARE(c.title(0), QString("Old 1"));
        QCOMPARE(c.title(1), QString("Old 2"));
    }

    // Row 2 runs out of time: item 2 keeps its values, item 3 gets its own.
    // Row 2's answer is held until row 3 has asked: it comes late, while
    // row 3 waits (before row 3's own answer), and lands nowhere.
    void timeOutOnRowTwo()
    {
        CCannedServer::Answer late;
        late.type = "text/xml";
        late.body = detailXml("Late", QString());
        late.held = true;
        m_server->answer("/isbn/222", late);
        CCannedServer::Answer third;
        third.type = "text/xml";
        third.body = detailXml("New 333", m_server->base() + "/img/red.png");
        third.held = true;
        m_server->answer("/isbn/333", third);
        // Only row 2 meets the short time-out: set while row 1 waits, taken
        // back once row 2's request is out.
        m_server->onRequest = [this](const QString &seen) {
            if (seen == "/isbn/111") {
                CLookupLimits::current().updaterStepMs = kStepMs;
            } else if (seen == "/isbn/222") {
                CLookupLimits::current().updaterStepMs = pkWorkCeilingMs();
            } else if (seen == "/isbn/333") {
                m_server->release("/isbn/222");
                m_server->release("/isbn/333");
            }
        };
        Books c;
        CBookUpdateDlgWin win(c.data.get(), &c.settings, allRows(), c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, "Amazon");
        dlg->m_btnStart->click();
        m_server->onRequest = nullptr;
        QCOMPARE(colours(dlg), QList<QColor>({colour(0), colour(3), colour(0)}));
        const QImage shot = pkSaveShot(&win, "bookupdater-outcomes.png");
        // The picture column draws the row's colour as well.
        const QRect pictureCell = dlg->m_table->visualRect(dlg->m_table->model()->index(1, Books::FIcon));
        const QPoint inside = dlg->m_table->viewport()->mapTo(&win, pictureCell.topLeft() + QPoint(2, 2));
        QVERIFY(near(shot.pixelColor(inside), colour(3)));
        QCOMPARE(c.title(1), QString("Old 2"));
        QCOMPARE(c.title(2), QString("New 333"));
    }

    // A picture that comes after its row ended lands in no item: row 1's
    // picture is held until row 2 asks for its own, which is held in turn
    // until row 1's late one was sent.
    void latePictureLandsNowhere()
    {
        const QByteArray base = m_server->base().toLatin1();
        CCannedServer::Answer slowRed;
        slowRed.type = "image/png";
        slowRed.body = CCannedServer::png(Qt::red);
        slowRed.held = true;
        m_server->answer("/img/slowred.png", slowRed);
        m_server->page("/gr/book/111", "<html><body><h1>One</h1><img src='" + base
                                           + "/img/slowred.png'></body></html>");
        CCannedServer::Answer slowBlue;
        slowBlue.type = "image/png";
        slowBlue.body = CCannedServer::png(Qt::blue);
        slowBlue.held = true;
        m_server->answer("/img/blue.png", slowBlue);
        // Only row 1's picture meets the short time-out.
        m_server->onRequest = [this](const QString &seen) {
            if (seen == "/gr/book/111") {
                CLookupLimits::current().updaterStepMs = kStepMs;
            } else if (seen == "/img/slowred.png") {
                CLookupLimits::current().updaterStepMs = pkWorkCeilingMs();
            } else if (seen == "/img/blue.png") {
                m_server->release("/img/slowred.png");
                m_server->release("/img/blue.png");
            }
        };
        Books c;
        CBookUpdateDlgWin win(c.data.get(), &c.settings, {0, 1}, c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, "Goodreads");
        dlg->m_btnStart->click();
        m_server->onRequest = nullptr;
        QCOMPARE(colours(dlg), QList<QColor>({colour(3), colour(0)}));
        QCOMPARE(c.title(0), QString("Old 1"));
        QVERIFY(c.item(0)->values[Books::FImages].imageList()->images.isEmpty());
        const QList<idNameImg> second = c.item(1)->values[Books::FImages].imageList()->images;
        QCOMPARE(second.size(), 1);
        QVERIFY(near(pkCentreColour(c.storage->getImage(second.first().id)), QColor(Qt::blue)));
    }
};

PK_TEST_MAIN(TestBookUpdaterWaits)
#include "tst_bookupdaterwaits.moc"
