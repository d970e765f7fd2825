// Add (Web)'s search: code rules, typed words percent-encoded, one search
// after stable ticks, scanned codes, hits with thumbnails and a double click
// while the list fills.
#include "onlineaddcase.h"

using namespace onlineaddcase;

class TestOnlineAddSearch : public QObject, public COnlineAddCase
{
    Q_OBJECT

private slots:
    void initTestCase() { startCase(); }
    void cleanupTestCase() { endCase(); }
    void init() { startEach(); }

    void codeRules_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("searched");
        QTest::newRow("hyphen groups") << "978-0-00-000000-2" << "9780000000002";
        QTest::newRow("isbn-10") << "0 306 40615 2" << "0306406152";
        QTest::newRow("nine digits") << "123456789" << "";
        QTest::newRow("letters dropped") << "97800000ABC00002" << "9780000000002";
        QTest::newRow("letters only") << "ISBN" << "";
    }
    void codeRules()
    {
        QFETCH(QString, typed);
        QFETCH(QString, searched);
        QCOMPARE(CAddDlg::searchableCode(typed), searched);
    }

    void typedWordsArePercentEncoded()
    {
        QCOMPARE(CAddDlg::templateAddress("http://h/s?q=", {"a&b", "#1"}),
                 QString("http://h/s?q=a%26b+%231"));
    }

    void typingSearchesOnceAfterStableTicks()
    {
        CLookupCollection c(true);
        c.data->doc.properties.insert("parsersName", "Amazon[#]Deutsch");
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        CAddDlg *dlg = win.m_dlg;
        QCOMPARE(dlg->m_parserBox->currentText(), QString("Amazon"));
        QCOMPARE(dlg->m_langBox->currentText(), QString("Deutsch"));
        // Opening does not rewrite the choice.
        QCOMPARE(c.data->doc.properties.value("parsersName"), QString("Amazon[#]Deutsch"));

        type(dlg, "x", QString());
        // Too short for a search: a sound window never starts one, at any
        // pace; the pause only gives one a fault would start the time.
        QTest::qWait(1200);
        QCOMPARE(dlg->m_searchCount, 0);
        QVERIFY(dlg->m_titleClear->isVisible() || !win.isVisible());
        QCOMPARE(dlg->m_codeClear->isVisibleTo(dlg), false);

        type(dlg, QString(), "978-0-00-000000-2");
        PK_TRY_WORK_COMPARE(dlg->m_searchCount, 1);
        QCOMPARE(dlg->m_searchedCode, QString("9780000000002"));
        QVERIFY(dlg->m_codeClear->isVisibleTo(dlg));
        PK_TRY_WORK_COMPARE(entries(dlg), QStringList({"First", "Second", "Third"}));
        const QImage shot = pkSaveShot(&win, "onlineadd-hits.png");
        QVERIFY(pkHasInk(shot, QRect(12, 85, 60, 20)));
        // Retyping the same terms starts nothing.
        type(dlg, QString(), "978-0-00-000000-2");
        // The same: nothing starts at any pace; the pause only gives a
        // search a fault would start the time.
        QTest::qWait(1200);
        QCOMPARE(dlg->m_searchCount, 1);
        // A parser change empties the searched terms and stores the choice.
        dlg->m_langBox->setCurrentIndex(dlg->m_langBox->findText("English"));
        QCOMPARE(c.data->doc.properties.value("parsersName"), QString("Amazon[#]English"));
        PK_TRY_WORK_COMPARE(dlg->m_searchCount, 2);
    }

    void scannedCodeReplacesTerms()
    {
        CLookupCollection c(true);
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        type(win.m_dlg, "some title", "1");
        win.m_dlg->OnCodeReady("9780000000002");
        QCOMPARE(win.m_dlg->m_codeEdit->text(), QString("9780000000002"));
        QCOMPARE(win.m_dlg->m_titleEdit->text(), QString());
    }

    void pageRoadShowsHitsWithThumbnails()
    {
        CLookupCollection c(true);
        c.data->doc.properties.insert("parsersName", "Web[#]English");
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        CAddDlg *dlg = win.m_dlg;
        QCOMPARE(dlg->m_parserBox->currentText(), QString("Web"));
        const int before = m_server->requests.size();
        type(dlg, "a&b #1", QString());
        // Three texts, two thumbnails (the second failed and keeps its place).
        PK_TRY_WORK_COMPARE(entries(dlg), QStringList({"One", "Two\\"}));
        QVERIFY(m_server->requests.mid(before).contains("/web/search?q=a%26b+%231"));
        QVERIFY(!dlg->m_hitList->item(0)->icon().isNull());
        QVERIFY(dlg->m_hitList->item(1)->icon().isNull());
    }

    // Runner hits: names lose "\\", lists of unequal length and thumbnails
    // that are no picture show entries without icons.
    void runnerHitsOfUnequalLists()
    {
        CLookupCollection c(true);
        c.data->doc.properties.insert("parsersName", "Amazon[#]English");
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        CAddDlg *dlg = win.m_dlg;
        const QString base = m_server->base();
        dlg->searchResult({base + "/img/text.png", base + "/img/red.png"},
                          {"A\\b", "C"}, {"1", "2", "3"});
        QCOMPARE(entries(dlg), QStringList({"Ab", "C", ""}));
        QVERIFY(dlg->m_hitList->item(0)->icon().isNull());
        QVERIFY(!dlg->m_hitList->item(1)->icon().isNull());
        QVERIFY(dlg->m_hitList->item(2)->icon().isNull());
        QCOMPARE(dlg->resultTexts.value(0), QString("Ab"));
    }

    void doubleClickDuringFillingTakesThatHit()
    {
        CCannedServer::Answer slow;
        slow.type = "image/png";
        slow.body = CCannedServer::png(Qt::green);
        slow.delayMs = 300;
        for (const char *path : {"/slow/1", "/slow/2", "/slow/3"})
            m_server->answer(path, slow);
        CLookupCollection c(true);
        c.data->doc.properties.insert("parsersName", "Amazon[#]English");
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        win.show();
        CAddDlg *dlg = win.m_dlg;
        const QString base = m_server->base();
        const int before = m_server->requests.size();
        // Double-clicked while the first thumbnail is on its way (asked for,
        // its answer late), from the window's next turn.
        bool filling = false;
        m_server->onRequest = [&](const QString &path) {
            if (path != QLatin1String("/slow/1"))
                return;
            QMetaObject::invokeMethod(
                dlg,
                [&] {
                    filling = dlg->m_filling;
                    dlg->m_hitList->setCurrentRow(0);
                    dlg->OnItemDoubleClicked(dlg->m_hitList->item(0));
                },
                Qt::QueuedConnection);
        };
        dlg->searchResult({base + "/slow/1", base + "/slow/2", base + "/slow/3"},
                          {"First", "Second", "Third"}, {"B1", "B2", "B3"});
        PK_TRY_WORK_COMPARE(dlg->m_result, 1);
        m_server->onRequest = nullptr;
        QVERIFY(filling);
        QVERIFY(!m_server->requests.mid(before).contains("/slow/2"));
        QCOMPARE(*dlg->newItem->values[c.fieldIndex("title")].text(), QString("First"));
    }
};

PK_TEST_MAIN(TestOnlineAddSearch)
#include "tst_onlineaddsearch.moc"
