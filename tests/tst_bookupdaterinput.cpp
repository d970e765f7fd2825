// The Book Updater against bad input (no ID field, fields of other types,
// broken answers, a short review section), the shipped bundle and
// collection, and a run through the main window.
#include "bookupdatercase.h"

using namespace bookupdatercase;

// Feeds the updater window missing fields, wrong field types, broken server answers and bundles it
// cannot run, and checks what is left in the rows, the bar and the collection. Where a test clicks
// Start, it checks the result right after the click, so the click must return only once the run is
// over. The canned server and the parser bundle are shared between the tests through the base
// class, so a test that installs another bundle puts the usual one back at its end. The last test
// reaches the same window through the main window's command, with a dialog handler in the user's
// place.
class TestBookUpdaterInput : public QObject, public CBookUpdaterCase
{
    Q_OBJECT

private slots:
    void initTestCase() { startCase(); }
    // Qt Test calls init() before each test function and also before each of its data rows.
    void init() { startEach(); }
    void cleanupTestCase() { endCase(); }

    // ---- Bad input ----

    void collectionWithoutIdEndsTheRun()
    {
        Books c(CDataFile::DT_STRING, CDataFile::DT_TEXT, false);
        CBookUpdateDlgWin win(c.data.get(), &c.settings, allRows(), c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, "Amazon");
        dlg->m_btnStart->click();
        // No row gets a colour: a missing ID field stops the whole run, while an ID field of the
        // wrong type marks the row with outcome 2, as the next test shows.
        QCOMPARE(colours(dlg), QList<QColor>({QColor(), QColor(), QColor()}));
        QCOMPARE(dlg->m_progress->value(), 0);
        // A completed run also leaves 1 here, so only the bar at 0 and the uncoloured rows tell
        // the two apart.
        QCOMPARE(dlg->m_result, 1);
        QVERIFY(!dlg->m_running);
    }

    void fieldsOfOtherTypes_data()
    {
        QTest::addColumn<int>("idType");
        QTest::addColumn<int>("linksType");
        QTest::addColumn<bool>("autoSource");
        QTest::addColumn<int>("outcome");
        QTest::newRow("number id") << int(CDataFile::DT_NUMBER) << int(CDataFile::DT_TEXT) << false << 2;
        QTest::newRow("rating id") << int(CDataFile::DT_RATING) << int(CDataFile::DT_TEXT) << true << 2;
        // This row and the next differ only in the auto flag, and the outcome goes from 1 to 0:
        // with Amazon, a links field of the wrong type matters only when the source is taken from
        // the links.
        QTest::newRow("number links") << int(CDataFile::DT_STRING) << int(CDataFile::DT_NUMBER) << true << 1;
        QTest::newRow("number links, no auto") << int(CDataFile::DT_STRING) << int(CDataFile::DT_NUMBER)
                                               << false << 0;
    }
    void fieldsOfOtherTypes()
    {
        QFETCH(int, idType);
        QFETCH(int, linksType);
        QFETCH(bool, autoSource);
        QFETCH(int, outcome);
        Books c(idType, linksType);
        CBookUpdateDlgWin win(c.data.get(), &c.settings, {0}, c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, "Amazon");
        dlg->m_autoSource->setChecked(autoSource);
        dlg->m_btnStart->click();
        QCOMPARE(colours(dlg), QList<QColor>({colour(outcome)}));
    }

    void brokenAnswers_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The path picks the step that breaks: /isbn/111 is the runner's request, /gr/search/111
        // the review site's search, and /img/blue.png the picture, which is asked for after the
        // search and the detail page.
        QTest::newRow("runner 500") << "Amazon" << "/isbn/111" << 500 << QByteArray("oops");
        // Status 200 with XML cut inside a tag: the transfer succeeds, so the failure only shows
        // when the reply is read.
        QTest::newRow("runner cut xml") << "Amazon" << "/isbn/111" << 200 << QByteArray("<Items><Item><Ti");
        QTest::newRow("review 500") << "Goodreads" << "/gr/search/111" << 500 << QByteArray("oops");
        QTest::newRow("picture 500") << "Goodreads" << "/img/blue.png" << 500 << QByteArray("oops");
        QTest::newRow("picture of text") << "Goodreads" << "/img/blue.png" << 200 << QByteArray("text");
    }
    void brokenAnswers()
    {
        QFETCH(QString, parser);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server->answer(path, body, status);
        // Such answers give no detail, so the row ends at its step's
        // time-out; whether a page before it still made it in time does not
        // change what is checked.
        CLookupLimits::current().updaterStepMs = kStepMs;
        // The item starts with one picture of id 5, so a lost, added or replaced picture can be
        // noticed after the run.
        Books c;
        c.item(0)->values[Books::FImages].imageList()->images.append(idNameImg(5, "5"));
        CBookUpdateDlgWin win(c.data.get(), &c.settings, {0}, c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, parser);
        dlg->m_btnStart->click();
        QVERIFY(!dlg->m_running);
        // The bar counts rows dealt with, not rows updated, so a failed row still takes it to 100.
        QCOMPARE(dlg->m_progress->value(), 100);
        // The item keeps its picture whatever came back.
        QCOMPARE(c.item(0)->values[Books::FImages].imageList()->images.size(), 1);
        // The count would still be 1 if a new picture had replaced the old one; the id shows it is
        // the same entry.
        QCOMPARE(c.item(0)->values[Books::FImages].imageList()->images.first().id, 5);
    }

    // A review-site section without its three scripts is no source.
    void shortReviewSection()
    {
        QTemporaryDir dir;
        // A bundle is a list of sections, each a name and its array of scripts. Init declares
        // Goodreads, so only the review section, with one script instead of three, can keep it
        // from being offered.
        QVERIFY(useBundle(
            dir, {QJsonArray({"Init", QJsonArray({"PTools.setParserList([\"Goodreads\"]);"})}),
                  QJsonArray({CBookUpdateDlg::reviewSiteKey(), QJsonArray({m_server->base() + "/gr/search/"})})}));
        Books c;
        {
            CBookUpdateDlgWin win(c.data.get(), &c.settings, {0}, c.storage.get(), nullptr);
            CBookUpdateDlg *dlg = dialog(win);
            QCOMPARE(dlg->m_parserBox->count(), 0);
            QVERIFY(!dlg->m_btnStart->isEnabled());
            // Called directly because click() does nothing on a disabled button; the slot itself
            // must refuse to run.
            dlg->OnOk();
            QCOMPARE(colours(dlg), QList<QColor>({QColor()}));
            QVERIFY(m_server->requests.isEmpty());
        }
        // The inner block has already destroyed the window, so the usual bundle returns only after
        // the short one is out of use.
        QVERIFY(writeBundle());
    }

    // The program data as shipped: the standard book collection and the
    // installed bundle, whose page parser the updater does not serve: the
    // window says so and runs nothing.
    void shippedBundleAndCollection()
    {
        CParserMapping::setBundleFolder(QStringLiteral(PK_RESOURCES_DIR) + "/pkdata/templates/parsers/");
        CLookupCollection c(true);
        // Making the standard collection cleared its place on disk.
        c.data->folder = c.dir.path() + QStringLiteral("/");
        c.data->fileName = QStringLiteral("books.qvd");
        for (int i = 0; i < 2; ++i) {
            // The order matters: the line is built, then filled from the default line, and the
            // title comes last because the copy would overwrite it. After append() the test leaves
            // the item to the document.
            auto *item = new CDataFile::slinedata;
            c.data->construcDataLine(item);
            c.data->copyDataLine(c.data->doc.defaultLine, item);
            *item->values[c.fieldIndex("title")].text() = QStringLiteral("Shipped %1").arg(i + 1);
            c.data->doc.items.append(item);
        }
        c.data->genLocalData();
        {
            CBookUpdateDlgWin win(c.data.get(), &c.settings, {0, 1}, c.storage.get(), nullptr);
            CBookUpdateDlg *dlg = dialog(win);
            QCOMPARE(dlg->m_parserBox->count(), 0);
            QCOMPARE(dlg->m_table->rowCount(), 2);
            QCOMPARE(dlg->m_table->columnCount(), c.data->local.listColumns.size());
            // Without this the comparison above would also hold if both counts were 0.
            QVERIFY(dlg->m_table->columnCount() > 5);
            QVERIFY(!dlg->m_btnStart->isEnabled());
            QCOMPARE(dlg->m_statusLine->text(),
                     QString("The installed parser bundle has no source for updating."));
            dlg->OnOk();
            QCOMPARE(dlg->m_progress->value(), 0);
            QCOMPARE(colours(dlg), QList<QColor>({QColor(), QColor()}));
            QVERIFY(m_server->requests.isEmpty());
            pkSaveShot(&win, "bookupdater-shipped.png");
        }
        QVERIFY(writeBundle());
    }

    // ---- Through the main window ----

    void updateSelectedThroughTheMainWindow()
    {
        CItemCommandsFixture f;
        f.setUp();
        // The items get the IDs 111, 222 and 333, which the new titles checked below carry.
        f.writeAndOpen(3, [](CDataFile *data) {
            for (int i = 0; i < 3; ++i)
                *data->doc.items.at(i)->values[CItemCommandsFixture::FId].text() = QString::number(111 * (i + 1));
        });
        // The handler chooses no parser, so the window has to take Amazon over from the
        // collection's own setting.
        f.data()->doc.properties.insert("parsersName", "Amazon[#]English");
        // Cleared so that the check after the run proves the updater set it.
        f.data()->local.modified = false;
        // All cells of the three rows: one updater row per item.
        f.table()->selectAll();
        QVERIFY(f.c()->m_actItemUpdateSelected->isEnabled());
        // Stays -1 if the updater window never reaches the handler, which an empty table would
        // not.
        int rows = -1;
        // Takes the user's part: it returns false for dialogs that are not the updater and true
        // once it has dealt with the window. It holds references to locals, so it is cleared
        // before this function ends.
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            auto *window = qobject_cast<CBookUpdateDlgWin *>(dialog);
            if (!window)
                return false;
            window->show();
            rows = window->m_dlg->m_table->rowCount();
            window->m_dlg->m_btnStart->click();
            window->m_dlg->m_btnClose->click();
            return true;
        });
        f.c()->m_actItemUpdateSelected->trigger();
        CUiSeam::clear();
        QCOMPARE(rows, 3);
        QStringList titles;
        for (int r = 0; r < f.table()->rowCount(); ++r)
            titles << f.table()->model()->index(r, 0).data().toString();
        // Only the set of titles matters here, not the order in which the main table lists them.
        titles.sort();
        QCOMPARE(titles, QStringList({"New 111", "New 222", "New 333"}));
        QVERIFY(f.data()->local.modified);
        QVERIFY(!f.c()->m_busy);

        // The run left the collection modified, so OnExit() asks about saving; the answer must be
        // in place before the call.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(1)});
        f.c()->OnExit();
        // Posted: it ends the loop at the loop's first turn, whenever that
        // comes; no clock is involved.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        QCOMPARE(CItemCommandsFixture::askedTexts(), QStringList({QStringLiteral("Warning: Save changes?")}));
        f.tearDown();
    }
};

// The .moc include that follows is needed because a Q_OBJECT class is defined in a .cpp file.
PK_TEST_MAIN(TestBookUpdaterInput)
#include "tst_bookupdaterinput.moc"
