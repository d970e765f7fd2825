// The main window's controller after construction: its state, menus and
// tool bar, the enabling rule and the filter buttons.
#include "shellcase.h"

using namespace shellcase;

// Most cases build a window, change the controller's members directly and then compare menus,
// buttons and icons with them. Texts, sizes and the order of entries are written out in full here,
// so a deliberate change to a menu or the tool bar has to be made in these lists too.
class TestShellMenus : public QObject, public CShellCase
{
    Q_OBJECT

private slots:
    void init() { startEach(); }
    void cleanup() { endEach(); }

    // ---- State after construction ----

    void initialState()
    {
        // The values below hold for a controller with no collection open and no command run yet.
        makeWindow();
        CVuzerized *ctl = c();
        QVERIFY(!ctl->m_busy);
        QCOMPARE(ctl->m_searchTimerId, -1);
        QCOMPARE(ctl->m_rowHeight, 64);
        QCOMPARE(ctl->m_searchCondition.join, 1);
        QCOMPARE(ctl->m_searchCondition.op, 3);
        QCOMPARE(ctl->m_searchCondition.field, 0);
        QVERIFY(ctl->m_searchCondition.value.isEmpty());
        QVERIFY(!ctl->m_searchCondition.caseSensitive);
        QVERIFY(ctl->m_searchCondition.texts.isEmpty());
        QVERIFY(!ctl->m_altDown);
        QVERIFY(!ctl->m_aDown);
        QVERIFY(!ctl->m_autoUpdateCheck);
        QVERIFY(!ctl->m_forcedAddOnUpdate);
        QVERIFY(!ctl->m_addOnCancelled);
        QVERIFY(!ctl->m_stopReport);
        QCOMPARE(ctl->m_subSortCode, 0);
        QCOMPARE(ctl->m_categoryField, 0);
        QVERIFY(ctl->m_templateData.isEmpty());
        QVERIFY(ctl->m_templateFiles.isEmpty());
        QVERIFY(!ctl->m_addOnDownload);
        QVERIFY(!ctl->m_searchFieldList);
        QVERIFY(!ctl->m_versionCheck);

        // m_doc and m_localRes point into the data file object instead of holding copies. A write
        // through either one changes the open collection, which filterButtonsShowTheFilters relies
        // on, and both pointers are good only as long as that data file object lives.
        QCOMPARE(ctl->m_doc, &ctl->m_dataFile->doc);
        QCOMPARE(ctl->m_localRes, &ctl->m_dataFile->local);
        QCOMPARE(ctl->m_dataFile->storage, ctl->m_storage);
        QCOMPARE(ctl->m_dataFile->settings, ctl->m_settings);
        QVERIFY(!ctl->m_dataFile->noImage.isNull());
        QVERIFY(ctl->m_dataFile->isDocEmpty());
        QCOMPARE(ctl->m_translate, ctl->m_settings->translate);
        // As QObject children of the controller, the settings and the storage are deleted together
        // with it. The data file only refers to the same two objects.
        QCOMPARE(ctl->m_settings->parent(), ctl);
        QCOMPARE(ctl->m_storage->parent(), ctl);

        QCOMPARE(ctl->m_windowTitle, QStringLiteral("Veruz Pellinor Kavest"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Veruz Pellinor Kavest"));
        QCOMPARE(m_window->minimumSize(), QSize(1024, 400));

        // The progress dialog exists from the start but stays hidden. Being modal, it would block
        // the main window's input if it were visible here.
        QVERIFY(ctl->m_progress->isModal());
        QVERIFY(!ctl->m_progress->isVisible());
        // The auto-save timer runs only for a positive number of minutes, so a setting of zero
        // leaves it stopped.
        QCOMPARE(ctl->m_autoSaveTimer->isActive(), ctl->m_settings->autoSaveMinutes > 0);
        QCOMPARE(ctl->m_statusWidget->size(), QSize(220, 44));
        // first() on an empty list is not allowed, so the list is checked before its first message
        // is read.
        QVERIFY(!ctl->m_statusWidget->m_messages.isEmpty());
        QCOMPARE(ctl->m_statusWidget->m_messages.first().text,
                 QStringLiteral("Starting Ostrel Veruz Pellinor Kavest..."));

        // The splitters are nested: the outer one holds a pane and the inner splitter, and the
        // inner one holds two more panes. The minimum sizes below belong to these three panes.
        QCOMPARE(ctl->m_outerSplitter->count(), 2);
        QCOMPARE(ctl->m_outerSplitter->widget(1), ctl->m_innerSplitter);
        QCOMPARE(ctl->m_innerSplitter->count(), 2);
        QCOMPARE(ctl->m_outerSplitter->widget(0)->minimumWidth(), 100);
        QCOMPARE(ctl->m_innerSplitter->widget(0)->minimumSize(), QSize(150, 32));
        QCOMPARE(ctl->m_innerSplitter->widget(1)->minimumSize(), QSize(200, 28));
    }

    void startupTimerRuns()
    {
        // The window is created directly and examined at once, while the startup timer is still
        // waiting for its first tick. That is why the tick count can be compared with 0.
        m_window.reset(new PK);
        QVERIFY(c()->m_startupTimer);
        QVERIFY(c()->m_startupTimer->isActive());
        QCOMPARE(c()->m_startupTimer->interval(), 15);
        QCOMPARE(c()->m_startupTicks, 0);
        // The end of the startup is recognised by the timer pointer becoming null. Only then is
        // the tick count final: five ticks at an interval of 15 ms, so roughly 75 ms after
        // construction at the earliest.
        PK_TRY_WORK_VERIFY(!c()->m_startupTimer);
        QCOMPARE(c()->m_startupTicks, 5);
    }

    // ---- Menus and tool bar ----

    void menuBarOrder()
    {
        makeWindow();
        QStringList titles;
        for (QAction *action : m_window->menuBar()->actions())
            titles << action->text();
        QCOMPARE(titles, QStringList({"File", "Tools", "Settings", "Help"}));
    }

    void menuEntries()
    {
        makeWindow();
        CVuzerized *ctl = c();
        // entries() gives the texts in menu order with "-" for a separator, so a moved separator
        // fails the comparison just like a moved command.
        QCOMPARE(entries(ctl->m_fileMenu),
                 QStringList({"New", "Open", "Save", "Save as ..", "Save Template", "-",
                              "Set Password", "-", "Export...", "Import...", "-", "Exit"}));
        QCOMPARE(entries(ctl->m_exportMenu),
                 QStringList({"Export All to .CSV", "Export Visible Items to .CSV", "Send to Dropbox"}));
        QCOMPARE(entries(ctl->m_importMenu),
                 QStringList({"Import from .CSV", "Import from Dropbox"}));
        QCOMPARE(entries(ctl->m_toolsMenu),
                 QStringList({"Report", "-", "Default Values", "-", "Authors Manager", "-",
                              "Edit Template", "DB Settings", "Currency, Date Settings", "-",
                              "Backup Now", "Backup Manager", "-", "Refresh statistic",
                              "Refresh DB", "Update Add-ons", "Check for updates", "-",
                              "Calculate"}));
        QCOMPARE(entries(ctl->m_settingsMenu),
                 QStringList({"Preferences...", "Files in database...", "-", "Layout", "Style"}));
        QCOMPARE(entries(ctl->m_layoutMenu),
                 QStringList({"Vertical Split", "Combined layout", "Vertical", "Horizontal"}));
        // The style names are compared with the style service's own list, so a style added there
        // needs no change in this line. The count of seven in exclusiveStyleAndLayoutEntries does
        // need one.
        QCOMPARE(entries(ctl->m_styleMenu), ctl->m_settings->style->styleNames);
        QCOMPARE(entries(ctl->m_helpMenu),
                 QStringList({"User guide", "-", "Feature request", "Support / Bug report", "-",
                              "About"}));
        QCOMPARE(entries(ctl->m_itemMenu),
                 QStringList({"Edit", "Edit Selected", "Update Selected", "Copy", "-", "Print",
                              "Save to PDF", "Save to HTML", "Export Selected Items to .CSV",
                              "Export Visible Items to .CSV", "-",
                              "Calc statistics for selected items",
                              "Calc statistics for visible items", "-", "Delete", "-",
                              "Find on Delcampe", "Find on eBay", "Find on Amazon"}));
        QCOMPARE(entries(ctl->m_ebayMenu),
                 QStringList({"ebay.com", "ebay.co.uk", "ebay.fr", "ebay.de", "ebay.es", "ebay.it"}));
        QCOMPARE(entries(ctl->m_sortingMenu), QStringList({"Sorting", "Sub Sorting"}));
        // These three menus exist but have no entries while no collection has been opened.
        QVERIFY(ctl->m_sortMenu->actions().isEmpty());
        QVERIFY(ctl->m_templateMenu->actions().isEmpty());
        QVERIFY(ctl->m_cardsMenu->actions().isEmpty());
        // Reachable only through the enabling rule: in no menu.
        QVERIFY(ctl->m_actCategoryManager->associatedWidgets().isEmpty());
        // No action carries a shortcut of its own.
        for (QAction *action : ctl->findChildren<QAction *>())
            QVERIFY2(action->shortcut().isEmpty(), qPrintable(action->text()));
    }

    void exclusiveStyleAndLayoutEntries()
    {
        makeWindow();
        CVuzerized *ctl = c();
        QCOMPARE(ctl->m_layoutActions.size(), 4);
        // trigger() does nothing on a disabled action. The entries must therefore be enabled even
        // with no collection open, although enablingRule expects the Layout menu's own action to
        // be off in that case.
        ctl->m_layoutActions.at(0)->trigger();
        QVERIFY(ctl->m_layoutActions.at(0)->isChecked());
        ctl->m_layoutActions.at(3)->trigger();
        QVERIFY(ctl->m_layoutActions.at(3)->isChecked());
        QVERIFY(!ctl->m_layoutActions.at(0)->isChecked());
        QCOMPARE(ctl->m_styleActions.size(), 7);
        ctl->m_styleActions.at(4)->trigger();
        ctl->m_styleActions.at(1)->trigger();
        int checked = 0;
        // qAsConst keeps the range loop from detaching, and so copying, the shared Qt list.
        // Counting the checked entries shows that the second trigger released the first one: after
        // entries 4 and 1 the count is 1, not 2.
        for (QAction *action : qAsConst(ctl->m_styleActions))
            checked += action->isChecked() ? 1 : 0;
        QCOMPARE(checked, 1);
        QVERIFY(ctl->m_styleActions.at(1)->isChecked());
    }

    void toolBarButtons()
    {
        makeWindow();
        CVuzerized *ctl = c();
        QCOMPARE(ctl->m_toolBar->windowTitle(), QStringLiteral("Main"));
        QVERIFY(!ctl->m_toolBar->isMovable());
        QStringList tips;
        // findChildren returns the buttons in child order, so the list below also fixes the order
        // in which they were added. Empty strings stand for buttons without a tool tip and have to
        // stay in their places.
        for (QToolButton *button : ctl->m_toolBar->findChildren<QToolButton *>()) {
            // Qt adds this button to a tool bar by itself, for items that do not fit. It is not
            // one of the program's buttons and would put an extra entry in the list.
            if (button->objectName() != QLatin1String("qt_toolbar_ext_button"))
                tips << button->toolTip();
        }
        QCOMPARE(tips, QStringList({"List", "Cards", "Cards Manager", "", "Sorting",
                                    "Item Details", "Statistic", "Fast edit", "Layout Manager",
                                    "", "Statistic Manager", "", "Filter",
                                    "On/Off Filter & Search", "Tags Filter",
                                    "Print Selected Items", "Search Settings"}));
        QCOMPARE(ctl->m_btnList->size(), QSize(41, 23));
        QCOMPARE(ctl->m_btnCardsMenu->size(), QSize(22, 23));
        QCOMPARE(ctl->m_btnFilterOnOff->size(), QSize(22, 23));
        QCOMPARE(ctl->m_btnCardsMenu->iconSize(), QSize(9, 8));
        QVERIFY(ctl->m_btnList->isCheckable());
        QVERIFY(ctl->m_btnFastEdit->isCheckable());
        QVERIFY(!ctl->m_btnPrint->isCheckable());
        // The match includes the closing characters of the style rule, so the picture's path has
        // to end the rule. A style sheet that merely mentions the name elsewhere does not pass.
        QVERIFY(ctl->m_btnList->styleSheet().contains(
            ctl->m_settings->imagesFolder + QStringLiteral("mac/utbl-n.png);}")));
        for (QToolButton *button : {ctl->m_btnAdd, ctl->m_btnAddWeb, ctl->m_btnDelete}) {
            QCOMPARE(button->size(), QSize(80, 55));
            QCOMPARE(button->iconSize(), QSize(32, 32));
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            QVERIFY(!button->icon().isNull());
        }
        QCOMPARE(ctl->m_btnAdd->text(), QStringLiteral("Add"));
        QCOMPARE(ctl->m_btnAddWeb->text(), QStringLiteral("Add (Web)"));
        QCOMPARE(ctl->m_btnDelete->text(), QStringLiteral("Delete"));
        QCOMPARE(ctl->m_btnLogo->size(), QSize(88, 44));
        QVERIFY(ctl->m_btnLogo->styleSheet().contains(QStringLiteral("logo1.png")));
        QVERIFY(ctl->m_btnLogo->styleSheet().contains(QStringLiteral("logo1h.png")));
    }

    // Every picture the tool bar, the bottom row and the about box use ships
    // with the program.
    void picturesShip()
    {
        makeWindow();
        const QString images = c()->m_settings->imagesFolder;
        // Some names differ only in one character: "utb1" ends in the digit one and "utbl" in the
        // letter l, and these are separate pictures. The list is kept by hand, so a new picture is
        // checked only once it is added here.
        const char *const names[] = {
            "list.png", "thumb.png", "details.png", "stat.png", "filter.png", "bprinter.png",
            "add.png", "wadd.png", "delete.png", "logo1.png", "logo1h.png", "logo.png",
            "mac/card-mgr.png", "mac/sort16.png", "mac/details-mgr.png", "mac/stat-mgr.png",
            "mac/darrow.png", "mac/utb1-n.png", "mac/utb1-d.png", "mac/utb1-c.png",
            "mac/utb1m-n.png", "mac/utb1m-d.png", "mac/utbl-n.png", "mac/utbl-d.png",
            "mac/utbl-c.png", "mac/utbc-n.png", "mac/utbc-d.png", "mac/utbc-c.png",
            "mac/utbr-n.png", "mac/utbr-d.png", "mac/utbr-c.png", "mac/utbrs-n.png",
            "mac/utbrs-d.png", "mac/utbrs-c.png"};
        // A QImage is null both when the file is missing and when it cannot be decoded, so a
        // damaged picture fails too. The name is appended without a separator, which means
        // imagesFolder has to end with a slash.
        for (const char *name : names)
            QVERIFY2(!QImage(images + QLatin1String(name)).isNull(), name);
    }

    // ---- Enabling rule ----

    void enablingRule_data()
    {
        QTest::addColumn<int>("items");     // -1: no collection open
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("documentOn");
        QTest::addColumn<bool>("selectionOn");
        // The first three flags are independent inputs and outcomes: the document commands follow
        // only whether a collection is open, even an empty one. Delete and Print follow only the
        // selection passed in, as the second row shows, where they are on with no collection at
        // all.
        QTest::newRow("no collection") << -1 << false << false << false;
        QTest::newRow("no collection, selection") << -1 << true << false << true;
        QTest::newRow("collection without items") << 0 << false << true << false;
        QTest::newRow("collection with items") << 2 << false << true << false;
        QTest::newRow("collection with items, selection") << 2 << true << true << true;
    }
    void enablingRule()
    {
        QFETCH(int, items);
        QFETCH(bool, selected);
        QFETCH(bool, documentOn);
        QFETCH(bool, selectionOn);
        makeWindow();
        CVuzerized *ctl = c();
        // For -1 nothing is opened, which leaves the controller as it was built. 0 still opens a
        // collection, one without items.
        if (items >= 0)
            openCollection(ctl, items);
        ctl->updateControlStatus(selected);

        // A submenu is represented by its menuAction(), the entry shown in the parent menu. Its
        // state is what decides whether the user can open the submenu.
        const QList<QAction *> documentActions = {
            ctl->m_actSave, ctl->m_actSaveAs, ctl->m_actSaveTemplate, ctl->m_actSetPassword,
            ctl->m_actDefaultValues, ctl->m_actCurrencyDate, ctl->m_actBackupNow,
            ctl->m_actRefreshDb, ctl->m_actFilesInDatabase, ctl->m_layoutMenu->menuAction(),
            ctl->m_actCategoryManager, ctl->m_templateMenu->menuAction(), ctl->m_actImportCsv};
        for (QAction *action : documentActions)
            QVERIFY2(action->isEnabled() == documentOn, qPrintable(action->text()));
        const QList<QWidget *> documentWidgets = {
            ctl->m_btnAdd, ctl->m_btnList, ctl->m_btnSorting, ctl->m_btnDetails,
            ctl->m_btnFastEdit, ctl->m_btnLayoutManager, ctl->m_btnLayoutMenu,
            ctl->m_btnFilterOnOff};
        // Not every one of these buttons is sure to have a tool tip, so the object name is added
        // to the failure message.
        for (QWidget *widget : documentWidgets)
            QVERIFY2(widget->isEnabled() == documentOn, qPrintable(widget->toolTip() + widget->objectName()));

        QCOMPARE(ctl->m_btnDelete->isEnabled(), selectionOn);
        // Report does not follow the document commands: it is on for -1 and for 2, and off only
        // for 0.
        QCOMPARE(ctl->m_btnPrint->isEnabled(), selectionOn);
        // Report: before a collection is open, and for one with items.
        QCOMPARE(ctl->m_actReport->isEnabled(), items != 0);

        // These stay on in every row, so the item menu's Delete, Edit and Print entries do not
        // depend on the selection, unlike the Delete and Print buttons.
        const QList<QAction *> always = {
            ctl->m_actNew, ctl->m_actOpen, ctl->m_actExit, ctl->m_actBackupManager,
            ctl->m_actCalculate, ctl->m_actPreferences, ctl->m_styleMenu->menuAction(),
            ctl->m_actUserGuide, ctl->m_actSupport, ctl->m_actFeatureRequest, ctl->m_actAbout,
            ctl->m_actItemDelete, ctl->m_actItemEdit, ctl->m_actItemPrint, ctl->m_actItemSavePdf};
        for (QAction *action : always)
            QVERIFY2(action->isEnabled(), qPrintable(action->text()));
    }

    // Closing the collection disables its commands again.
    void enablingRuleFollowsTheCollection()
    {
        makeWindow();
        CVuzerized *ctl = c();
        openCollection(ctl, 1);
        ctl->updateControlStatus(true);
        QVERIFY(ctl->m_actSave->isEnabled());
        QVERIFY(ctl->m_btnDelete->isEnabled());
        ctl->m_dataFile->clearDoc();
        // The controls are compared only after this call, so a caller of clearDoc() should not
        // count on them having changed by then. The call passes no selection; with true the Delete
        // button would stay on even without a collection, as in the second row of
        // enablingRule_data.
        ctl->updateControlStatus();
        QVERIFY(!ctl->m_actSave->isEnabled());
        QVERIFY(!ctl->m_btnDelete->isEnabled());
    }

    void filterButtonsShowTheFilters_data()
    {
        QTest::addColumn<int>("activeFilter");
        QTest::addColumn<bool>("tagFilter");
        QTest::newRow("both off") << 0 << false;
        QTest::newRow("search on") << 1 << false;
        // Any value other than 0 counts as an active filter, so 3 has to light the button just as
        // 1 does.
        QTest::newRow("saved filter, tags on") << 3 << true;
    }
    void filterButtonsShowTheFilters()
    {
        QFETCH(int, activeFilter);
        QFETCH(bool, tagFilter);
        makeWindow();
        CVuzerized *ctl = c();
        // The filter states are written straight into the collection's data, which does not touch
        // the buttons. updateControlStatus() is what carries them over to the checked states and
        // icons.
        ctl->m_localRes->activeFilter = activeFilter;
        ctl->m_doc->tagFilterOn = tagFilter;
        ctl->updateControlStatus(false);
        const CAppStyle *style = ctl->m_settings->style;
        QCOMPARE(ctl->m_btnFilterOnOff->isChecked(), activeFilter != 0);
        // QIcon has no comparison operator, so the cache keys are compared. They match only if the
        // button holds a copy of the style's own icon; the same picture loaded a second time would
        // have another key.
        QCOMPARE(ctl->m_btnFilterOnOff->icon().cacheKey(),
                 (activeFilter != 0 ? style->filterOnIcon : style->filterOffIcon).cacheKey());
        QCOMPARE(ctl->m_btnTagsFilter->isChecked(), tagFilter);
        QCOMPARE(ctl->m_btnTagsFilter->icon().cacheKey(),
                 (tagFilter ? style->tagFilterOnIcon : style->tagFilterOffIcon).cacheKey());
    }
};

PK_TEST_MAIN(TestShellMenus)
#include "tst_shellmenus.moc"
