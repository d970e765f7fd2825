// The controller of the main window: its state after construction, menus,
// tool bar, the enabling rule, keys, window geometry, the start-up timer,
// Exit and the destructor, desktop open requests and the Help menu.
#include <QDialog>
#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QScreen>
#include <QSplitter>
#include <QTcpServer>
#include <QToolBar>
#include <QToolButton>
#include <QUrlQuery>

#include <memory>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/serviceaddresses.h"
#include "collectionfiles.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/pk.h"
#include "widgets/progressdialog.h"
#include "settingsfile.h"
#include "mainwindow/statuswidget.h"
#include "collection/storage.h"
#include "testenv.h"
#include "seams/modaldriver.h"
#include "seams/uiseam.h"
#include "itempane/templatemenu.h"
#include "mainwindow/vuzerized.h"

namespace {
// Texts of a menu's entries; "-" for a separator.
QStringList entries(const QMenu *menu)
{
    // A submenu is an action of its parent menu too, so it shows up here under its title, such as
    // "Export..." in the File menu. Naming separators lets one list comparison check their places
    // as well.
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Makes the controller's collection look open: one field, items, a file.
void openCollection(CVuzerized *controller, int items, const QString &folder = QStringLiteral("/tmp"))
{
    // Only the object in memory changes; no file is written to the folder. A test that may really
    // save has to pass a temporary folder instead of the default.
    CDataFile *data = controller->m_dataFile;
    data->doc.fields.append(titleField());
    addItems(*data, items);
    data->fileName = QStringLiteral("veruz.qvd");
    data->folder = folder;
    // With items = 0 the single field must already count as an open collection; the enabling rule
    // test relies on that. A failed QVERIFY leaves this helper only, the calling test goes on.
    QVERIFY(!data->isDocEmpty());
}

// A small collection file, as the program writes it.
void writeCollectionFile(const QString &path)
{
    // A separate CDataFile does the writing, so the controller's collection stays untouched and a
    // test can have one collection in memory and another on disk.
    CDataFile data(nullptr, nullptr, false);
    CDataFile::sdtype field;
    field.type = CDataFile::DT_STRING;
    field.fieldId = QStringLiteral("title");
    data.doc.fields.append(field);
    data.construcDataLine(data.doc.defaultLine);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    // save takes the folder with its closing slash and the bare name apart: for a path ending in
    // dir/next.qvd it gets "dir/" and "next.qvd". The local QFile closes on return, so the caller
    // finds the file complete.
    QVERIFY(data.save(out, QFileInfo(path).path() + QLatin1Char('/'), QFileInfo(path).fileName(),
                      false, true));
}

QList<QUrl> openedUrls()
{
    // Picks the openUrl calls out of the seam's record and keeps their order and repeats, so
    // callers can compare by index and notice a page opened twice.
    QList<QUrl> urls;
    for (const CUiSeam::sCall &call : CUiSeam::calls()) {
        if (call.function == QLatin1String("openUrl"))
            urls << call.url;
    }
    return urls;
}

CAppSettings *loadedSettings()
{
    // Reads the settings file into a fresh object, independent of the controller's own copy, so a
    // test sees what really reached the disk. The object has no parent; the caller owns it and has
    // to delete it.
    CAppSettings *settings = new CAppSettings;
    settings->loadSettings();
    return settings;
}
}

// Drives the real main window and its controller through Qt Test. init and cleanup run around each
// data row: a row starts without a settings file and without a window, may write settings, then
// builds the window with makeWindow and reaches the controller through c(). Message boxes,
// choosers and opened pages go through CInfoDlgWin and CUiSeam, which answer from a script and
// record what was asked. Start-up is mostly stepped by hand with OnLUTimer, and resetting m_window
// runs the destructor, which writes the settings file.
class TestShell : public QObject
{
    Q_OBJECT

    std::unique_ptr<PK> m_window;
    // Usable only between makeWindow and the reset of m_window. A pointer kept in a local such as
    // ctl dangles after the reset and has to be fetched again for the next window.
    CVuzerized *c() const { return m_window->m_controller; }

    // Settings that a test wants the window to see must be on disk before this call, because the
    // constructor reads them.
    void makeWindow()
    {
        // The new window is built before reset deletes an old one. A test that restarts the
        // program therefore resets m_window first; otherwise the new window would read the
        // settings before the old one has written them.
        m_window.reset(new PK);
        // Keep the start-up timer from running on its own while a test steps it.
        if (c()->m_startupTimer)
            c()->m_startupTimer->stop();
    }

private slots:
    // Runs before each row, also for tests that create no window.
    void init()
    {
        // An empty script still keeps the boxes scripted, so a box that a test did not expect is
        // recorded instead of waiting on the screen. clearScript is the call that brings the real
        // boxes back.
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        // The program's own choosers (open, create, backups) are answered
        // as closed, so no window waits for a click.
        CUiSeam::setDialogHandler([](QDialog *) { return true; });
        // Without the file the next window sees a first start. Tests of a later start write a
        // settings file themselves.
        QFile::remove(PK::settingsFilePath());
    }
    void cleanup()
    {
        // The window goes first, while the scripts are still in place. Its destructor writes the
        // settings file, so removing the file before this step would leave a new one behind.
        m_window.reset();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
        QFile::remove(PK::settingsFilePath());
    }

    // ---- State after construction ----

    void initialState()
    {
        makeWindow();
        CVuzerized *ctl = c();
        QVERIFY(!ctl->m_busy);
        // Qt timer ids are positive, so -1 cannot be mistaken for a running timer.
        QCOMPARE(ctl->m_searchTimerId, -1);
        QCOMPARE(ctl->m_rowHeight, 64);
        QCOMPARE(ctl->m_searchCondition.join, 1);
        QCOMPARE(ctl->m_searchCondition.op, 3);
        QCOMPARE(ctl->m_searchCondition.field, 0);
        QVERIFY(ctl->m_searchCondition.value.isEmpty());
        QVERIFY(!ctl->m_searchCondition.caseSensitive);
        QVERIFY(ctl->m_searchCondition.texts.isEmpty());
        // Both key flags start cleared; the rows of the key test count on this for their first
        // step.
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
        QVERIFY(!ctl->m_addOnReply);
        QVERIFY(!ctl->m_searchFieldList);
        QVERIFY(ctl->m_downloadTimer.isSingleShot());

        // These are pointers into the collection object, not copies. Writing through m_localRes or
        // m_doc changes the same data as writing through m_dataFile, and both are valid only as
        // long as that object lives.
        QCOMPARE(ctl->m_doc, &ctl->m_dataFile->doc);
        QCOMPARE(ctl->m_localRes, &ctl->m_dataFile->local);
        QCOMPARE(ctl->m_dataFile->storage, ctl->m_storage);
        QCOMPARE(ctl->m_dataFile->settings, ctl->m_settings);
        QVERIFY(!ctl->m_dataFile->noImage.isNull());
        // The collection object exists from the start; "no collection open" means an empty
        // document and not a null pointer.
        QVERIFY(ctl->m_dataFile->isDocEmpty());
        QCOMPARE(ctl->m_translate, ctl->m_settings->translate);
        // Being children of the controller, the settings and the storage are deleted by QObject
        // after the controller's own destructor body has run, so that body can still use both.
        QCOMPARE(ctl->m_settings->parent(), ctl);
        QCOMPARE(ctl->m_storage->parent(), ctl);

        QCOMPARE(ctl->m_windowTitle, QStringLiteral("Veruz Pellinor Kavest"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Veruz Pellinor Kavest"));
        // The width of 1024 is also the minimum that placeWindow applies, as its rows for small
        // screens show.
        QCOMPARE(m_window->minimumSize(), QSize(1024, 400));

        QVERIFY(ctl->m_progress->isModal());
        QVERIFY(!ctl->m_progress->isVisible());
        // Zero minutes means that the automatic saving is off, so the timer must stand still in
        // that case.
        QCOMPARE(ctl->m_autoSaveTimer->isActive(), ctl->m_settings->autoSaveMinutes > 0);
        QCOMPARE(ctl->m_statusWidget->size(), QSize(220, 44));
        // The check comes before first(), which must not be called on an empty list; a failed
        // QVERIFY leaves the test here.
        QVERIFY(!ctl->m_statusWidget->m_messages.isEmpty());
        QCOMPARE(ctl->m_statusWidget->m_messages.first().text,
                 QStringLiteral("Starting Ostrel Veruz Pellinor Kavest..."));

        // The splitters are nested: the outer one holds a pane and the inner splitter, the inner
        // one holds two more panes. That gives three panes, and the settings keep two sizes for
        // each splitter.
        QCOMPARE(ctl->m_outerSplitter->count(), 2);
        QCOMPARE(ctl->m_outerSplitter->widget(1), ctl->m_innerSplitter);
        QCOMPARE(ctl->m_innerSplitter->count(), 2);
        QCOMPARE(ctl->m_outerSplitter->widget(0)->minimumWidth(), 100);
        QCOMPARE(ctl->m_innerSplitter->widget(0)->minimumSize(), QSize(150, 32));
        QCOMPARE(ctl->m_innerSplitter->widget(1)->minimumSize(), QSize(200, 28));
    }

    void startupTimerRuns()
    {
        // Builds the window directly, because makeWindow would stop the timer this test wants to
        // see running.
        m_window.reset(new PK);
        QVERIFY(c()->m_startupTimer);
        QVERIFY(c()->m_startupTimer->isActive());
        // Five ticks of 15 ms put the end of the start-up at about 75 ms after the event loop
        // begins to run.
        QCOMPARE(c()->m_startupTimer->interval(), 15);
        QCOMPARE(c()->m_startupTicks, 0);
        // The controller clears its timer pointer when the start-up is finished, so the null
        // pointer is the signal to wait for. The tick count stays at its last value.
        PK_TRY_VERIFY(!c()->m_startupTimer);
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
        // Whole lists are compared, so an entry that is added, renamed or moved has to be changed
        // here too, separators and the exact spelling included.
        makeWindow();
        CVuzerized *ctl = c();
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
        // The style entries come from the style service, so the expected list is taken from there
        // instead of being written out a second time.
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
        // With no collection open these three menus have nothing to offer yet.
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
        // trigger() acts like a click: it toggles the checkable entry and emits its signal.
        // Choosing the last entry after the first must take the mark off the first.
        QCOMPARE(ctl->m_layoutActions.size(), 4);
        ctl->m_layoutActions.at(0)->trigger();
        QVERIFY(ctl->m_layoutActions.at(0)->isChecked());
        ctl->m_layoutActions.at(3)->trigger();
        QVERIFY(ctl->m_layoutActions.at(3)->isChecked());
        QVERIFY(!ctl->m_layoutActions.at(0)->isChecked());
        QCOMPARE(ctl->m_styleActions.size(), 7);
        // Two styles are chosen in a row, and the marks are then counted over the whole list. A
        // mark left on entry 4, or on the style active at the start, would make the sum 2.
        ctl->m_styleActions.at(4)->trigger();
        ctl->m_styleActions.at(1)->trigger();
        int checked = 0;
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
        // findChildren gives the buttons in the order they were added. The button skipped here is
        // Qt's own, which a QToolBar uses for items that do not fit.
        for (QToolButton *button : ctl->m_toolBar->findChildren<QToolButton *>()) {
            if (button->objectName() != QLatin1String("qt_toolbar_ext_button"))
                tips << button->toolTip();
        }
        // Buttons without a tool tip stay in the list as empty strings, so their number and places
        // are checked as well.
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
        // The text runs up to the closing brace, so it matches only where this picture ends its
        // rule in the style sheet.
        QVERIFY(ctl->m_btnList->styleSheet().contains(
            ctl->m_settings->imagesFolder + QStringLiteral("mac/utbl-n.png);}")));
        // The three large buttons share one look. The icon check matters because a QIcon without a
        // picture is no error in Qt; the button would merely show its text.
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
        // The style sheet has to name both logo pictures; the button gets them from there and not
        // from an icon.
        QVERIFY(ctl->m_btnLogo->styleSheet().contains(QStringLiteral("logo1.png")));
        QVERIFY(ctl->m_btnLogo->styleSheet().contains(QStringLiteral("logo1h.png")));
    }

    // Every picture the tool bar, the bottom row and the about box use ships
    // with the program.
    void picturesShip()
    {
        makeWindow();
        const QString images = c()->m_settings->imagesFolder;
        // The list is kept by hand: a picture newly used by the program has to be added here to be
        // covered. Loading each one as a QImage finds a file that cannot be decoded as well as one
        // that is absent, and the name is printed on failure.
        const char *const names[] = {
            "list.png", "thumb.png", "details.png", "stat.png", "filter.png", "bprinter.png",
            "add.png", "wadd.png", "delete.png", "logo1.png", "logo1h.png", "logo.png",
            "mac/card-mgr.png", "mac/sort16.png", "mac/details-mgr.png", "mac/stat-mgr.png",
            "mac/darrow.png", "mac/utb1-n.png", "mac/utb1-d.png", "mac/utb1-c.png",
            "mac/utb1m-n.png", "mac/utb1m-d.png", "mac/utbl-n.png", "mac/utbl-d.png",
            "mac/utbl-c.png", "mac/utbc-n.png", "mac/utbc-d.png", "mac/utbc-c.png",
            "mac/utbr-n.png", "mac/utbr-d.png", "mac/utbr-c.png", "mac/utbrs-n.png",
            "mac/utbrs-d.png", "mac/utbrs-c.png"};
        for (const char *name : names)
            QVERIFY2(!QImage(images + QLatin1String(name)).isNull(), name);
    }

    // ---- Enabling rule ----

    void enablingRule_data()
    {
        QTest::addColumn<int>("items");     // -1: no collection open
        // The collection and the selection are separate inputs. The second row has a selection
        // without a collection: Delete and Print follow the selection alone and are on, while the
        // document commands stay off.
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("documentOn");
        QTest::addColumn<bool>("selectionOn");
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
        // With -1 the controller stays as constructed. With 0 a collection is open but has no
        // items, and the document commands must be on for it all the same.
        if (items >= 0)
            openCollection(ctl, items);
        // openCollection changes the data behind the controller's back, so the rule has to be
        // applied by hand before the controls show it.
        ctl->updateControlStatus(selected);

        // For the two menus it is the menu's own action that is checked, because switching it off
        // disables the whole submenu.
        const QList<QAction *> documentActions = {
            ctl->m_actSave, ctl->m_actSaveAs, ctl->m_actSaveTemplate, ctl->m_actSetPassword,
            ctl->m_actDefaultValues, ctl->m_actCurrencyDate, ctl->m_actBackupNow,
            ctl->m_actRefreshDb, ctl->m_actFilesInDatabase, ctl->m_layoutMenu->menuAction(),
            ctl->m_actCategoryManager, ctl->m_templateMenu->menuAction(), ctl->m_actImportCsv};
        // Comparing with the expected value checks both directions: a command left on without a
        // collection fails just like one left off with it.
        for (QAction *action : documentActions)
            QVERIFY2(action->isEnabled() == documentOn, qPrintable(action->text()));
        // Some of these buttons have no tool tip, so the object name is added to the failure text.
        const QList<QWidget *> documentWidgets = {
            ctl->m_btnAdd, ctl->m_btnList, ctl->m_btnSorting, ctl->m_btnDetails,
            ctl->m_btnFastEdit, ctl->m_btnLayoutManager, ctl->m_btnLayoutMenu,
            ctl->m_btnFilterOnOff};
        for (QWidget *widget : documentWidgets)
            QVERIFY2(widget->isEnabled() == documentOn, qPrintable(widget->toolTip() + widget->objectName()));

        QCOMPARE(ctl->m_btnDelete->isEnabled(), selectionOn);
        QCOMPARE(ctl->m_btnPrint->isEnabled(), selectionOn);
        // Report: before a collection is open, and for one with items.
        QCOMPARE(ctl->m_actReport->isEnabled(), items != 0);

        // The item commands belong to this group: they stay enabled without a selection or a
        // collection, unlike the Delete and Print buttons of the tool bar.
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
        // clearDoc leaves the controls alone, so the rule has to run again. Called without an
        // argument it must count as "nothing selected", since Delete was on before and is expected
        // to be off now.
        ctl->m_dataFile->clearDoc();
        ctl->updateControlStatus();
        QVERIFY(!ctl->m_actSave->isEnabled());
        QVERIFY(!ctl->m_btnDelete->isEnabled());
    }

    void filterButtonsShowTheFilters_data()
    {
        // The filter button shows on for a value other than 0; the rows use 1 and 3 to make sure
        // that it does not test for one particular value.
        QTest::addColumn<int>("activeFilter");
        QTest::addColumn<bool>("tagFilter");
        QTest::newRow("both off") << 0 << false;
        QTest::newRow("search on") << 1 << false;
        QTest::newRow("saved filter, tags on") << 3 << true;
    }
    void filterButtonsShowTheFilters()
    {
        QFETCH(int, activeFilter);
        QFETCH(bool, tagFilter);
        makeWindow();
        CVuzerized *ctl = c();
        // No collection is needed here: both values lie in the collection object, which exists
        // from the start, and the rule reads them from there.
        ctl->m_localRes->activeFilter = activeFilter;
        ctl->m_doc->tagFilterOn = tagFilter;
        ctl->updateControlStatus(false);
        const CAppStyle *style = ctl->m_settings->style;
        QCOMPARE(ctl->m_btnFilterOnOff->isChecked(), activeFilter != 0);
        // QIcon has no comparison operator. Copies of one icon share their cache key, so equal
        // keys mean that the button carries the very icon of the style service.
        QCOMPARE(ctl->m_btnFilterOnOff->icon().cacheKey(),
                 (activeFilter != 0 ? style->filterOnIcon : style->filterOffIcon).cacheKey());
        QCOMPARE(ctl->m_btnTagsFilter->isChecked(), tagFilter);
        QCOMPARE(ctl->m_btnTagsFilter->icon().cacheKey(),
                 (tagFilter ? style->tagFilterOnIcon : style->tagFilterOffIcon).cacheKey());
    }

    // ---- Keys ----

    void keys_data()
    {
        // Steps: "+Key" press, "-Key" release; expected: per step whether the
        // controller kept the key ("k") or passed it on ("p"), and the flags
        // after it ("alt", "a").
        QTest::addColumn<QStringList>("steps");
        // The three lists run in parallel and must be equally long, because the test reads them
        // with one index. For a release the entry in this list is not compared; a "p" merely keeps
        // the place.
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("flags");
        QTest::newRow("Delete") << QStringList{"+Delete"} << QStringList{"k"} << QStringList{""};
        QTest::newRow("Backspace") << QStringList{"+Backspace"} << QStringList{"k"}
                                   << QStringList{""};
        QTest::newRow("other key") << QStringList{"+B"} << QStringList{"p"} << QStringList{""};
        QTest::newRow("A alone") << QStringList{"+A", "-A"} << QStringList{"p", "p"}
                                 << QStringList{"a", ""};
        // The add command starts once and clears both flags: a further add
        // needs Alt and A pressed again.
        QTest::newRow("Alt then A adds")
            << QStringList{"+Alt", "+A"} << QStringList{"p", "k"} << QStringList{"alt", ""};
        QTest::newRow("A then Alt adds")
            << QStringList{"+A", "+Alt"} << QStringList{"p", "k"} << QStringList{"a", ""};
        // The add clears the Alt flag although no release of Alt was sent. The next A therefore
        // sets the A flag alone and is passed on, so holding Alt and tapping A again does not
        // start a second add.
        QTest::newRow("after an add both keys are needed again")
            << QStringList{"+Alt", "+A", "-A", "+B", "+A"} << QStringList{"p", "k", "p", "p", "p"}
            << QStringList{"alt", "", "", "", "a"};
        // Delete is handled without looking at the Alt flag and leaves it set; only the release of
        // Alt clears it in this row.
        QTest::newRow("Delete with Alt held still deletes")
            << QStringList{"+Alt", "+Delete", "-Alt"} << QStringList{"p", "k", "p"}
            << QStringList{"alt", "alt", ""};
    }
    void keys()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, flags);
        makeWindow();
        CVuzerized *ctl = c();
        // A step name missing from this map would give key 0 without any error, so a row with a
        // new key needs an entry here first.
        const QMap<QString, int> keys = {{"Delete", Qt::Key_Delete}, {"Backspace", Qt::Key_Backspace},
                                         {"A", Qt::Key_A},           {"B", Qt::Key_B},
                                         {"Alt", Qt::Key_Alt}};
        for (int i = 0; i < steps.size(); ++i) {
            // The sign says press or release and the rest is the key name: "+Alt" becomes a press
            // of Qt::Key_Alt.
            const bool press = steps.at(i).startsWith('+');
            const int key = keys.value(steps.at(i).mid(1));
            // The modifier is taken from the controller's flag before the step: in "+Alt", "+A"
            // the Alt press carries none and the A press carries Alt, much as a keyboard would
            // send it.
            QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key,
                            ctl->m_altDown ? Qt::AltModifier : Qt::NoModifier);
            QApplication::sendEvent(ctl, &event);
            // A Qt event starts out accepted, so a key counts as passed on only when it has been
            // ignored explicitly. Releases are judged by the flags alone.
            if (press)
                QVERIFY2(event.isAccepted() == (kept.at(i) == QLatin1String("k")),
                         qPrintable(steps.at(i)));
            // An empty text gives an empty list, which means that both flags must be off.
            const QStringList expected = flags.at(i).split(' ', Qt::SkipEmptyParts);
            QCOMPARE(ctl->m_altDown, expected.contains(QStringLiteral("alt")));
            QCOMPARE(ctl->m_aDown, expected.contains(QStringLiteral("a")));
        }
    }

    // ---- Window geometry ----

    void placeWindow_data()
    {
        // The rows give the usable screen area, the saved geometry and the rectangle to expect. A
        // default QRect stands for four zeros, which the calculation must not look at when the
        // position is not saved.
        QTest::addColumn<QRect>("available");
        QTest::addColumn<bool>("savePosition");
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("expected");
        QTest::addColumn<bool>("maximised");
        const QRect screen(0, 0, 1600, 1000);
        QTest::newRow("saved position used") << screen << true << QRect(100, 50, 1200, 800)
                                             << QRect(100, 50, 1200, 800) << false;
        // 80 % of 1600 x 1000 is 1280 x 800. The rest is halved: (1600 - 1280) / 2 = 160 and (1000
        // - 800) / 2 = 100. The saved rectangle is ignored.
        QTest::newRow("not saved: centred, 80 % of the area")
            << screen << false << QRect(100, 50, 1200, 800) << QRect(160, 100, 1280, 800) << false;
        // The height is 80 % of 970 = 776. The top is the area's own offset plus half the rest: 30
        // + (970 - 776) / 2 = 127.
        QTest::newRow("centred in the area's offset")
            << QRect(0, 30, 1600, 970) << false << QRect() << QRect(160, 127, 1280, 776) << false;
        // The size is first cut to 1600 x 1000; after that the window fits only at the corner of
        // the area.
        QTest::newRow("larger than the area") << screen << true << QRect(10, 20, 2000, 1200)
                                              << QRect(0, 0, 1600, 1000) << false;
        // The right edge would be at 1000 + 1024 = 2024 and the bottom at 700 + 650 = 1350, both
        // outside. The window goes to the corner of the area; it is not shifted by just the
        // missing part, which would give 576 and 350.
        QTest::newRow("off the right and bottom edges")
            << screen << true << QRect(1000, 700, 1024, 650) << QRect(0, 0, 1024, 650) << false;
        // The corner meant here is that of the area, so the top is 30 and not 0. The size is kept.
        QTest::newRow("off the left and top edges")
            << QRect(0, 30, 1600, 970) << true << QRect(-300, -40, 1024, 650)
            << QRect(0, 30, 1024, 650) << false;
        // 80 % of 800 is 640, raised to the minimum of 1024 and then cut to the 800 there are, so
        // x is 0. The height is 480 and y is (600 - 480) / 2 = 60.
        QTest::newRow("small screen: the minimum width, as far as it goes")
            << QRect(0, 0, 800, 600) << false << QRect() << QRect(0, 60, 800, 480) << false;
        // 80 % of 1100 is 880, raised to 1024, which still fits: x = (1100 - 1024) / 2 = 38. The
        // height of 720 gives y = 90.
        QTest::newRow("minimum width on a narrow screen")
            << QRect(0, 0, 1100, 900) << false << QRect() << QRect(38, 90, 1024, 720) << false;
        // A saved width of -5 marks a maximised window. The rectangle is then the centred one, as
        // if nothing had been saved, and the saved position and the height of 700 are dropped.
        QTest::newRow("maximised") << screen << true << QRect(100, 50, -5, 700)
                                   << QRect(160, 100, 1280, 800) << true;
    }
    void placeWindow()
    {
        QFETCH(QRect, available);
        QFETCH(bool, savePosition);
        QFETCH(QRect, saved);
        QFETCH(QRect, expected);
        QFETCH(bool, maximised);
        // placeWindow is static and gets the area as an argument, so screens of every size can be
        // tried without a window. QRect gives a width of -5 back unchanged.
        const CVuzerized::sWindowPlacement placement = CVuzerized::placeWindow(
            available, savePosition, saved.x(), saved.y(), saved.width(), saved.height());
        QCOMPARE(placement.rect, expected);
        QCOMPARE(placement.maximised, maximised);
    }

    void savedWidthMinusFiveOpensMaximised()
    {
        // The file has to be written before makeWindow; the window reads its geometry while it is
        // being constructed.
        writeSettings([](CAppSettings &s) {
            s.savePosition = true;
            s.windowWidth = -5;
        });
        makeWindow();
        QVERIFY(m_window->isMaximized());
        const QRect area = m_window->screen()->availableGeometry();
        // The width of -5 leads to the same rectangle as an unsaved position, hence the call with
        // false and zeros. placeWindow may go below the window's minimum on a small screen, which
        // the window itself does not: 800 x 480 would become 1024 x 480.
        QCOMPARE(m_window->size(), CVuzerized::placeWindow(area, false, 0, 0, 0, 0)
                                       .rect.size()
                                       .expandedTo(m_window->minimumSize()));
    }

    void geometryFollowsTheScreen()
    {
        // The x of -500 lies left of the screen, while 1100 x 420 is above the minimum of 1024 x
        // 400, so the minimum size does not blur the comparison.
        writeSettings([](CAppSettings &s) {
            s.savePosition = true;
            s.windowX = -500;
            s.windowY = 3;
            s.windowWidth = 1100;
            s.windowHeight = 420;
        });
        makeWindow();
        const QRect area = m_window->screen()->availableGeometry();
        const CVuzerized::sWindowPlacement expected =
            CVuzerized::placeWindow(area, true, -500, 3, 1100, 420);
        QVERIFY(!m_window->isMaximized());
        QCOMPARE(m_window->pos(), expected.rect.topLeft());
        // Checked against the screen itself and not only against placeWindow, so an error in that
        // function cannot hide in the expected value.
        QCOMPARE(m_window->pos().x(), area.left());
    }

    // The settings file may hold any layout index; the four entries are all
    // there is.
    void layoutIndexIsClamped_data()
    {
        // Values inside 0 to 3 stay as they are; 7 becomes 3 and -4 becomes 0. The largest int is
        // included because adding to it before the limit is applied would overflow.
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("checked");
        QTest::newRow("default") << 2 << 2;
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("last") << 3 << 3;
        QTest::newRow("too large") << 7 << 3;
        QTest::newRow("negative") << -4 << 0;
        QTest::newRow("huge") << 2147483647 << 3;
    }
    void layoutIndexIsClamped()
    {
        QFETCH(int, stored);
        QFETCH(int, checked);
        writeSettings([stored](CAppSettings &s) { s.paneLayout = stored; });
        makeWindow();
        // The loop looks at all the entries, so it fails for a second mark as well as for a
        // missing one.
        for (int i = 0; i < c()->m_layoutActions.size(); ++i)
            QCOMPARE(c()->m_layoutActions.at(i)->isChecked(), i == checked);
    }

    void styleEntryFollowsTheStyleService()
    {
        makeWindow();
        const int current = c()->m_settings->style->currentStyle;
        // Without this check an index outside the list would expect no mark at all, and the loop
        // below could pass with nothing checked.
        QVERIFY(current >= 0 && current < c()->m_styleActions.size());
        for (int i = 0; i < c()->m_styleActions.size(); ++i)
            QCOMPARE(c()->m_styleActions.at(i)->isChecked(), i == current);
    }

    // ---- Start-up ----

    static void setMakerSite(CVuzerized *ctl, const QString &address)
    {
        // The first call changes the stored settings; the second makes the controller take the
        // address over. The order matters, as applying first would still use the old value.
        CServiceAddresses::setAddress(ctl->m_settings, QLatin1String(CServiceAddresses::kMakerSite), address);
        ctl->applyServiceAddresses();
    }

    // A new settings file has no maker's site: the first start opens no
    // page, and the help commands say where to set the address.
    void firstStartWithoutMakerSiteOpensNothing()
    {
        makeWindow();
        CVuzerized *ctl = c();
        QVERIFY(ctl->m_settings->firstStart);
        // The fifth tick is the one that opens the set-up page when a site is set, so all five are
        // needed to show that nothing opens here.
        for (int tick = 1; tick <= 5; ++tick)
            ctl->OnLUTimer();
        QVERIFY(openedUrls().isEmpty());
        // One answer for each box expected. The 0 given to About means its visit button, which
        // leads to the message about the missing address and so to the third box.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0),
                                         CInfoDlgWin::sAnswer(0)});
        ctl->m_actUserGuide->trigger();
        ctl->m_actAbout->trigger();
        QVERIFY(openedUrls().isEmpty());
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        QCOMPARE(asked.size(), 3); // the guide's message; About, then its message
        QCOMPARE(asked.at(0).text, QStringLiteral("The maker's site is not configured.\r\n"
                                                  "Set its address in Preferences, under Web services."));
        // Entry 1 is the About box itself, so the two messages stand at 0 and 2.
        QCOMPARE(asked.at(2).text, asked.at(0).text);
    }

    void fifthTick_data()
    {
        QTest::addColumn<bool>("firstStart");
        QTest::newRow("first start") << true;
        QTest::newRow("later start") << false;
    }
    void fifthTick()
    {
        QFETCH(bool, firstStart);
        // Writing the file is enough to make this a later start; the settings in it can stay at
        // their defaults.
        if (!firstStart)
            writeSettings([](CAppSettings &) {});
        makeWindow();
        CVuzerized *ctl = c();
        QCOMPARE(ctl->m_settings->firstStart, firstStart);
        // The set-up page lies on the maker's site, which the user has set.
        setMakerSite(ctl, QStringLiteral("http://127.0.0.1:9/maker"));
        // A QPointer turns null when its object is deleted, which a plain pointer would not show.
        // It lets the test tell a deleted timer from one that was merely forgotten.
        QPointer<QTimer> timer = ctl->m_startupTimer;
        QVERIFY(timer);
        const QPoint placed = m_window->pos();
        // The first four ticks count and do nothing that can be seen from outside; the timer
        // stays.
        for (int tick = 1; tick <= 4; ++tick) {
            ctl->OnLUTimer();
            QCOMPARE(ctl->m_startupTicks, tick);
            QVERIFY(ctl->m_startupTimer);
        }
        QVERIFY(openedUrls().isEmpty());
        // Moved by an odd distance, so that the fifth tick has something to put back. Without the
        // move the position check below would pass even if the geometry were left alone.
        m_window->move(placed + QPoint(37, 41));
        ctl->OnLUTimer();
        QCOMPARE(ctl->m_startupTicks, 5);
        QVERIFY(!ctl->m_startupTimer);
        // An object given to deleteLater goes away when its deferred delete event is delivered. No
        // event loop runs in this test, so the event is delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!timer);
        // The geometry is applied again.
        QCOMPARE(m_window->pos(), placed);
        const QList<QUrl> urls = openedUrls();
        if (firstStart) {
            // At a first start the set-up page opens exactly once; a later start opens nothing,
            // even though the address is set in both rows.
            QCOMPARE(urls.size(), 1);
            QCOMPARE(urls.first(), QUrl(CVuzerized::setupHelpUrl()));
            QVERIFY(urls.first().path().endsWith(QLatin1String("/veruz-collecting-software-setup.html")));
        } else {
            QVERIFY(urls.isEmpty());
        }
        // Further ticks (a late one already queued) change nothing.
        ctl->OnLUTimer();
        QCOMPARE(openedUrls().size(), urls.size());
    }

    void damagedSettingsAreToldOnce_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not a settings file") << "garbage";
        QTest::newRow("cut inside the outer splitter sizes") << "splitter";
    }
    // A damaged settings file is kept aside before the window writes its
    // own, and the start-up says once where the copy is. A file the program
    // wrote, cut inside its fixed block, counts as damaged too, and the
    // window gets no member that is neither the file's nor the default.
    void damagedSettingsAreToldOnce()
    {
        QFETCH(QString, damage);
        // The default damage is a text that is no settings file; the other row replaces it below.
        QByteArray damaged("PKSET?? not a settings file");
        if (damage == QLatin1String("splitter")) {
            // The sizes 180 and 640 are chosen so that they can be found again in the written
            // bytes.
            writeSettings([](CAppSettings &s) {
                s.outerSplitSizes[0] = 180;
                s.outerSplitSizes[1] = 640;
            });
            const QByteArray whole = readFile(PK::settingsFilePath());
            // QDataStream writes 32-bit numbers with the high byte first: 180 is 0xb4 and 640 is
            // 0x280, which gives the eight bytes searched for.
            const int at = whole.indexOf(QByteArray::fromHex("000000b400000280"));
            // indexOf returns -1 when the bytes are not found. The cut would then leave 5 bytes,
            // and the row would test something other than its name says.
            QVERIFY(at > 0);
            // Six bytes past the start keep the first size whole and two of the four bytes of the
            // second.
            damaged = whole.left(at + 6);
        }
        QVERIFY(writeFile(PK::settingsFilePath(), damaged));
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        makeWindow();
        const QString copy = PK::settingsFilePath() + QStringLiteral(".damaged");
        // The copy is there before the first tick, so it is made during construction, with the
        // damaged bytes unchanged. The message comes later, with the ticks.
        QCOMPARE(readFile(copy), damaged);
        // One tick more than the start-up needs, to show that the warning does not come again.
        for (int tick = 1; tick <= 6; ++tick)
            c()->OnLUTimer();
        QCOMPARE(askedTexts(), QStringList({QStringLiteral("Warning: The settings file was damaged. "
                                                           "It was kept as:\r\n")
                                            + copy}));
        // Both sizes are the defaults. In the row with the cut the first size could still be read
        // as 180, but it must not be taken over alone.
        QCOMPARE(c()->m_settings->outerSplitSizes[0], 100);
        QCOMPARE(c()->m_settings->outerSplitSizes[1], 600);
        // The next start reads the clean file written at the end and says nothing.
        m_window.reset();
        // The destructor has replaced the damaged file with one the next start can read.
        QVERIFY(readFile(PK::settingsFilePath()) != damaged);
        // This also starts a new record of the boxes asked. The warning of the first window would
        // otherwise still be in the list that is checked below.
        CInfoDlgWin::setScriptedAnswers({});
        makeWindow();
        for (int tick = 1; tick <= 6; ++tick)
            c()->OnLUTimer();
        QVERIFY(askedTexts().isEmpty());
        // The second start must not overwrite the copy, which may be all the user has left of the
        // old settings.
        QCOMPARE(readFile(copy), damaged);
        // cleanup removes the settings file but not this copy, which would then be found by the
        // next row.
        QFile::remove(copy);
    }

    void firstStartWritesTheSettings()
    {
        QVERIFY(!QFile::exists(PK::settingsFilePath()));
        makeWindow();
        // The file is written during construction, before a tick and before the destructor. The
        // first-start flag in memory stays set all the same, since the fifth tick still needs it.
        QVERIFY(QFile::exists(PK::settingsFilePath()));
        QVERIFY(c()->m_settings->firstStart);
        QVERIFY(QDir(c()->m_settings->userFolder).exists());
    }

    void firstStartCopies_data()
    {
        // The columns describe the state on disk before the call; the expected results are derived
        // from them in the test.
        QTest::addColumn<bool>("firstStart");
        QTest::addColumn<bool>("parserPresent");
        QTest::addColumn<bool>("previewPresent");
        QTest::addColumn<bool>("copiedBefore");   // the sample came at an earlier start
        QTest::addColumn<bool>("ownCollection");  // the documents folder holds one already
        QTest::addColumn<bool>("noDocuments");    // no ~/Documents at all
        QTest::newRow("first start, nothing installed") << true << false << false << false << false << false;
        QTest::newRow("first start, user's files present") << true << true << true << false << false << false;
        QTest::newRow("first start, no Documents folder") << true << false << false << false << false << true;
        QTest::newRow("first start, a collection of the user's") << true << false << false << false << true << false;
        // The parser is installed at a later start too when it is missing, while the sample is not
        // brought back, because its marker file exists.
        QTest::newRow("later start, parser missing") << false << false << true << true << false << false;
        // The sample is not bound to the first start: with neither a marker nor a collection of
        // the user's, a later start copies it as well and creates the missing folders.
        QTest::newRow("later start, sample never copied") << false << true << true << false << false << true;
    }
    void firstStartCopies()
    {
        QFETCH(bool, firstStart);
        QFETCH(bool, parserPresent);
        QFETCH(bool, previewPresent);
        QFETCH(bool, copiedBefore);
        QFETCH(bool, ownCollection);
        QFETCH(bool, noDocuments);
        // Creates the missing folders first, so a path like Coins.qvd/Coins.qvd makes the
        // collection folder and the file inside it. A failed QVERIFY leaves the lambda only.
        auto write = [](const QString &path, const QByteArray &bytes) {
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        QTemporaryDir data;
        const QString program = data.path() + QLatin1Char('/');
        // The samples come in both forms a collection can have: a folder with a file of the same
        // name inside, and a plain file.
        write(program + QStringLiteral("samples/Coins.qvd/Coins.qvd"), "sample");
        write(program + QStringLiteral("samples/Stamps.qvd"), "sample");
        write(program + QStringLiteral("templates/parsers/parser.prb"), "shipped");
        write(program + QStringLiteral("templates/templatePreview/page.html"), "<html/>");
        // A file one folder deeper, to show that the previews are copied with their subfolders.
        write(program + QStringLiteral("templates/templatePreview/page/pic.png"), "png");

        // Together with the settings object built by hand this lets the test tell whether
        // copyFirstStartData has written the file itself. No window is involved.
        QFile::remove(PK::settingsFilePath());
        CAppSettings settings;
        settings.dataFolder = program;
        settings.templatesFolder = program + QStringLiteral("templates/");
        settings.firstStart = firstStart;
        // Starts with an empty list, so whatever is in it afterwards was added by the call.
        settings.knownCollections.clear();
        const QString user = settings.userFolder + QStringLiteral("/OstrelPK");
        // Earlier tests start the program, which installs the shipped bundle.
        QDir(user).removeRecursively();
        if (parserPresent)
            write(user + QStringLiteral("/parser.prb"), "users");
        if (previewPresent)
            write(user + QStringLiteral("/templatePreview.qvd/mine.html"), "<html/>");
        if (copiedBefore)
            write(user + QStringLiteral("/sample-copied"), "");

        // The folder comes with a closing slash, which is cut off so that the paths below can be
        // joined with their own.
        QString docs = CAppSettings::getDefaultDocFolder(QString());
        docs.chop(1);
        const QString documents = pkTestHome() + QStringLiteral("/Documents");
        // Stops the test unless the folder lies inside the test home: the next lines delete it
        // with all its content.
        QVERIFY(docs.startsWith(documents + QLatin1Char('/')));
        QDir(docs).removeRecursively();
        if (noDocuments)
            QVERIFY(QDir(documents).removeRecursively());
        const QString own = docs + QStringLiteral("/Mine.qvd");
        if (ownCollection)
            write(own, "mine");

        CVuzerized::copyFirstStartData(&settings);

        // The first-start flag has no part in this. The marker or a collection of the user's own
        // prevents the copy; a missing Documents folder does not.
        const bool copied = !copiedBefore && !ownCollection;
        const QString sample = docs + QStringLiteral("/Coins.qvd/Coins.qvd");
        QCOMPARE(QFile::exists(sample), copied);
        QCOMPARE(settings.knownCollections.contains(sample), copied);
        QCOMPARE(settings.knownCollections.contains(docs + QStringLiteral("/Stamps.qvd")), copied);
        // The user's own collection enters the known list although the sample is not copied.
        QCOMPARE(settings.knownCollections.contains(own), ownCollection);
        // Only the files themselves, no guessed paths.
        for (const QString &known : qAsConst(settings.knownCollections))
            QVERIFY2(QFileInfo(known).isFile(), qPrintable(known));
        // Copied once: a later start with the sample removed does not bring it back.
        QCOMPARE(QFile::exists(user + QStringLiteral("/sample-copied")), copied || copiedBefore);
        // The call saves the settings at a first start or after copying the sample. In the row
        // "later start, parser missing" neither holds, so no file may appear although the parser
        // was installed.
        QCOMPARE(QFile::exists(PK::settingsFilePath()), firstStart || copied);
        if (firstStart || copied) {
            std::unique_ptr<CAppSettings> saved(loadedSettings());
            QCOMPARE(saved->knownCollections.contains(sample), copied);
        }

        QFile parser(user + QStringLiteral("/parser.prb"));
        QVERIFY(parser.open(QIODevice::ReadOnly));
        // A parser file already there is the user's and keeps its content.
        QCOMPARE(parser.readAll(), parserPresent ? QByteArray("users") : QByteArray("shipped"));
        const QString previews = user + QStringLiteral("/templatePreview.qvd/");
        // An existing preview folder blocks the whole copy, even if it holds other files only;
        // nothing is merged into it.
        QCOMPARE(QFile::exists(previews + QStringLiteral("page.html")), !previewPresent);
        QCOMPARE(QFile::exists(previews + QStringLiteral("page/pic.png")), !previewPresent);

        // A second call with the folder and the list emptied, as after a user has deleted the
        // samples. The marker file alone has to keep them from coming back.
        if (copied) {
            QVERIFY(QDir(docs).removeRecursively());
            settings.knownCollections.clear();
            CVuzerized::copyFirstStartData(&settings);
            QVERIFY(!QFileInfo::exists(sample));
            QVERIFY(!QFileInfo::exists(docs + QStringLiteral("/Stamps.qvd")));
        }

        QDir(docs).removeRecursively();
        QDir(user).removeRecursively();
        QFile::remove(PK::settingsFilePath());
        // One row has removed the Documents folder. The test home is shared, so it is put back for
        // the tests that follow.
        QVERIFY(QDir().mkpath(documents));
    }

    // The update check and the add-on refresh are due at a first start, but
    // no service address is configured: nothing may leave the program. Every
    // request would go through the application proxy, a local listener.
    // This covers the unconfigured case only: the update check and the
    // add-on refresh do not exist yet; the case of a configured service
    // address joins this test when they do.
    void startupSendsNothing()
    {
        // No port is given, so the system picks a free one; serverPort() tells it to the proxy
        // below.
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
        int connections = 0;
        connect(&listener, &QTcpServer::newConnection, [&]() {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time. Aborting makes the sender fail quickly instead of waiting for an answer.
            while (QTcpSocket *socket = listener.nextPendingConnection()) {
                ++connections;
                socket->abort();
                socket->deleteLater();
            }
        });
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), listener.serverPort()));
        // The application proxy holds for the whole process. The destructor resets it on every way
        // out of the test, also when a failed check returns early.
        struct sProxyReset
        {
            ~sProxyReset() { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); }
        } proxyReset;

        // With the last check two years back the update check is due, so a lack of requests cannot
        // be explained by the interval.
        writeSettings([](CAppSettings &s) {
            s.updateInterval = 1;
            s.lastUpdateCheck = QDateTime::currentDateTimeUtc().addYears(-2);
        });
        // Uses the running start-up timer, unlike most tests, so that the whole start-up takes
        // place in the event loop, where requests would be sent.
        m_window.reset(new PK);
        PK_TRY_VERIFY(!c()->m_startupTimer);
        // Gives a request sent at the very end of the start-up time to arrive at the listener.
        QTest::qWait(300);
        QCOMPARE(connections, 0);
        QVERIFY(!c()->m_autoUpdateCheck);

        // The listener does see a request that is sent.
        QNetworkAccessManager manager;
        // The counterpart of the zero above: without it a proxy that is not used at all would look
        // like a silent program. The .invalid ending is reserved and has no host, so a connection
        // can come about only through the proxy.
        std::unique_ptr<QNetworkReply> reply(
            manager.get(QNetworkRequest(QUrl(QStringLiteral("http://probe.invalid/")))));
        PK_TRY_VERIFY(connections > 0);
        // The reply is stopped before it is deleted. It was created after its manager and so goes
        // before it.
        reply->abort();
    }

    // ---- Exit and the destructor ----

    void exitAsksOnceAndEndsWithZero_data()
    {
        QTest::addColumn<bool>("viaMenu");
        QTest::addColumn<int>("answer");
        QTest::newRow("close, no") << false << -1;
        QTest::newRow("close, yes") << false << 0;
        QTest::newRow("menu, no") << true << -1;
    }
    void exitAsksOnceAndEndsWithZero()
    {
        QFETCH(bool, viaMenu);
        QFETCH(int, answer);
        makeWindow();
        CVuzerized *ctl = c();
        // A real folder is needed because the answer "yes" saves the collection there.
        QTemporaryDir dir;
        openCollection(ctl, 1, dir.path());
        ctl->m_localRes->modified = true;
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(answer)});
        m_window->show();
        // The close has to happen inside the event loop. Quitting before exec() has started has no
        // effect, and exec() would then not return.
        QTimer::singleShot(0, m_window.get(), [this, viaMenu]() {
            if (viaMenu)
                c()->m_actExit->trigger();
            else
                m_window->close();
        });
        // As the program's entry runs it.
        QCOMPARE(QApplication::exec(), 0);
        // Closing the last window also posts a quit request; it must not end a later loop.
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        // One question in all, although closing the window and the exit command both lead to the
        // save check; a second one would also show as a missing answer.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("Warning"));
        QCOMPARE(asked.first().text, QStringLiteral("Save changes?"));
        QCOMPARE(CInfoDlgWin::missingAnswers(), 0);
    }

    // A save question closed without an answer (window button or Escape, on
    // the real box) cancels its command: nothing saved, dropped or opened.
    void closedSaveQuestionCancels_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("escape");
        // Five commands by two ways of closing the box make ten rows.
        for (const char *command : {"exit", "close window", "open", "new", "restore"}) {
            QTest::newRow(qPrintable(QString::fromLatin1(command) + QStringLiteral(", close button")))
                << QString::fromLatin1(command) << false;
            QTest::newRow(qPrintable(QString::fromLatin1(command) + QStringLiteral(", Escape")))
                << QString::fromLatin1(command) << true;
        }
    }
    void closedSaveQuestionCancels()
    {
        QFETCH(QString, command);
        QFETCH(bool, escape);
        // Takes back the script set by init, so the real box appears and a window button or Escape
        // can be tried on it.
        CInfoDlgWin::clearScript();
        int dialogs = 0;
        // Counts the choosers. Returning true answers them as handled, so a command that wrongly
        // goes on is noticed by the count and does not hang.
        CUiSeam::setDialogHandler([&dialogs](QDialog *) { ++dialogs; return true; });
        CUiSeam::setScriptedPaths({});
        makeWindow();
        CVuzerized *ctl = c();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("veruz.qvd"));
        writeCollectionFile(path);
        // The file on disk has the same name as the collection in memory but no items. A save
        // would therefore change its bytes, and the comparison at the end would find it.
        const QByteArray before = readFile(path);
        openCollection(ctl, 2, dir.path());
        ctl->m_localRes->modified = true;
        m_window->show();

        // The driver acts on the box titled "Warning" from within the box's own event loop. Its
        // step must be queued and started before the command, because the command does not return
        // until the box is closed.
        CModalDriver driver;
        if (escape)
            driver.key(Qt::Key_Escape, QStringLiteral("Warning"));
        else
            driver.close(QStringLiteral("Warning"));
        driver.start();
        // Only the exit command reports a result; in the other rows this stays false.
        bool quit = false;
        QTimer::singleShot(0, [&]() {
            if (command == QLatin1String("exit"))
                quit = ctl->OnExit();
            else if (command == QLatin1String("close window"))
                m_window->close();
            else if (command == QLatin1String("open"))
                ctl->OnOpenDoc(false);
            else if (command == QLatin1String("new"))
                ctl->OnNewDoc(false);
            else
                ctl->OnBackupManager();
            // A cancelled command leaves the program running, so the test has to end the loop
            // itself. The quit is queued after the command has returned, that is, after the box is
            // closed.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join(QLatin1Char('\n'))));
        // Makes sure that the box really appeared. Without this check a command that asks nothing
        // and does nothing would pass too.
        QVERIFY(driver.done());
        QVERIFY(!quit);
        // Window, modified flag, name, items, choosers and file are checked together: the
        // cancelled command must leave all of them as they were.
        QVERIFY(m_window->isVisible());
        QVERIFY(ctl->m_localRes->modified);
        QCOMPARE(ctl->m_dataFile->fileName, QStringLiteral("veruz.qvd"));
        QCOMPARE(ctl->m_dataFile->doc.items.size(), 2);
        QCOMPARE(dialogs, 0);
        QCOMPARE(readFile(path), before);
    }

    void exitWithoutChangesAsksNothing_data()
    {
        // The modified flag alone is not enough for a question; without an open collection there
        // is nothing to save.
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("modified");
        QTest::newRow("no collection, modified flag") << -1 << true;
        QTest::newRow("open, unmodified") << 1 << false;
    }
    void exitWithoutChangesAsksNothing()
    {
        QFETCH(int, items);
        QFETCH(bool, modified);
        makeWindow();
        if (items >= 0)
            openCollection(c(), items);
        c()->m_localRes->modified = modified;
        // Runs inside the event loop for the same reason as in the test above: the quit needs a
        // running exec() to end.
        QTimer::singleShot(0, c(), &CVuzerized::OnExit);
        QCOMPARE(QApplication::exec(), 0);
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    void destructorSavesGeometry_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("normal") << false;
        QTest::newRow("maximised") << true;
    }
    void destructorSavesGeometry()
    {
        QFETCH(bool, maximised);
        makeWindow();
        // Above the minimum of 1024 x 400, so the window takes the size as it is.
        m_window->resize(1111, 555);
        m_window->move(31, 42);
        if (maximised)
            m_window->setWindowState(Qt::WindowMaximized);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Read back after the window is on the screen, because the platform may change what was
        // asked for, and before the reset, after which nothing can be read any more.
        const QSize size = m_window->size();
        const QPoint pos = m_window->pos();
        const QList<int> outer = c()->m_outerSplitter->sizes();
        const QList<int> inner = c()->m_innerSplitter->sizes();
        m_window.reset();

        std::unique_ptr<CAppSettings> saved(loadedSettings());
        // A maximised window stores -5 in place of its width, the value that makes the next start
        // open it maximised. Height and position are stored as they are in both rows.
        QCOMPARE(saved->windowWidth, maximised ? -5 : size.width());
        QCOMPARE(saved->windowHeight, size.height());
        QCOMPARE(saved->windowX, pos.x());
        QCOMPARE(saved->windowY, pos.y());
        QCOMPARE(saved->outerSplitSizes[0], outer.at(0));
        QCOMPARE(saved->outerSplitSizes[1], outer.at(1));
        QCOMPARE(saved->innerSplitSizes[0], inner.at(0));
        QCOMPARE(saved->innerSplitSizes[1], inner.at(1));
    }

    // A saved window comes back at the same size, not smaller by the bars.
    void geometryRoundTrip()
    {
        // Without the saved position the next start would use the centred rectangle, and the size
        // would be compared with the wrong source.
        writeSettings([](CAppSettings &s) { s.savePosition = true; });
        makeWindow();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        const QSize before = m_window->size();
        // The first window has to be destroyed before the second is built, as its destructor
        // writes the size that the second one reads.
        m_window.reset();
        makeWindow();
        QCOMPARE(m_window->size(), before);
    }

    // The panes point into the collection object: they must be gone before it is.
    void panesGoBeforeTheCollection()
    {
        makeWindow();
        CVuzerized *ctl = c();
        openCollection(ctl, 3);
        // Gets one entry for each destroyed widget, saying whether the collection was still there
        // at that moment.
        QList<bool> collectionAlive;
        auto record = [&collectionAlive, ctl]() {
            // Asks for the three items as well, so a collection that still exists but has already
            // been emptied counts as gone.
            collectionAlive << (ctl->m_dataFile != nullptr
                                && ctl->m_dataFile->doc.items.size() == 3);
        };
        connect(ctl->m_outerSplitter, &QObject::destroyed, record);
        connect(ctl->m_innerSplitter, &QObject::destroyed, record);
        // Direct children only: the panes, the inner splitter and the splitter handles. The inner
        // splitter is thus connected twice, which does no harm to the check.
        for (QWidget *pane : ctl->m_outerSplitter->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            connect(pane, &QObject::destroyed, record);
        m_window.reset();
        // An empty list contains no false either, so the number of records has to be checked
        // first.
        QVERIFY(collectionAlive.size() >= 3);
        QVERIFY(!collectionAlive.contains(false));
    }

    // ---- Desktop open requests ----

    void openRequest_data()
    {
        QTest::addColumn<QString>("request");  // relative to the temporary folder
        QTest::addColumn<QString>("fileName"); // empty: nothing happens
        QTest::addColumn<QString>("folder");   // relative
        // The request names a folder. The file of the same name inside it becomes the collection,
        // and the folder itself becomes the collection's folder.
        QTest::newRow("collection folder opens the file inside")
            << "Coins.qvd" << "Coins.qvd" << "Coins.qvd";
        QTest::newRow("the file inside stays as it is")
            << "Coins.qvd/Coins.qvd" << "Coins.qvd" << "Coins.qvd";
        QTest::newRow("plain file") << "loose.qvd" << "loose.qvd" << "";
        // Read as a web address, the name would be cut at the hash sign and the percent sign would
        // start a code, so a plain path must not go through such a conversion.
        QTest::newRow("hash and percent") << "A #1 50%.qvd" << "A #1 50%.qvd" << "";
        QTest::newRow("missing file still handed on") << "gone.qvd" << "gone.qvd" << "";
        // The "@" stands for the temporary folder, whose path is known only when the test runs.
        QTest::newRow("file address") << "file://@/loose.qvd" << "loose.qvd" << "";
        QTest::newRow("not a collection") << "notes.txt" << "" << "";
        // With the slash at the end the text no longer ends in .qvd. The folder exists, so it is
        // the form of the request that gets it ignored.
        QTest::newRow("folder with a trailing slash") << "Coins.qvd/" << "" << "";
        QTest::newRow("upper-case ending") << "LOUD.QVD" << "" << "";
    }
    void openRequest()
    {
        QFETCH(QString, request);
        QFETCH(QString, fileName);
        QFETCH(QString, folder);
        QTemporaryDir dir;
        const QString root = dir.path();
        QVERIFY(QDir().mkpath(root + QStringLiteral("/Coins.qvd")));
        for (const QString &name : {QStringLiteral("Coins.qvd/Coins.qvd"), QStringLiteral("loose.qvd"),
                                    QStringLiteral("A #1 50%.qvd"), QStringLiteral("notes.txt"),
                                    QStringLiteral("LOUD.QVD")}) {
            // The comparison minds the case, so LOUD.QVD is created as an empty file like
            // notes.txt.
            if (name.endsWith(QLatin1String(".qvd"))) {
                writeCollectionFile(root + QLatin1Char('/') + name);
            } else {
                QFile file(root + QLatin1Char('/') + name);
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        makeWindow();
        CVuzerized *ctl = c();
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        const QStringList knownBefore = ctl->m_settings->knownCollections;
        // The prefix is eight characters long, so mid(8) leaves "/loose.qvd" to be joined to the
        // folder. fromLocalFile then makes a proper file address of it.
        QString path = request.startsWith(QLatin1String("file://@"))
                           ? QUrl::fromLocalFile(root + request.mid(8)).toString()
                           : root + QLatin1Char('/') + request;
        ctl->listenUPDParam(path);
        if (fileName.isEmpty()) {
            // An ignored request leaves no trace: nothing is opened and the known list stays the
            // same.
            QVERIFY(ctl->m_dataFile->fileName.isEmpty());
            QVERIFY(ctl->m_dataFile->folder.isEmpty());
            QCOMPARE(ctl->m_settings->knownCollections, knownBefore);
            return;
        }
        const QString expectedFolder = folder.isEmpty() ? root : root + QLatin1Char('/') + folder;
        const QString full = expectedFolder + QLatin1Char('/') + fileName;
        // The path enters the list before it is known whether the file can be opened, so this
        // holds for the missing file too.
        QVERIFY(ctl->m_settings->knownCollections.contains(full));
        // The known list is saved at once.
        std::unique_ptr<CAppSettings> saved(loadedSettings());
        QVERIFY(saved->knownCollections.contains(full));
        if (!QFileInfo::exists(full)) {
            // The open command reports the missing file; nothing is open.
            QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
            QCOMPARE(CInfoDlgWin::askedBoxes().first().text, QStringLiteral("Can't open file!"));
            QVERIFY(ctl->m_dataFile->isDocEmpty());
            return;
        }
        QCOMPARE(ctl->m_dataFile->fileName, fileName);
        QCOMPARE(ctl->m_dataFile->folder, expectedFolder);
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    void openRequestWhileBusyIsIgnored()
    {
        QTemporaryDir dir;
        makeWindow();
        // The flag is checked before anything else happens: the path must not even reach the known
        // list.
        c()->m_busy = true;
        c()->listenUPDParam(dir.path() + QStringLiteral("/x.qvd"));
        QVERIFY(c()->m_dataFile->fileName.isEmpty());
        QVERIFY(!c()->m_settings->knownCollections.contains(dir.path() + QStringLiteral("/x.qvd")));
    }

    void openRequestAsksToSaveAModifiedCollection_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::newRow("modified, no") << true << -1;
        QTest::newRow("modified, yes") << true << 0;
        QTest::newRow("unmodified") << false << 0;
    }
    void openRequestAsksToSaveAModifiedCollection()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QTemporaryDir dir;
        makeWindow();
        CVuzerized *ctl = c();
        // The collection lies in the temporary folder, so the answer "yes" has a place to save to.
        openCollection(ctl, 2, dir.path());
        writeCollectionFile(dir.path() + QStringLiteral("/next.qvd"));
        ctl->m_localRes->modified = modified;
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(answer)});
        ctl->listenUPDParam(dir.path() + QStringLiteral("/next.qvd"));
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        // Here "no" means to go on without saving, so the next collection opens. That differs from
        // a question closed without an answer, which cancels the command.
        if (modified) {
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked.first().title, QStringLiteral("Warning"));
            QCOMPARE(asked.first().text, QStringLiteral("Would you like to save changes?"));
            QVERIFY(!asked.first().checkBox);
        } else {
            QVERIFY(asked.isEmpty());
        }
        // Whatever the answer, the requested collection is the one to open.
        QCOMPARE(ctl->m_dataFile->fileName, QStringLiteral("next.qvd"));
    }

    // ---- Help ----

    void helpEntriesOpenTheirAddresses()
    {
        makeWindow();
        CVuzerized *ctl = c();
        // The address ends in a slash here and has none in the test of the fifth tick. The page
        // name must follow a single base in both cases.
        setMakerSite(ctl, QStringLiteral("http://127.0.0.1:9/maker/"));
        ctl->m_actUserGuide->trigger();
        ctl->m_actSupport->trigger();
        ctl->m_actFeatureRequest->trigger();
        const QList<QUrl> urls = openedUrls();
        QCOMPARE(urls.size(), 3);

        QCOMPARE(urls.at(0), QUrl(CVuzerized::userGuideUrl()));
        QVERIFY(urls.at(0).toString().startsWith(CVuzerized::makerSiteUrl()));
        QVERIFY(urls.at(0).path().endsWith(QLatin1String("/veruz-collecting-software-manual.html")));

        QCOMPARE(urls.at(1).scheme(), QStringLiteral("mailto"));
        // In a mail address link the path is the receiver and the query holds the prepared fields.
        QCOMPARE(urls.at(1).path(), CVuzerized::supportMailAddress());
        const QUrlQuery support(urls.at(1));
        // The text is encoded inside the link; FullyDecoded turns it back, so blanks and, for the
        // body below, line breaks can be compared as written.
        QCOMPARE(support.queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded),
                 QStringLiteral("Support request for Ostrel Veruz Pellinor Kavest for Linux"));
        QVERIFY(!support.hasQueryItem(QStringLiteral("body")));

        QCOMPARE(urls.at(2).scheme(), QStringLiteral("mailto"));
        QCOMPARE(urls.at(2).path(), CVuzerized::supportMailAddress());
        const QUrlQuery request(urls.at(2));
        QCOMPARE(request.queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded),
                 QStringLiteral("New feature request for Ostrel Veruz Pellinor Kavest for Linux"));
        QCOMPARE(request.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
                 QStringLiteral("Hello,\nI would like to request new features:"));
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    void aboutBox_data()
    {
        QTest::addColumn<bool>("viaLogo");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("opensSite");
        QTest::newRow("Visit") << false << 0 << true;
        QTest::newRow("Ok") << false << -1 << false;
        // Closing the box counts like Ok: only the visit button may open the site.
        QTest::newRow("closed") << false << int(CInfoDlgWin::sAnswer::Closed) << false;
        QTest::newRow("logo, Visit") << true << 0 << true;
        QTest::newRow("logo, Ok") << true << -1 << false;
    }
    void aboutBox()
    {
        QFETCH(bool, viaLogo);
        QFETCH(int, answer);
        QFETCH(bool, opensSite);
        makeWindow();
        // Needed for the visit rows: without an address the button leads to a second box instead
        // of a page.
        setMakerSite(c(), QStringLiteral("http://127.0.0.1:9/maker/"));
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(answer)});
        if (viaLogo)
            c()->m_btnLogo->click();
        else
            c()->m_actAbout->trigger();
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("About"));
        QVERIFY(asked.first().text.startsWith(QStringLiteral("Ostrel Veruz Pellinor Kavest for Linux")));
        // The version is written out here, so this line has to change together with the program's
        // version.
        QVERIFY(asked.first().text.contains(QStringLiteral("Version 5.12.11")));
        QVERIFY(asked.first().buttons.contains(QStringLiteral("Visit Ostrel")));
        QVERIFY(asked.first().buttons.contains(QStringLiteral("Ok")));
        const QList<QUrl> urls = openedUrls();
        if (opensSite) {
            QCOMPARE(urls.size(), 1);
            // The start address itself is opened, not a page below it.
            QCOMPARE(urls.first(), QUrl(CVuzerized::makerSiteUrl()));
        } else {
            QVERIFY(urls.isEmpty());
        }
    }
};

// The class with Q_OBJECT stands in a source file, so the code moc generates for it has to be
// included at the end, after the class is complete.
PK_TEST_MAIN(TestShell)
#include "tst_shell.moc"
