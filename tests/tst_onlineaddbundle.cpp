// The shipped parser bundle as the program installs it, its site address
// and settings, and what page scripts can reach.
#include "onlineaddcase.h"
#include "shippedlookup.h"

using namespace onlineaddcase;

class TestOnlineAddBundle : public QObject, public COnlineAddCase
{
    Q_OBJECT

private slots:
    void initTestCase() { startCase(); }
    void cleanupTestCase() { endCase(); }
    void init() { startEach(); }

    // ---- The shipped bundle, as the program installs it ----

    // A new user's first look-up: the bundle as shipped, the standard book
    // collection, the program's language as localization, a code typed into
    // the box and Auto-Add. The cover may be named relative to the book's page.
    void shippedBundleFillsTheItem_data()
    {
        QTest::addColumn<QByteArray>("cover");
        QTest::addColumn<QString>("served");
        QTest::newRow("absolute cover") << QByteArray("http://{HOST}/covers/abs.png") << "/covers/abs.png";
        QTest::newRow("cover from the root") << QByteArray("/covers/root.png") << "/covers/root.png";
        QTest::newRow("cover beside the page") << QByteArray("art/c.png") << "/title/art/c.png";
    }
    void shippedBundleFillsTheItem()
    {
        QFETCH(QByteArray, cover);
        QFETCH(QString, served);
        ShippedBundle shipped(m_bundleDir.path() + "/");
        GenerousLimits limits;
        serveSite(cover.replace("{HOST}", m_server->host().toLatin1()));
        m_server->page(served, CCannedServer::png(Qt::green), "image/png");
        CLookupCollection c(true);
        c.settings.lastFolders.insert(CServiceAddresses::kBookLookUpSite, m_server->base() + "/");
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        win.show();
        CAddDlg *dlg = win.m_dlg;
        QCOMPARE(dlg->m_parserBox->currentText(), QString("Worldcat"));
        QCOMPARE(dlg->m_langBox->currentText(), QString("English"));
        const int before = m_server->requests.size();
        QTest::keyClicks(dlg->m_codeEdit, "978-0-00-000000-2");
        PK_TRY_WORK_COMPARE(entries(dlg), QStringList({"Dune / Frank Herbert"}));
        PK_TRY_WORK_VERIFY(!dlg->m_filling);
        QVERIFY2(m_server->requests.mid(before).contains(
                     "/search?q=bn%3A9780000000002&itemSubTypeModified=book-printbook&lang=en"),
                 qPrintable(m_server->requests.mid(before).join(' ')));
        // The hit's thumbnail is named relative to the search page.
        QVERIFY(!dlg->m_hitList->item(0)->icon().isNull());
        if (QTest::currentDataTag() == QLatin1String("cover beside the page"))
            pkSaveShot(&win, "onlineadd-shipped.png");

        dlg->m_hitList->setCurrentRow(0);
        // The subject the field's list lacks is named in a note.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        dlg->m_btnAdd->click();
        PK_TRY_WORK_COMPARE(dlg->m_result, 1);
        const QList<CInfoDlgWin::sAsked> notes = CInfoDlgWin::askedBoxes();
        CInfoDlgWin::clearScript();
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.first().text.contains("Space opera"), qPrintable(notes.first().text));
        QVERIFY(m_server->requests.mid(before).contains("/title/4711"));
        QVERIFY(m_server->requests.mid(before).contains(served));
        checkBook(c.data.get(), dlg->newItem, Qt::green);
        const QString *links = dlg->newItem->values.at(c.fieldIndex("links")).text();
        QCOMPARE(*links, m_server->base() + "/title/4711");
        QVERIFY(!win.isVisible());
    }

    // The same through the main window's Add (Web): the entry form that
    // opens offers the found values, and saving it adds them.
    void shippedBundleThroughTheMainWindow()
    {
        ShippedBundle shipped(m_bundleDir.path() + "/");
        GenerousLimits limits;
        serveSite("/covers/root.png");
        m_server->page("/covers/root.png", CCannedServer::png(Qt::green), "image/png");
        CItemCommandsFixture f;
        pkOpenBooksForLookUp(f, m_server);
        int result = -2;
        autoAddInWindow(
            &result, [](CAddDlg *dlg) { dlg->m_codeEdit->setText("9780000000002"); },
            [](CAddDlg *dlg) { return dlg->resultLinks.size() == 1; }, pkWorkCeilingMs());
        QStringList shown;
        CModalDriver driver;
        driver.act(
            [&shown](QWidget *form) {
                for (QLineEdit *edit : form->findChildren<QLineEdit *>())
                    shown << edit->text();
                pkSaveShot(form, "onlineadd-entryform.png");
            },
            QStringLiteral("Edit Item"));
        driver.click(QStringLiteral("Ok"), QStringLiteral("Edit Item"));
        // The Edit Item window follows the look-up: long work.
        driver.start(pkWorkCeilingMs());
        CInfoDlgWin::addScriptedAnswer(CInfoDlgWin::sAnswer(0));
        f.c()->m_btnAddWeb->click();
        CUiSeam::clear();
        QCOMPARE(result, 1);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        for (const char *value : {"Dune", "9780000000002", "Chilton Books", "1965", "English", "Hardcover"})
            QVERIFY2(shown.contains(value), qPrintable(shown.join(" | ")));
        QCOMPARE(f.data()->doc.items.size(), 1);
        checkBook(f.data(), f.data()->doc.items.last(), Qt::green);
        f.tearDown();
    }

    // The shipped scripts read their site from the program's setting, whose
    // default is the site they were written for.
    void siteAddressIsASetting()
    {
        ShippedBundle shipped(m_bundleDir.path() + "/");
        CLookupCollection c(true);
        const QString key = QLatin1String(CServiceAddresses::kBookLookUpSite);
        const QString site = QString::fromLatin1(CServiceAddresses::kBookLookUpSiteDefault);
        c.settings.lastFolders.remove(key);
        QCOMPARE(CServiceAddresses::address(&c.settings, key), site);
        {
            CAddDlgWin win(c.data.get(), &c.settings, nullptr);
            QCOMPARE(win.m_dlg->m_script->getSiteAddress(), site);
        }
        // The default is not stored, so it can change with the program.
        CServiceAddresses::setAddress(&c.settings, key, site);
        QVERIFY(!c.settings.lastFolders.contains(key));

        // Where the user sets it: Preferences, under Web services.
        {
            CSettingsDlgWin preferences(&c.settings, c.data.get(), nullptr);
            preferences.show();
            QLineEdit *edit = nullptr;
            for (QLineEdit *e : qAsConst(preferences.m_dlg->m_serviceEdits)) {
                if (e->property("serviceKey").toString() == key)
                    edit = e;
            }
            QVERIFY(edit);
            QCOMPARE(edit->text(), site);
            edit->setText(" http://127.0.0.1:9/books/ ");
            if (auto *scroll = preferences.m_dlg->m_servicesGroup->findChild<QScrollArea *>())
                scroll->ensureWidgetVisible(edit);
            pkSaveShot(&preferences, "preferences-lookupsite.png");
            preferences.m_dlg->OnOk();
        }
        QCOMPARE(CServiceAddresses::address(&c.settings, key), QString("http://127.0.0.1:9/books/"));
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        QCOMPARE(win.m_dlg->m_script->getSiteAddress(), QString("http://127.0.0.1:9/books"));
        win.m_dlg->m_script->addWebId("77");
        QCOMPARE(win.m_dlg->m_script->getRequestDetail(), QString("http://127.0.0.1:9/books/title/77"));
    }

    // Parser Settings of the add window, with the shipped bundle on the
    // standard book collection: every label the shipped parser reports has
    // its field, without the user choosing anything.
    void shippedParserSettings()
    {
        ShippedBundle shipped(m_bundleDir.path() + "/");
        CLookupCollection c(true);
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        win.show();
        bool checked = false;
        CModalDriver driver;
        driver.act(
            [&](QWidget *window) {
                auto *settings = qobject_cast<CParserSettings *>(window);
                QVERIFY(settings);
                QMap<QString, QString> chosen;
                for (const CParserSettings::boxName &row : settings->boxes)
                    chosen.insert(row.label, row.box->isHidden() ? QStringLiteral("(hidden)")
                                                                 : row.box->currentData().toString());
                const QMap<QString, QString> expected = {
                    {"Title", "title"},  {"Authors", "authors"}, {"ISBN / ID", "id"},
                    {"Publisher", "publ"}, {"Year", "date"},     {"Language", "lang"},
                    {"Format", "format"}, {"Edition", "edition"}, {"Subject", "subj"},
                    {"Plot", "plot"},     {"Links", "links"},     {"Image", "images"}};
                for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
                    QCOMPARE(chosen.value(it.key()), it.value());
                pkSaveShot(window, "parsersettings-shipped.png");
                checked = true;
            },
            QStringLiteral("Parser Settings"));
        driver.click(QStringLiteral("Done"), QStringLiteral("Parser Settings"));
        driver.start(kPkEventCeilingMs);
        win.m_dlg->m_btnSettings->click();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(checked);
    }

    // ---- What page scripts can reach ----

    // "PTools" in the runner's engine and in the engines of the add window
    // and the book updater: the interface of each, and nothing of the
    // windows or of QObject.
    void scriptsSeeOnlyTheHostInterface_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("inRunner");
        QTest::addColumn<QString>("inDialogs");
        const QString none = QStringLiteral("undefined");
        const QString function = QStringLiteral("function");
        for (const char *member : {"deleteLater", "close", "hide", "show", "setStyleSheet", "grab",
                                   "objectName", "setObjectName", "parent", "children", "destroyed",
                                   "windowTitle", "setEnabled", "update", "setParent", "metaObject",
                                   // the windows' own slots, signals and members
                                   "OnAdd", "OnManual", "getFields", "finish", "slotOpenParserSet",
                                   "slotParserSel", "OnOk", "OnExit", "pageFinished", "slotTimeOut",
                                   "imreplyFinished", "imreplyFinished2", "loadedImage",
                                   "signalFieldUpdated", "itemUpdated", "setInputTitle",
                                   "setInputCode", "runScript", "setCurrentElement", "setRecord",
                                   "forgetPictures", "values", "pictures", "newItem", "dataFile",
                                   "bundle", "pageAddress", "pictureTag"})
            QTest::newRow(member) << member << none << none;
        // The interfaces: the runner's and the host's.
        QTest::newRow("setParserList") << "setParserList" << function << none;
        QTest::newRow("setTypeOperation") << "setTypeOperation" << function << none;
        QTest::newRow("siteAddress") << "siteAddress" << "string" << none;
        for (const char *member : {"getImg", "getImg2", "setTitle", "setAddAuthor", "setIsbn",
                                   "getRecName", "getRecCode", "setUrlScr", "appendToAhrefpx",
                                   "getAttribute", "isAddVal", "strGet", "strMid", "outDebug",
                                   "indexOf", "replace"})
            QTest::newRow(member) << member << none << function;
    }
    void scriptsSeeOnlyTheHostInterface()
    {
        QFETCH(QString, member);
        QFETCH(QString, inRunner);
        QFETCH(QString, inDialogs);
        CLookupCollection c(true);
        {
            Script runner(c.data.get());
            scrLangLevel init;
            init.name = QStringLiteral("Init");
            init.scripts << "PTools.setParserList([typeof PTools." + member + "]);";
            scriptStruct bundle;
            bundle.sections << init;
            runner.setScript(bundle);
            QCOMPARE(runner.getParserList(), QStringList({inRunner}));
        }
        CAddDlgWin add(c.data.get(), &c.settings, nullptr);
        QCOMPARE(add.m_dlg->scriptEngine()->evaluate("typeof PTools." + member).toString(), inDialogs);
        CBookUpdateDlgWin updater(c.data.get(), &c.settings, {}, c.storage.get(), nullptr);
        QCOMPARE(updater.m_dlg->scriptEngine()->evaluate("typeof PTools." + member).toString(), inDialogs);
    }

    // A page script that reaches for the windows changes nothing: each
    // window stays, and closes as usual afterwards.
    void pageScriptsCannotTouchTheWindows()
    {
        QStringList names;
        for (const char *name : {"deleteLater", "close", "hide", "setStyleSheet", "grab", "setParent",
                                 "OnManual", "OnAdd", "OnExit", "OnOk", "getFields", "imreplyFinished",
                                 "setInputTitle", "runScript"})
            names << name;
        const QString hostile = "var reached = 0;\n"
                                "[" + ("'" + names.join("', '") + "'") + "].forEach(function (name) {\n"
                                "  try { PTools[name](null); ++reached; } catch (e) {}\n"
                                "});\n"
                                "try { PTools.getImg = null; } catch (e) {}\n"
                                "PTools.setTitle('still ' + reached);\n"
                                "try { PTools = null; } catch (e) {}\n"
                                "try { delete PTools; } catch (e) {}\n";
        CLookupCollection c(true);
        {
            CAddDlgWin win(c.data.get(), &c.settings, nullptr);
            win.show();
            QPointer<CAddDlg> dlg = win.m_dlg;
            const QString style = dlg->styleSheet();
            dlg->runScript(hostile);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The window stays at any pace; the pause only gives what a
            // fault let the script post the time to act.
            QTest::qWait(50);
            QVERIFY(dlg);
            QVERIFY(win.isVisible());
            QCOMPARE(dlg->styleSheet(), style);
            QCOMPARE(dlg->m_result, -1);
            QVERIFY(!dlg->newItem);
            QCOMPARE(dlg->values.value("Title"), QString("still 0"));
            // What one script did to its "PTools" is gone for the next.
            dlg->runScript("PTools.setFormat(typeof PTools.getImg);");
            QCOMPARE(dlg->values.value("Format"), QString("function"));
            win.close();
            QCOMPARE(dlg->m_result, -1);
        }
        {
            CBookUpdateDlgWin win(c.data.get(), &c.settings, {}, c.storage.get(), nullptr);
            win.show();
            QPointer<CBookUpdateDlg> dlg = win.m_dlg;
            dlg->runScript(hostile);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The window stays at any pace; the pause only gives what a
            // fault let the script post the time to act.
            QTest::qWait(50);
            QVERIFY(dlg);
            QVERIFY(win.isVisible());
            QCOMPARE(dlg->m_result, 0);
            QCOMPARE(dlg->values.value("Title"), QString("still 0"));
            dlg->m_btnClose->click();
            QVERIFY(!win.isVisible());
            QCOMPARE(dlg->m_result, 0);
        }
    }

    void emptyOrMissingBundleDisablesLookUp()
    {
        QVERIFY(writeBundle(true));
        CLookupCollection c(true);
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        QVERIFY(!win.m_dlg->m_titleEdit->isEnabled());
        QVERIFY(!win.m_dlg->m_parserBox->isEnabled());
        QVERIFY(writeBundle());
    }
};

PK_TEST_MAIN(TestOnlineAddBundle)
#include "tst_onlineaddbundle.moc"
