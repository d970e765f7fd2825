// The Book Updater's window and its run: rows, columns, the parser choice,
// the bar and result, outcomes, values cleaned and written, review sites,
// links followed, runnable sources and the legend.
#include "bookupdatercase.h"

using namespace bookupdatercase;

// Opens the updater window on small collections and checks its table, parser choice, bar, row
// colours and the values it writes, mostly by clicking Start and looking once the click has
// returned. Pages come from a shared canned server: a test may change an answer before the run,
// and the server's request list shows which source was really asked. A row's outcome is a number,
// 0 for updated, 1 for no hit, 2 for no ID and 3 for a time-out, while an invalid colour marks a
// row that was not run. The step's time limit is a global setting read when a step starts, so
// tests that shorten it must do so at the right moment.
class TestBookUpdaterRun : public QObject, public CBookUpdaterCase
{
    Q_OBJECT

private slots:
    void initTestCase() { startCase(); }
    void init() { startEach(); }
    void cleanupTestCase() { endCase(); }

    // ---- The window ----

    void rowsAreTheChosenItems()
    {
        Books c;
        {
            // The rows follow the order of the given positions, not that of the collection: {2, 0}
            // puts the third item first.
            CBookUpdateDlgWin win(c.data.get(), &c.settings, {2, 0}, c.storage.get(), nullptr);
            CDataGrid *table = dialog(win)->m_table;
            QCOMPARE(table->rowCount(), 2);
            QCOMPARE(table->item(0, 0)->text(), QString("Old 3"));
            // Each row carries its item's line number in a data role, so it can be tied to the
            // item without relying on its position.
            QCOMPARE(table->item(1, 0)->data(MyTableWidgetItem::kLineRole).toInt(), c.item(0)->lineNo);
            QCOMPARE(win.size(), QSize(580, 400));
            QCOMPARE(win.windowTitle(), QString("Book Updater"));
        }
        CBookUpdateDlgWin none(c.data.get(), &c.settings, {}, c.storage.get(), nullptr);
        QCOMPARE(dialog(none)->m_table->rowCount(), 0);
        // A position without an item ends the list there.
        CBookUpdateDlgWin cut(c.data.get(), &c.settings, {1, 7, 0}, c.storage.get(), nullptr);
        // Of {1, 7, 0} only position 1 gives a row: 7 is beyond the three items, and the valid 0
        // after it is not reached.
        QCOMPARE(dialog(cut)->m_table->rowCount(), 1);
    }

    void columnsFollowTheList()
    {
        // A date is one integer, year * 65536 + month * 256 + day, so comparing integers compares
        // dates: 1999-12-31 is 131009567 and 2001-01-30 is 131137822.
        Books c;
        *c.item(0)->values[Books::FPubDate].integer() = 2001 * 65536 + 1 * 256 + 30;
        *c.item(1)->values[Books::FPubDate].integer() = 1999 * 65536 + 12 * 256 + 31;
        *c.item(2)->values[Books::FPubDate].integer() = 2010 * 65536 + 2 * 256 + 1;
        CBookUpdateDlgWin win(c.data.get(), &c.settings, allRows(), c.storage.get(), nullptr);
        CDataGrid *table = dialog(win)->m_table;
        // Hidden columns stay in the table and are counted, so a field's index still serves as its
        // column number.
        QCOMPARE(table->columnCount(), 9);
        QVERIFY(table->isColumnHidden(Books::FId));
        QVERIFY(table->isColumnHidden(Books::FImages));
        // Visible: title 1, thumb 2, rating 3, authors 4, price 5, pubdate 6.
        const QHeaderView *header = table->horizontalHeader();
        const QList<int> shown = {Books::FTitle, Books::FIcon, Books::FRating, Books::FAuthors,
                                  Books::FPrice, Books::FPubDate};
        // Six fields give five neighbouring pairs. The visual index is compared because the header
        // may show columns in another order than their numbers, and hidden columns in between do
        // no harm.
        for (int i = 0; i + 1 < shown.size(); ++i)
            QVERIFY(header->visualIndex(shown.at(i)) < header->visualIndex(shown.at(i + 1)));
        // Rating 3: three stars, sorted as 3; a date sorts as a date.
        QCOMPARE(table->item(0, Books::FRating)->text(), QString(3, QChar(0x2605)));
        // The cell shows stars but keeps the plain number under the sort role.
        QCOMPARE(table->item(0, Books::FRating)->data(MyTableWidgetItem::kSortRole), QVariant(3));
        // Dates sort by the date, not by their text.
        table->sortItems(Books::FPubDate, Qt::AscendingOrder);
        // Ascending means 1999, 2001, 2010, so Old 2, Old 1, Old 3. Sorted as text led by the
        // month or the day, Old 2 would not come first.
        QCOMPARE(table->item(0, 0)->text(), QString("Old 2"));
        QCOMPARE(table->item(2, 0)->text(), QString("Old 3"));
        const QImage shot = pkSaveShot(&win, "bookupdater.png");
        // The rectangle is given as x, y, width and height, so it covers x 10 to 569 and y 10 to
        // 289 of the 580 by 400 window.
        QVERIFY(pkHasInk(shot, QRect(10, 10, 560, 280)));
    }

    void parserChoiceIsTakenOverAndStored()
    {
        Books c;
        // The value joins parser and language with [#]. No updater choice is stored yet, so the
        // window falls back on this one.
        c.data->doc.properties.insert("parsersName", "Amazon[#]Deutsch");
        {
            CBookUpdateDlgWin win(c.data.get(), &c.settings, allRows(), c.storage.get(), nullptr);
            CBookUpdateDlg *dlg = dialog(win);
            QCOMPARE(dlg->m_parserBox->currentText(), QString("Amazon"));
            QCOMPARE(dlg->m_langBox->currentText(), QString("Deutsch"));
            // Opening the window is enough to store the choice under the updater's own key; no run
            // is needed.
            QCOMPARE(c.data->doc.properties.value("parsersUpdaterName"), QString("Amazon[#]Deutsch"));
            choose(dlg, "Goodreads");
            // The review site has a single localization, the one that ends up in the stored value
            // below.
            QCOMPARE(dlg->m_langBox->count(), 1);
            QCOMPARE(c.data->doc.properties.value("parsersUpdaterName"),
                     "Goodreads[#]" + CBookUpdateDlg::reviewSiteLocalization());
        }
        // A stored parser that is not offered leaves none chosen.
        c.data->doc.properties.insert("parsersUpdaterName", "Gone[#]English");
        // parsersName still holds Amazon, which is offered, yet the box stays empty: a stored
        // updater choice takes precedence even when it cannot be honoured.
        CBookUpdateDlgWin win(c.data.get(), &c.settings, allRows(), c.storage.get(), nullptr);
        QCOMPARE(dialog(win)->m_parserBox->currentIndex(), -1);
    }

    void dragStripAndKeys()
    {
        Books c;
        CBookUpdateDlgWin win(c.data.get(), &c.settings, allRows(), c.storage.get(), nullptr);
        win.move(100, 100);
        win.show();
        CBookUpdateDlg *dlg = dialog(win);
        // 27 is the last line of the drag strip and 28 the first below it, so the pair pins down
        // the edge.
        for (const int y : {27, 28}) {
            // Read anew in each round, since the first round has moved the window.
            const QPoint start = win.pos();
            QMouseEvent press(QEvent::MouseButtonPress, QPoint(300, y), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(dlg, &press);
            // A move changes no button, hence NoButton, while the held left button is given in the
            // button state.
            QMouseEvent move(QEvent::MouseMove, QPoint(320, y + 5), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(dlg, &move);
            QMouseEvent release(QEvent::MouseButtonRelease, QPoint(320, y + 5), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(dlg, &release);
            QCOMPARE(win.pos() != start, y == 27);
        }
        // A plain QDialog closes on Escape and may press its default button on Return; this window
        // has to ignore both.
        QTest::keyClick(&win, Qt::Key_Escape);
        QTest::keyClick(&win, Qt::Key_Return);
        QVERIFY(win.isVisible());
        dlg->m_btnClose->click();
        QVERIFY(!win.isVisible());
        // No run took place, so Return did not start one either; a run would have left 1.
        QCOMPARE(dlg->m_result, 0);
    }

    // ---- The run ----

    void barAndResult_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("bar");
        // With no rows there is nothing to divide by, and the bar goes straight to 100.
        QTest::newRow("empty") << 0 << QList<int>({100});
        // The percentage is cut, not rounded: 200 / 3 gives 66, where rounding would give 67.
        QTest::newRow("three") << 3 << QList<int>({33, 66, 100});
    }
    void barAndResult()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, bar);
        Books c;
        CBookUpdateDlgWin win(c.data.get(), &c.settings, allRows().mid(0, rows), c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, "Amazon");
        // valueChanged is emitted only when the value differs from the one before, so the list
        // holds distinct steps and not every call that sets the bar.
        QSignalSpy steps(dlg->m_progress, &QProgressBar::valueChanged);
        dlg->m_btnStart->click();
        QList<int> seen;
        for (const QList<QVariant> &step : steps)
            seen << step.at(0).toInt();
        QCOMPARE(seen, bar);
        // An empty run counts as completed too and leaves the same result.
        QCOMPARE(dlg->m_result, 1);
        QVERIFY(!dlg->m_running);
        // Everything needed for another run has to be back in place: the button's text, the button
        // itself and the parser box.
        QCOMPARE(dlg->m_btnStart->text(), QString("Start"));
        QVERIFY(dlg->m_btnStart->isEnabled());
        QVERIFY(dlg->m_parserBox->isEnabled());
    }

    void outcomes_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");   // answered this way
        // Modes 1 and 2 replace the answer at the given path; with mode 0 the path stays empty and
        // is not used.
        QTest::addColumn<int>("mode");       // 0 as served, 1 never, 2 no hit
        QTest::addColumn<int>("outcome");
        QTest::newRow("runner answered") << "Amazon" << "111" << "" << 0 << 0;
        QTest::newRow("runner without id") << "Amazon" << "" << "" << 0 << 2;
        QTest::newRow("runner never answers") << "Amazon" << "111" << "/isbn/111" << 1 << 3;
        QTest::newRow("review answered") << "Goodreads" << "111" << "" << 0 << 0;
        QTest::newRow("review without hit") << "Goodreads" << "111" << "/gr/search/111" << 2 << 1;
        QTest::newRow("review without id") << "Goodreads" << "" << "" << 0 << 2;
        // This row and the next two silence the search, the detail page and the picture in turn,
        // so each step of the review site is seen to end by its own time-out.
        QTest::newRow("review never answers") << "Goodreads" << "111" << "/gr/search/111" << 1 << 3;
        QTest::newRow("review detail never answers") << "Goodreads" << "111" << "/gr/book/111" << 1 << 3;
        // The detail page has been served by then, but the row still counts as timed out and, as
        // checked below, keeps its old title.
        QTest::newRow("review picture never comes") << "Goodreads" << "111" << "/img/blue.png" << 1 << 3;
    }
    void outcomes()
    {
        QFETCH(QString, parser);
        QFETCH(QString, id);
        QFETCH(QString, path);
        QFETCH(int, mode);
        QFETCH(int, outcome);
        if (mode == 1) {
            CCannedServer::Answer never;
            // Beyond the test: only the step's own time ends the wait.
            never.delayMs = pkWorkCeilingMs();
            m_server->answer(path, never);
            // The step that waits for the silent server is short; the steps
            // before it must complete and keep the generous one (each step
            // takes its time when it starts, before its request goes out).
            const QString before = path == "/gr/book/111"   ? "/gr/search/111"
                                   : path == "/img/blue.png" ? "/gr/book/111"
                                                             : QString();
            // Nothing comes before the silent step, so the short time can be set right away.
            if (before.isEmpty())
                CLookupLimits::current().updaterStepMs = kStepMs;
            else
                m_server->onRequest = [before](const QString &seen) {
                    if (seen == before)
                        CLookupLimits::current().updaterStepMs = kStepMs;
                };
        } else if (mode == 2) {
            // A page that arrives in time but holds no result must give outcome 1, not a time-out.
            m_server->page(path, "<html><body><p>nothing</p></body></html>");
        }
        Books c;
        c.setText(0, Books::FId, id);
        CBookUpdateDlgWin win(c.data.get(), &c.settings, {0}, c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, parser);
        dlg->m_btnStart->click();
        QCOMPARE(colours(dlg), QList<QColor>({colour(outcome)}));
        // The row says why it has its colour.
        QCOMPARE(dlg->m_table->item(0, 0)->toolTip(), CBookUpdateDlg::outcomeText(outcome));
        QVERIFY(!CBookUpdateDlg::outcomeText(outcome).isEmpty());
        // Only a successful row may mark the collection as modified.
        QCOMPARE(c.data->local.modified, outcome == 0);
        if (outcome == 0) {
            QCOMPARE(dlg->m_table->item(0, 0)->text(), c.title(0));
            // The new title depends on the source, New 111 or Read 111, so the test only asks that
            // the old one is gone.
            QVERIFY(c.title(0) != QLatin1String("Old 1"));
        } else {
            QCOMPARE(c.title(0), QString("Old 1"));
        }
    }

    void runnerValuesAreCleanedAndWritten()
    {
        Books c;
        CBookUpdateDlgWin win(c.data.get(), &c.settings, {1}, c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, "Amazon");
        QSignalSpy updated(dlg, &CBookUpdateDlg::itemUpdated);
        dlg->m_btnStart->click();
        CDataFile::slinedata *item = c.item(1);
        QCOMPARE(c.title(1), QString("New 222"));
        QCOMPARE(*item->values[Books::FPrice].number(), 12.0);
        QCOMPARE(*item->values[Books::FRating].integer(), 4);
        QCOMPARE(item->values[Books::FAuthors].stringList()->names.size(), 2);
        // 17 May 2001 in the packed form of year, month and day.
        QCOMPARE(*item->values[Books::FPubDate].integer(), 2001 * 65536 + 5 * 256 + 17);
        const QList<idNameImg> pictures = item->values[Books::FImages].imageList()->images;
        QCOMPARE(pictures.size(), 1);
        // The item holds only the picture's id; the image itself has to be fetched from the
        // storage.
        const QImage stored = c.storage->getImage(pictures.first().id);
        QVERIFY(near(pkCentreColour(stored), QColor(Qt::red)));
        QCOMPARE(updated.size(), 1);
        // The window has a single row, row 0, so the 1 sent with the signal is not the table's row
        // number.
        QCOMPARE(updated.first().at(0).toInt(), 1);
        QVERIFY(c.data->local.modified);
        // The row shows the new values.
        QCOMPARE(dlg->m_table->item(0, Books::FPrice)->data(MyTableWidgetItem::kSortRole).toDouble(), 12.0);
        // The updater's mapping keeps the labels the parser declares.
        QVERIFY(c.data->doc.properties.value("parserUpdaterSetting").contains("2[,]Year[,]pubdate"));
    }

    void reviewSiteValuesAndLinks()
    {
        Books c;
        CBookUpdateDlgWin win(c.data.get(), &c.settings, {0}, c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, "Goodreads");
        dlg->m_btnStart->click();
        // Titles tell the sources apart: the review site's pages give Read, the runner's replies
        // give New.
        QCOMPARE(c.title(0), QString("Read 111"));
        QCOMPARE(*c.item(0)->values[Books::FPrice].number(), 7.0);
        // The link is written as source, language in brackets, colon and address, the form from
        // which a later run with the automatic source can read the parser's name.
        QCOMPARE(*c.item(0)->values[Books::FLinks].text(),
                 "Goodreads(English): " + m_server->base() + "/gr/book/111");
        const QList<idNameImg> pictures = c.item(0)->values[Books::FImages].imageList()->images;
        QCOMPARE(pictures.size(), 1);
        QVERIFY(near(pkCentreColour(c.storage->getImage(pictures.first().id)), QColor(Qt::blue)));
    }

    // A detail page that asks for no picture has its values at once.
    void reviewDetailWithoutPicture()
    {
        // Replaces the usual detail page, which leads to a picture, and must be set before the run
        // asks for it.
        m_server->page("/gr/book/111", "<html><body><h1>Plain</h1></body></html>");
        Books c;
        CBookUpdateDlgWin win(c.data.get(), &c.settings, {0}, c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, "Goodreads");
        dlg->m_btnStart->click();
        QCOMPARE(c.title(0), QString("Plain"));
        // No wait for a picture: a step that waited for one would have run
        // into its time-out, and the row would say so.
        QCOMPARE(colours(dlg), QList<QColor>({colour(0)}));
        QVERIFY(c.item(0)->values[Books::FImages].imageList()->images.isEmpty());
    }

    void autoSourceFollowsTheLinks_data()
    {
        QTest::addColumn<QString>("links");
        QTest::addColumn<QString>("requested");
        // The link only names the source. The request is a search for the item's own ID 111; the
        // link's address is not what gets asked for.
        QTest::newRow("review-site link") << "Goodreads(English): http://x/gr/book/9" << "/gr/search/111";
        // The parser's name ends at the first bracket, so a second group and a missing space after
        // the colon do not matter.
        QTest::newRow("runner link, three groups") << "Amazon(Veruz)(English):http://x/dp/1" << "/isbn/111";
        QTest::newRow("no colon") << "Goodreads(English)" << "/gr/search/111";
        // No known source is named, so the row falls back on the chosen parser, Amazon.
        QTest::newRow("plain text") << "somewhere" << "/isbn/111";
    }
    void autoSourceFollowsTheLinks()
    {
        QFETCH(QString, links);
        QFETCH(QString, requested);
        Books c;
        c.setText(0, Books::FLinks, links);
        CBookUpdateDlgWin win(c.data.get(), &c.settings, {0}, c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        // Amazon is chosen on purpose: a request to /gr/search/111 can then only come from the
        // links.
        choose(dlg, "Amazon");
        dlg->m_autoSource->setChecked(true);
        dlg->m_btnStart->click();
        QVERIFY2(m_server->requests.contains(requested), qPrintable(m_server->requests.join(' ')));
        // The source found in the links applies to the row alone and leaves the user's choice in
        // the box.
        QCOMPARE(dlg->m_parserBox->currentText(), QString("Amazon"));
        QCOMPARE(colours(dlg), QList<QColor>({colour(0)}));
    }

    // A page parser cannot be run here: it is not offered, and a row whose
    // links name it is skipped and says so.
    void pageParserSkipsEveryRow()
    {
        Books c;
        c.setText(0, Books::FLinks, "Worldcat(English): http://x/title/1");
        CBookUpdateDlgWin win(c.data.get(), &c.settings, {0}, c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        QCOMPARE(dlg->m_parserBox->findText("Worldcat"), -1);
        // No parser is chosen in this test, so the links are what names a source for the row.
        dlg->m_autoSource->setChecked(true);
        dlg->m_btnStart->click();
        // A skipped row keeps an invalid colour, which sets it apart from the four coloured
        // outcomes; its tool tip carries the reason.
        QCOMPARE(colours(dlg), QList<QColor>({QColor()}));
        QVERIFY(dlg->m_table->item(0, 0)->toolTip().contains("Worldcat"));
        // The skipped row still counts as dealt with, 1 of 1.
        QCOMPARE(dlg->m_progress->value(), 100);
        QVERIFY(m_server->requests.isEmpty());
        QVERIFY(!c.data->local.modified);
    }

    // Only the sources a run can serve are offered.
    void onlyRunnableSourcesAreOffered_data()
    {
        QTest::addColumn<QStringList>("declared");
        QTest::addColumn<QStringList>("sections");   // name:script count
        QTest::addColumn<QStringList>("offered");
        const QString review = CBookUpdateDlg::reviewSiteKey();
        // Amazon needs its own three scripts and the ParserXml section, and Goodreads needs the
        // three of the review section. Worldcat is left out although it has seven.
        QTest::newRow("all three") << QStringList({"Amazon", "Goodreads", "Worldcat"})
                                   << QStringList({"Amazon:3", "ParserXml:2", review + ":3", "Worldcat:7"})
                                   << QStringList({"Amazon", "Goodreads"});
        QTest::newRow("amazon without reply walker") << QStringList({"Amazon", "Goodreads"})
                                                     << QStringList({"Amazon:3", review + ":3"})
                                                     << QStringList({"Goodreads"});
        // One script fewer than three is enough to drop a source, here for Amazon and in the next
        // row for the review site.
        QTest::newRow("amazon without request") << QStringList({"Amazon"})
                                                << QStringList({"Amazon:2", "ParserXml:2"}) << QStringList();
        QTest::newRow("review site short") << QStringList({"Goodreads"}) << QStringList({review + ":2"})
                                           << QStringList();
        // Being declared is not enough: neither name has the section it would run from.
        QTest::newRow("declared, no section") << QStringList({"Amazon", "Goodreads"})
                                              << QStringList({"ParserXml:2"}) << QStringList();
        QTest::newRow("page parsers only") << QStringList({"Worldcat", "Other"})
                                           << QStringList({"Worldcat:7", "Other:7"}) << QStringList();
    }
    void onlyRunnableSourcesAreOffered()
    {
        QFETCH(QStringList, declared);
        QFETCH(QStringList, sections);
        QFETCH(QStringList, offered);
        scriptStruct bundle;
        for (const QString &entry : sections) {
            scrLangLevel section;
            // For "Amazon:3" the part before the colon is the name and the rest the number of
            // scripts, so a section name must not contain a colon itself.
            section.name = entry.section(':', 0, 0);
            for (int i = 0; i < entry.section(':', 1).toInt(); ++i)
                section.scripts << QStringLiteral("PTools.scriptLog(%1);").arg(i);
            bundle.sections << section;
        }
        // The lists are compared in order, so the offered sources have to keep the order in which
        // they were declared.
        QCOMPARE(CBookUpdateDlg::runnableSources(bundle, declared), offered);
    }

    // With no source to run, the window says so instead of running.
    void noSourceSaysWhy()
    {
        QTemporaryDir dir;
        // Worldcat is declared and has three scripts, so it is turned down for being a page parser
        // and not for a short section.
        QVERIFY(useBundle(
            dir, {QJsonArray({"Init", QJsonArray({"PTools.setParserList([\"Worldcat\"]);"})}),
                  QJsonArray({"Worldcat", QJsonArray({"", "", "PTools.setRequest('" + m_server->base() + "/w');"})})}));
        Books c;
        {
            CBookUpdateDlgWin win(c.data.get(), &c.settings, allRows(), c.storage.get(), nullptr);
            win.show();
            CBookUpdateDlg *dlg = dialog(win);
            QCOMPARE(dlg->m_parserBox->count(), 0);
            QCOMPARE(dlg->m_statusLine->text(),
                     QString("The installed parser bundle has no source for updating."));
            // Every control that leads to a run is disabled; Close is the one that has to stay
            // usable.
            QVERIFY(!dlg->m_btnStart->isEnabled());
            QVERIFY(!dlg->m_parserBox->isEnabled());
            QVERIFY(!dlg->m_autoSource->isEnabled());
            QVERIFY(dlg->m_btnClose->isEnabled());
            // A click on the disabled button would do nothing, so the slot is called directly to
            // show that it refuses as well.
            dlg->OnOk();
            // 0 here, unlike the 1 that even a run without rows leaves.
            QCOMPARE(dlg->m_result, 0);
            QCOMPARE(dlg->m_progress->value(), 0);
            QVERIFY(m_server->requests.isEmpty());
            QVERIFY(!c.data->local.modified);
            const QImage shot = pkSaveShot(&win, "bookupdater-nosource.png");
            // A widget's geometry is relative to its parent, so using it on a picture of the whole
            // window relies on the dialog starting at the window's top left corner.
            QVERIFY(pkHasInk(shot, dlg->m_statusLine->geometry()));
        }
        QVERIFY(writeBundle());
    }

    // The legend under the table explains the rows' colours.
    void legendExplainsTheColours()
    {
        Books c;
        CBookUpdateDlgWin win(c.data.get(), &c.settings, allRows(), c.storage.get(), nullptr);
        win.show();
        CBookUpdateDlg *dlg = dialog(win);
        const QString legend = dlg->m_statusLine->text();
        // Covers the four outcomes that have a colour; the legend has to hold both the text and
        // the colour's #rrggbb name for each.
        for (int outcome = 0; outcome <= 3; ++outcome) {
            QVERIFY2(legend.contains(CBookUpdateDlg::outcomeText(outcome)), qPrintable(legend));
            QVERIFY(legend.contains(colour(outcome).name()));
        }
        const QImage shot = pkSaveShot(&win, "bookupdater-legend.png");
        const QRect line = dlg->m_statusLine->geometry();
        // The first swatch is drawn in the colour of an updated row.
        bool swatch = false;
        // Looks along the middle line of the label, over its first 30 pixels, and stops at the
        // first match, so the swatch's exact place may shift a little.
        for (int x = line.left(); x < line.left() + 30 && !swatch; ++x)
            swatch = near(shot.pixelColor(x, line.center().y()), colour(0));
        QVERIFY(swatch);
    }
};

PK_TEST_MAIN(TestBookUpdaterRun)
#include "tst_bookupdaterrun.moc"
