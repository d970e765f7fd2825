// Menus, tool bar, tool buttons, the bottom buttons, the enabling rule and
// the controller's keys.

#include "mainwindow/vuzerized.h"
#include "categories/categorylist.h"
#include "widgets/fastsearch.h"
#include <QLineEdit>

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "browse/itemtable.h"
#include "browse/listwidget.h"
#include "entryform/entrydlg.h"
#include "entryform/entrydlgwin.h"
#include "itempane/templatemenu.h"
#include "settings/translate.h"

namespace {
// Source texts are UTF-8 literals in English and double as the lookup keys, so changing a literal
// here also changes the key that CTranslate::t is asked for.
QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

// The rules of a tool-bar button sheet are separated by twelve blanks.
const char kRuleGap[] = "            ";

// A segment sheet: normal, pressed and checked pictures below images + "mac/".
QString segmentSheet(const QString &images, const char *normal, const char *pressed,
                     const char *checked)
{
    // "mac/" is appended without a separator, so the images path has to end in one: "img/" and
    // "utbl-n.png" give url(img/mac/utbl-n.png).
    const QString mac = images + QStringLiteral("mac/");
    // The order of the rules matters. The pressed and checked rules are equally specific, and in a
    // Qt style sheet the later of two such rules wins, so a checked button held down still shows
    // its checked picture. The plain rule is less specific and applies when neither state does.
    return QStringLiteral("QToolButton { border-image: url(") + mac + QLatin1String(normal)
           + QStringLiteral(");}") + QLatin1String(kRuleGap)
           + QStringLiteral("QToolButton:pressed { border-image: url(") + mac + QLatin1String(pressed)
           + QStringLiteral(");}") + QLatin1String(kRuleGap)
           + QStringLiteral("QToolButton:checked { border-image: url(") + mac + QLatin1String(checked)
           + QStringLiteral(");}");
}

// A tool-bar box: a plain widget with a horizontal row of buttons.
QWidget *toolBox(int left, int right)
{
    // The box starts without a parent; buildToolBar hands it to the tool bar, which takes it over.
    // Buttons put in its row become the box's children, so enabling or disabling the box reaches
    // them too.
    QWidget *box = new QWidget;
    // Spacing 0 makes neighbouring segment pictures touch and read as one control; the left and
    // right margins are the gaps between groups. initStyle scales the buttons but not these
    // margins.
    QHBoxLayout *row = new QHBoxLayout(box);
    row->setSpacing(0);
    row->setContentsMargins(left, 0, right, 0);
    return box;
}
}

// Makes the three buttons of the bottom row at scale 1. Their place comes from placeBottomRow,
// their scaled size and sheet from initStyle, and their enabling from updateControlStatus, so this
// has to run before any of those.
void CVuzerized::buildBottomButtons()
{
    struct sBottom
    {
        // The address of the controller's own pointer, so that the loop can fill a different
        // member on each pass.
        QToolButton **member;
        const char *text;
        const char *icon;
    };
    const sBottom buttons[] = {
        {&m_btnAdd, "Add", "add.png"},
        {&m_btnAddWeb, "Add (Web)", "wadd.png"},
        {&m_btnDelete, "Delete", "delete.png"},
    };
    for (const sBottom &entry : buttons) {
        QToolButton *button = new QToolButton(this);
        button->setText(tr_(entry.text));
        // This icon serves while the text scale is 1. initStyle redraws the picture only when the
        // wanted icon size differs from the current one: at scale 1.5 it wants 48 px, finds 32 and
        // draws the file anew.
        button->setIcon(QIcon(m_settings->imagesFolder + QLatin1String(entry.icon)));
        // initStyle gives the picture the button's size at the text scale.
        button->setProperty("picture", m_settings->imagesFolder + QLatin1String(entry.icon));
        button->setIconSize(QSize(32, 32));
        // These are the figures initStyle multiplies by the text scale, and placeBottomRow counts
        // on them: with lefts at 10, 100 and 190, a width of 80 leaves 10 px between buttons. A
        // change here needs the same change in both.
        button->setFixedSize(80, 55);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        *entry.member = button;
    }
    // Adding and deleting items: connectItemCommands.
}

// Creates the menus and their actions and connects those whose slots are named here. It has to run
// before buildToolBar, which hangs four of the menus in the menu bar, and before
// updateControlStatus, which uses the actions and submenus without testing them.
void CVuzerized::buildMenus()
{
    // Parent of the template and sorting menus. The menus parented to the controller get their
    // font size one by one in initStyle, through findChildren; those under the main window get it
    // from the sheet set on that window.
    QMainWindow *window = mainWindow();

    // Item context menu. Menus get the controller as parent so that they go
    // with it; a menu without a parent would never be freed.
    m_itemMenu = new QMenu(tr_("Item"), this);
    // The item commands below come with the item commands, the reports and
    // CSV, the statistics of chosen items and the web look-ups.
    m_actItemEdit = new QAction(tr_("Edit"), this);
    // The actions belong to the controller and not to the menu: adding an existing action to a
    // menu does not pass on ownership. They can be connected or enabled without going through the
    // menu.
    m_actItemEditSelected = new QAction(tr_("Edit Selected"), this);
    m_actItemUpdateSelected = new QAction(tr_("Update Selected"), this);
    m_actItemCopy = new QAction(tr_("Copy"), this);
    m_actItemPrint = new QAction(tr_("Print"), this);
    m_actItemSavePdf = new QAction(tr_("Save to PDF"), this);
    m_actItemSaveHtml = new QAction(tr_("Save to HTML"), this);
    // The " .CSV" ending is joined on after the translation, so it is not part of the lookup key
    // and stays the same in every language.
    m_actItemExportSelectedCsv = new QAction(tr_("Export Selected Items to") + QStringLiteral(" .CSV"), this);
    m_actItemExportVisibleCsv = new QAction(tr_("Export Visible Items to") + QStringLiteral(" .CSV"), this);
    m_actItemStatSelected = new QAction(tr_("Calc statistics for selected items"), this);
    m_actItemStatVisible = new QAction(tr_("Calc statistics for visible items"), this);
    m_actItemDelete = new QAction(tr_("Delete"), this);
    m_actFindDelcampe = new QAction(tr_("Find on Delcampe"), this);
    m_actFindAmazon = new QAction(tr_("Find on Amazon"), this);

    // The order of these calls is the order on screen, and the separators mark the groups.
    m_itemMenu->addAction(m_actItemEdit);
    m_itemMenu->addAction(m_actItemEditSelected);
    m_itemMenu->addAction(m_actItemUpdateSelected);
    m_itemMenu->addAction(m_actItemCopy);
    m_itemMenu->addSeparator();
    m_itemMenu->addAction(m_actItemPrint);
    m_itemMenu->addAction(m_actItemSavePdf);
    m_itemMenu->addAction(m_actItemSaveHtml);
    m_itemMenu->addAction(m_actItemExportSelectedCsv);
    m_itemMenu->addAction(m_actItemExportVisibleCsv);
    // The lambda passes a fixed false, whatever checked flag the triggered signal carries. Naming
    // the controller as context ends the connection when the controller is destroyed.
    connect(m_actItemExportSelectedCsv, &QAction::triggered, this, [this]() { OnExportCSVSel(false); });
    // The File menu has a second action for the same slot. They are separate objects, so enabling
    // or renaming one leaves the other as it is.
    connect(m_actItemExportVisibleCsv, &QAction::triggered, this, &CVuzerized::OnExportCSVVisible);
    connect(m_actItemSaveHtml, &QAction::triggered, this, &CVuzerized::OnSaveHTMLItem);
    connect(m_actItemPrint, &QAction::triggered, this, &CVuzerized::OnPrintItem);
    connect(m_actItemSavePdf, &QAction::triggered, this, &CVuzerized::OnSavePDFItem);
    m_itemMenu->addSeparator();
    m_itemMenu->addAction(m_actItemStatSelected);
    m_itemMenu->addAction(m_actItemStatVisible);
    m_itemMenu->addSeparator();
    m_itemMenu->addAction(m_actItemDelete);
    m_itemMenu->addSeparator();
    m_itemMenu->addAction(m_actFindDelcampe);

    // The submenu is created and appended at this point, which is why it stands between the
    // Delcampe and Amazon entries. It is a child of the item menu, so the recursive findChildren
    // in initStyle gives it the font size as well.
    m_ebayMenu = m_itemMenu->addMenu(tr_("Find on eBay"));
    // Unlike the actions above, these are created by the menu and belong to it, so they go when
    // the eBay menu goes.
    m_actEbayCom = m_ebayMenu->addAction(tr_("ebay.com"));
    m_actEbayCoUk = m_ebayMenu->addAction(tr_("ebay.co.uk"));
    m_actEbayFr = m_ebayMenu->addAction(tr_("ebay.fr"));
    m_actEbayDe = m_ebayMenu->addAction(tr_("ebay.de"));
    m_actEbayEs = m_ebayMenu->addAction(tr_("ebay.es"));
    m_actEbayIt = m_ebayMenu->addAction(tr_("ebay.it"));
    m_itemMenu->addAction(m_actFindAmazon);

    // The item-view template pop-up: it fills itself whenever the item pane
    // applies a layout.
    m_templateMenu = new CTemplateMenu(m_dataFile, m_itemPreview, window);
    // A second pointer to the template menu's own group, valid only as long as that menu lives.
    m_templateGroup = m_templateMenu->m_group;

    // File menu.
    m_fileMenu = new QMenu(tr_("File"), this);
    // New, Open and Exit are not in the list of updateControlStatus, so that rule leaves them
    // alone when no collection is open.
    m_actNew = new QAction(tr_("New"), this);
    m_actOpen = new QAction(tr_("Open"), this);
    m_actSave = new QAction(tr_("Save"), this);
    m_actSaveAs = new QAction(tr_("Save as") + QStringLiteral(" .."), this);
    m_actSaveTemplate = new QAction(tr_("Save Template"), this);
    m_actSetPassword = new QAction(tr_("Set Password"), this);
    m_actExportAllCsv = new QAction(tr_("Export All to") + QStringLiteral(" .CSV"), this);
    m_actExportVisibleCsv = new QAction(tr_("Export Visible Items to") + QStringLiteral(" .CSV"), this);
    m_actSendDropbox = new QAction(tr_("Send to Dropbox"), this);
    m_actImportCsv = new QAction(tr_("Import from") + QStringLiteral(" .CSV"), this);
    m_actImportDropbox = new QAction(tr_("Import from Dropbox"), this);
    m_actExit = new QAction(tr_("Exit"), this);
    // New, Open, Save, Save as and Save Template come with the document
    // commands; the password with the collection commands; CSV with the
    // collection reports and CSV.
    connect(m_actExit, &QAction::triggered, this, &CVuzerized::OnExit);
    connect(m_actSendDropbox, &QAction::triggered, this, &CVuzerized::OnSendDropBox);
    connect(m_actImportDropbox, &QAction::triggered, this, &CVuzerized::onSyncDropBox);
    connect(m_actExportAllCsv, &QAction::triggered, this, &CVuzerized::OnExportCSV);
    connect(m_actExportVisibleCsv, &QAction::triggered, this, &CVuzerized::OnExportCSVVisible);
    connect(m_actImportCsv, &QAction::triggered, this, &CVuzerized::OnImportCSV);
    connect(m_actNew, &QAction::triggered, this, &CVuzerized::slotCreatDBDialog);
    // A lambda again, so that the slot gets a fixed false and not the signal's checked flag.
    connect(m_actSaveAs, &QAction::triggered, this, [this]() { OnSaveCopy(false); });
    connect(m_actSaveTemplate, &QAction::triggered, this, &CVuzerized::OnSaveTemplate);

    m_fileMenu->addAction(m_actNew);
    m_fileMenu->addAction(m_actOpen);
    m_fileMenu->addAction(m_actSave);
    m_fileMenu->addAction(m_actSaveAs);
    m_fileMenu->addAction(m_actSaveTemplate);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_actSetPassword);
    m_fileMenu->addSeparator();
    // updateControlStatus disables this submenu as a whole through its menuAction, which covers
    // the three entries below without naming them.
    m_exportMenu = m_fileMenu->addMenu(tr_("Export") + QStringLiteral("..."));
    m_exportMenu->addAction(m_actExportAllCsv);
    m_exportMenu->addAction(m_actExportVisibleCsv);
    m_exportMenu->addAction(m_actSendDropbox);
    // The import submenu itself is not touched by the enabling rule; only its CSV entry is. The
    // Dropbox entry therefore stays as it is when no collection is open.
    m_importMenu = m_fileMenu->addMenu(tr_("Import") + QStringLiteral("..."));
    m_importMenu->addAction(m_actImportCsv);
    m_importMenu->addAction(m_actImportDropbox);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_actExit);

    // Sorting menus, filled by the sorting commands.
    m_sortingMenu = new QMenu(tr_("Sorting Menu"), window);
    m_sortMenu = m_sortingMenu->addMenu(tr_("Sorting"));
    m_subSortMenu = m_sortingMenu->addMenu(tr_("Sub Sorting"));

    // Tools menu. Its commands come with the reports, the collection and
    // backup commands, the statistics, the online services and the field
    // calculator.
    m_toolsMenu = new QMenu(tr_("Tools"), this);
    // Report has an enabling rule of its own in updateControlStatus, apart from the other entries
    // that depend on an open collection.
    m_actReport = new QAction(tr_("Report"), this);
    m_actDefaultValues = new QAction(tr_("Default Values"), this);
    m_actAuthorsManager = new QAction(tr_("Authors Manager"), this);
    m_actEditTemplate = new QAction(tr_("Edit Template"), this);
    m_actDbSettings = new QAction(tr_("DB Settings"), this);
    m_actCurrencyDate = new QAction(tr_("Currency, Date Settings"), this);
    m_actBackupNow = new QAction(tr_("Backup Now"), this);
    m_actBackupManager = new QAction(tr_("Backup Manager"), this);
    m_actRefreshStatistic = new QAction(tr_("Refresh statistic"), this);
    m_actRefreshDb = new QAction(tr_("Refresh DB"), this);
    m_actUpdateAddOns = new QAction(tr_("Update Add-ons"), this);
    m_actCheckForUpdates = new QAction(tr_("Check for updates"), this);
    m_actCalculate = new QAction(tr_("Calculate"), this);
    // Created with the Tools entries but offered in no menu; the category
    // manager comes with the classification managers.
    m_actCategoryManager = new QAction(tr_("Category Manager"), this);
    // The backup manager and the two update commands are not in the list of updateControlStatus,
    // while "Backup Now" is: it is disabled when no collection is open.
    connect(m_actBackupNow, &QAction::triggered, this, &CVuzerized::manualBackupNow);
    connect(m_actBackupManager, &QAction::triggered, this, &CVuzerized::OnBackupManager);
    connect(m_actCheckForUpdates, &QAction::triggered, this, &CVuzerized::onUpdate);
    connect(m_actUpdateAddOns, &QAction::triggered, this, &CVuzerized::onForcedUpdate);
    connect(m_actReport, &QAction::triggered, this, &CVuzerized::OnReport);

    m_toolsMenu->addAction(m_actReport);
    m_toolsMenu->addSeparator();
    m_toolsMenu->addAction(m_actDefaultValues);
    m_toolsMenu->addSeparator();
    m_toolsMenu->addAction(m_actAuthorsManager);
    m_toolsMenu->addSeparator();
    m_toolsMenu->addAction(m_actEditTemplate);
    m_toolsMenu->addAction(m_actDbSettings);
    m_toolsMenu->addAction(m_actCurrencyDate);
    m_toolsMenu->addSeparator();
    m_toolsMenu->addAction(m_actBackupNow);
    m_toolsMenu->addAction(m_actBackupManager);
    m_toolsMenu->addSeparator();
    m_toolsMenu->addAction(m_actRefreshStatistic);
    m_toolsMenu->addAction(m_actRefreshDb);
    m_toolsMenu->addAction(m_actUpdateAddOns);
    m_toolsMenu->addAction(m_actCheckForUpdates);
    m_toolsMenu->addSeparator();
    m_toolsMenu->addAction(m_actCalculate);

    // Settings menu. "Files in database" comes with the collection commands.
    m_settingsMenu = new QMenu(tr_("Settings"), this);
    m_actPreferences = new QAction(tr_("Preferences") + QStringLiteral("..."), this);
    m_actFilesInDatabase = new QAction(tr_("Files in database") + QStringLiteral("..."), this);
    connect(m_actPreferences, &QAction::triggered, this, &CVuzerized::OnPreferences);
    m_settingsMenu->addAction(m_actPreferences);
    m_settingsMenu->addAction(m_actFilesInDatabase);
    m_settingsMenu->addSeparator();

    m_layoutMenu = m_settingsMenu->addMenu(tr_("Layout"));
    // An exclusive group keeps at most one layout checked: checking one clears the mark of the one
    // before. OnLayoutChange relies on this when it asks for the checked index.
    m_layoutGroup = new QActionGroup(this);
    m_layoutGroup->setExclusive(true);
    // The order is part of the settings: an entry's position is the index given to paneLayout and
    // stored in m_settings->paneLayout. "Combined layout" is 1 and so gets case 1, the list over
    // the item pane. Reordering the names would give stored settings another meaning.
    const char *const layouts[] = {"Vertical Split", "Combined layout", "Vertical", "Horizontal"};
    for (const char *name : layouts) {
        // An action created with a group as its parent joins that group by itself, so no addAction
        // on the group is needed.
        QAction *action = new QAction(tr_(name), m_layoutGroup);
        action->setCheckable(true);
        m_layoutMenu->addAction(action);
        m_layoutActions.append(action);
        // triggered comes from the user's choice and not from setChecked, so code that only sets
        // the mark does not run the layout change.
        connect(action, &QAction::triggered, this, &CVuzerized::OnLayoutChange);
    }

    m_styleMenu = m_settingsMenu->addMenu(tr_("Style"));
    m_styleGroup = new QActionGroup(this);
    m_styleGroup->setExclusive(true);
    // The position in styleNames is the index passed to setGlobalStyle, so the menu has to keep
    // the same order. qAsConst keeps the loop from detaching the shared list.
    for (const QString &name : qAsConst(m_settings->style->styleNames)) {
        QAction *action = new QAction(CTranslate::t(name), m_styleGroup);
        action->setCheckable(true);
        m_styleMenu->addAction(action);
        m_styleActions.append(action);
        // applyStyleLook marks the shown style with setChecked, which does not emit triggered;
        // otherwise applying a style would call OnStyleChange again.
        connect(action, &QAction::triggered, this, &CVuzerized::OnStyleChange);
    }

    // Help menu.
    m_helpMenu = new QMenu(tr_("Help"), this);
    m_actUserGuide = new QAction(tr_("User guide"), this);
    m_actFeatureRequest = new QAction(tr_("Feature request"), this);
    m_actSupport = new QAction(tr_("Support / Bug report"), this);
    m_actAbout = new QAction(tr_("About"), this);
    m_helpMenu->addAction(m_actUserGuide);
    m_helpMenu->addSeparator();
    m_helpMenu->addAction(m_actFeatureRequest);
    m_helpMenu->addAction(m_actSupport);
    m_helpMenu->addSeparator();
    m_helpMenu->addAction(m_actAbout);
    connect(m_actUserGuide, &QAction::triggered, this, &CVuzerized::OnManual);
    // This slot too gets a fixed false through a lambda, while the other three help commands are
    // connected directly.
    connect(m_actFeatureRequest, &QAction::triggered, this, [this]() { OnRequest(false); });
    connect(m_actSupport, &QAction::triggered, this, &CVuzerized::OnSupport);
    connect(m_actAbout, &QAction::triggered, this, &CVuzerized::OnAbout);
}

// Builds the tool bar's boxes at scale 1 and fills the menu bar. It needs m_toolBar and the menus
// of buildMenus. It has to come before the first initStyle: scaleToolWidget takes the size it
// first meets as the built size and multiplies that one from then on, so a size set later with
// setFixedSize would be lost at the next restyling.
void CVuzerized::buildToolBar()
{
    const QString images = m_settings->imagesFolder;
    const QString mac = images + QStringLiteral("mac/");
    m_sheetSingle = segmentSheet(images, "utb1-n.png", "utb1-d.png", "utb1-c.png");
    // The single sheet's normal rule keeps its blank before the brace.
    m_sheetSingle.replace(QStringLiteral("utb1-n.png);}"), QStringLiteral("utb1-n.png); }"));
    // Written out by hand because segmentSheet adds a checked rule and has no padding. The button
    // using it is not checkable, and the 5 px keep its icon off the right edge.
    m_sheetSingleMenu = QStringLiteral("QToolButton { border-image: url(") + mac
                        + QStringLiteral("utb1m-n.png); padding-right: 5px; }") + QLatin1String(kRuleGap)
                        + QStringLiteral("QToolButton:pressed { border-image: url(") + mac
                        + QStringLiteral("utb1m-d.png); }");
    // The left, centre and right pictures are for buttons side by side in one box: a pair uses
    // left and right, a group of three has the centre between them.
    m_sheetLeft = segmentSheet(images, "utbl-n.png", "utbl-d.png", "utbl-c.png");
    m_sheetCentre = segmentSheet(images, "utbc-n.png", "utbc-d.png", "utbc-c.png");
    m_sheetRight = segmentSheet(images, "utbr-n.png", "utbr-d.png", "utbr-c.png");
    m_sheetNarrowRight = segmentSheet(images, "utbrs-n.png", "utbrs-d.png", "utbrs-c.png");

    // Returns a button without a parent; the caller has to put it in a box, whose layout takes it
    // over. The lambdas capture locals by reference, so they must not outlive this call.
    auto makeButton = [&](const QString &icon, const char *tip, const QString &sheet,
                          bool checkable) {
        QToolButton *button = new QToolButton;
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // The built size that scaleToolWidget remembers: at scale 1.5 the button becomes 62 by 35
        // (61.5 and 34.5 rounded up) and its icon 24 by 24.
        button->setFixedSize(41, 23);
        button->setIconSize(QSize(16, 16));
        // With an empty path no "picture" is stored, and scaleToolWidget then changes only the
        // icon's size. The two filter buttons depend on this, as updateControlStatus chooses their
        // icons by state.
        if (!icon.isEmpty()) {
            button->setIcon(QIcon(icon));
            // initStyle draws the picture at the button's size at the text scale.
            button->setProperty("picture", icon);
        }
        // A null tip means no tooltip, as for the narrow arrows.
        if (tip)
            button->setToolTip(tr_(tip));
        button->setStyleSheet(sheet);
        button->setCheckable(checkable);
        return button;
    };
    auto makeNarrow = [&]() {
        QToolButton *button = makeButton(mac + QStringLiteral("darrow.png"), nullptr,
                                         m_sheetNarrowRight, false);
        // Replaces the usual 41 by 23 before initStyle has seen the button, so the narrow size is
        // the one that gets scaled.
        button->setFixedSize(22, 23);
        button->setIconSize(QSize(9, 8));
        return button;
    };
    // Works only for boxes that already have a layout, as those of toolBox do.
    auto add = [](QWidget *box, QWidget *button) { box->layout()->addWidget(button); };
    // A manager's button with the narrow arrow of its menu beside it.
    auto managerBox = [&](const char *icon, const char *tip, QToolButton *&manager,
                          QToolButton *&menu) {
        // manager and menu are references to the controller's pointers, so the call sets both
        // members while it returns the box for the tool bar.
        QWidget *box = toolBox(0, 7);
        manager = makeButton(mac + QLatin1String(icon), tip, m_sheetLeft, false);
        menu = makeNarrow();
        add(box, manager);
        add(box, menu);
        return box;
    };

    // Views: table or cards (the views come with the item list).
    QWidget *viewsBox = toolBox(0, 7);
    m_btnList = makeButton(images + QStringLiteral("list.png"), "List", m_sheetLeft, true);
    m_btnCards = makeButton(images + QStringLiteral("thumb.png"), "Cards", m_sheetRight, true);
    add(viewsBox, m_btnList);
    add(viewsBox, m_btnCards);

    // Card templates (the card commands come with the cards).
    m_cardsBox = managerBox("card-mgr.png", "Cards Manager", m_btnCardsManager, m_btnCardsMenu);

    // Sorting (comes with the sorting commands).
    m_sortingBox = toolBox(0, 7);
    // The box and not the button is in the list of updateControlStatus; disabling the box disables
    // the button.
    m_btnSorting = makeButton(mac + QStringLiteral("sort16.png"), "Sorting", m_sheetSingleMenu, false);
    add(m_sortingBox, m_btnSorting);

    // Item pane modes (come with the item views and quick edit).
    QWidget *panesBox = toolBox(5, 7);
    m_btnDetails = makeButton(images + QStringLiteral("details.png"), "Item Details", m_sheetLeft, true);
    // The only button with the centre picture, as the middle one of three.
    m_btnStatistic = makeButton(images + QStringLiteral("stat.png"), "Statistic", m_sheetCentre, true);
    m_btnFastEdit = makeButton(images + QStringLiteral("details.png"), "Fast edit", m_sheetRight, true);
    add(panesBox, m_btnDetails);
    add(panesBox, m_btnStatistic);
    add(panesBox, m_btnFastEdit);

    // Layouts of the item pane (come with the layout manager).
    m_layoutBox = managerBox("details-mgr.png", "Layout Manager", m_btnLayoutManager, m_btnLayoutMenu);

    // Statistics (come with the statistics panel).
    m_statBox = managerBox("stat-mgr.png", "Statistic Manager", m_btnStatManager, m_btnStatMenu);

    // Filter and tag filter (come with the filters). The enabling rule sets
    // their icons.
    QWidget *filterBox = toolBox(0, 7);
    m_btnFilter = makeButton(images + QStringLiteral("filter.png"), "Filter", m_sheetLeft, false);
    m_btnFilterOnOff = makeButton(QString(), "On/Off Filter & Search", m_sheetNarrowRight, true);
    // makeButton gave the usual width, but the narrow picture needs the 22 px of the menu arrows.
    m_btnFilterOnOff->setFixedSize(22, 23);
    m_btnFilterOnOff->setIconSize(QSize(8, 8));
    add(filterBox, m_btnFilter);
    add(filterBox, m_btnFilterOnOff);

    QWidget *tagsBox = toolBox(0, 7);
    // The single sheet has a checked rule, so this button shows its state by its frame as well as
    // by the icon that updateControlStatus picks.
    m_btnTagsFilter = makeButton(QString(), "Tags Filter", m_sheetSingle, true);
    add(tagsBox, m_btnTagsFilter);

    // Printing the chosen items.
    QWidget *printBox = toolBox(0, 15);
    // Enabled by the selection and not by an open collection; updateControlStatus treats it
    // together with the Delete button.
    m_btnPrint = makeButton(images + QStringLiteral("bprinter.png"), "Print Selected Items",
                            m_sheetSingle, false);
    connect(m_btnPrint, &QToolButton::clicked, this, &CVuzerized::OnPrintPreview);
    add(printBox, m_btnPrint);

    QWidget *searchBox = toolBox(0, 7);
    searchBox->layout()->setSpacing(0);
    m_fastSearch = new CFastSearch(m_dataFile, this);
    // The panel's button and edit move into the tool bar's box below, which makes them children of
    // that box. The panel stays hidden, as it would otherwise appear in the window without them,
    // but it must live on: other methods still reach both widgets through its pointers.
    m_fastSearch->hide();
    QToolButton *searchButton = m_fastSearch->settingsButton;
    QLineEdit *searchEdit = m_fastSearch->searchEdit;
    searchButton->setFixedSize(26, 22);
    searchButton->setToolTip(tr_("Search Settings"));
    searchButton->setStyleSheet(QStringLiteral("QToolButton { border-image: url(") + mac
                                + QStringLiteral("search_but.png); border: none; }")
                                + QLatin1String(kRuleGap)
                                + QStringLiteral("QToolButton:hover { border-image: url(") + mac
                                + QStringLiteral("search_but-h.png); }"));
    searchEdit->setFixedSize(130, 22);
    // initStyle adds the text scale's size to it.
    const QString searchSheet = QStringLiteral("QLineEdit { border-image: url(") + mac
                                + QStringLiteral("search_edit.png); border: none; padding-left: 3px; }");
    // initStyle starts from this stored sheet at each scale and appends one font rule. Starting
    // from the current sheet would add another rule at every change of scale.
    searchEdit->setProperty("pkBuiltSheet", searchSheet);
    searchEdit->setStyleSheet(searchSheet);
    // Turns off the native focus ring of macOS, which would be drawn around the picture frame; it
    // has no effect on other platforms.
    searchEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    add(searchBox, searchButton);
    add(searchBox, searchEdit);
    connect(searchButton, &QToolButton::clicked, this, &CVuzerized::slotOnSearchSetting);
    // textEdited is emitted when the user types and not when code calls setText, so filling or
    // clearing the box from code does not start a search through this connection.
    connect(searchEdit, &QLineEdit::textEdited, this, &CVuzerized::slotOnSearch);

    // The order here is the order on the bar, left to right. Views, cards and sorting hold
    // positions 0 to 2, so inserting at 3 puts the zoom panel between sorting and the pane modes.
    // A box added before the sorting box has to move that index too.
    QList<QWidget *> boxes = {viewsBox, m_cardsBox, m_sortingBox, panesBox, m_layoutBox,
                              m_statBox, filterBox, tagsBox, printBox, searchBox};
    // The zoom box of the item list follows the sorting box.
    if (m_listWidget)
        boxes.insert(3, m_listWidget->m_zoomPanel);
    // addWidget makes each box a child of the tool bar, which from then on deletes it.
    for (QWidget *box : boxes)
        m_toolBar->addWidget(box);

    // Without a main window there is no menu bar to fill; the menus still exist as members. The
    // menu bar does not take ownership, so they stay children of the controller.
    if (QMainWindow *window = mainWindow()) {
        QMenuBar *bar = window->menuBar();
        bar->addMenu(m_fileMenu);
        bar->addMenu(m_toolsMenu);
        bar->addMenu(m_settingsMenu);
        bar->addMenu(m_helpMenu);
    }
}

void CVuzerized::buildLogoButton()
{
    const QString images = m_settings->imagesFolder;
    m_btnLogo = new QPushButton(this);
    // This size does not follow the text scale. placeBottomRow reads it back to centre the logo:
    // at scale 1 a window 1000 px wide puts it at 456, while at 600 px centring would give 256 and
    // the 280 that clears the Delete button wins.
    m_btnLogo->setFixedSize(88, 44);
    m_btnLogo->setStyleSheet(QStringLiteral("QPushButton { border-image: url(") + images
                             + QStringLiteral("logo1.png); background: transparent; border: none; }")
                             + QLatin1String(kRuleGap)
                             + QStringLiteral("QPushButton:hover { border-image: url(") + images
                             + QStringLiteral("logo1h.png); }"));
    connect(m_btnLogo, &QPushButton::clicked, this, &CVuzerized::OnLogo);
}

// Sets the enabled state and filter icons from the current state alone, so it can be called again
// at any time with no memory of the last call. The build methods must have run first, and the
// category list has to exist, since most of the widgets are used without a test.
void CVuzerized::updateControlStatus(bool isSelectedGrid)
{
    const bool open = !m_dataFile->isDocEmpty();

    // A submenu is listed by its menuAction: disabling that greys out the entry that opens it, and
    // the actions inside keep their own state.
    const QList<QAction *> documentActions = {
        m_actSave,          m_actSaveAs,         m_actSaveTemplate,   m_actSetPassword,
        m_exportMenu->menuAction(), m_actImportCsv, m_actDbSettings,  m_actEditTemplate,
        m_actDefaultValues, m_actAuthorsManager, m_actCurrencyDate,   m_actBackupNow,
        m_actRefreshDb,     m_actFilesInDatabase, m_layoutMenu->menuAction(),
        m_actCategoryManager, m_templateMenu->menuAction(),
    };
    for (QAction *action : documentActions)
        action->setEnabled(open);

    // The boxes in this list stand for the buttons inside them. Print and Delete are left out on
    // purpose of the rule: the selection decides about them further down.
    const QList<QWidget *> documentWidgets = {
        m_btnAdd,      m_btnAddWeb,      m_btnList,        m_btnCards,        m_cardsBox,
        m_sortingBox,  m_btnDetails,     m_btnStatistic,   m_btnFastEdit,     m_layoutBox,
        m_statBox,     m_btnFilter,      m_btnFilterOnOff, m_btnTagsFilter,
    };
    for (QWidget *widget : documentWidgets)
        widget->setEnabled(open);
    // The item list is optional here, as in buildToolBar, where its zoom panel is added only if
    // the list exists.
    if (m_listWidget)
        m_listWidget->m_zoomPanel->setEnabled(open);
    m_categoryList->setEnabled(open);
    m_fastSearch->settingsButton->setEnabled(open);
    m_fastSearch->searchEdit->setEnabled(open);

    // Three cases: with no collection open the report is enabled, with a new document it is
    // disabled, and with any other open document it is enabled.
    m_actReport->setEnabled(open ? !m_dataFile->isNewDoc() : true);

    // Null when there is no item list, and also when the table has no selection model yet; the
    // test below covers both.
    const QItemSelectionModel *tableSelection =
        m_listWidget ? m_listWidget->m_table->selectionModel() : nullptr;
    // Either source is enough. A caller passing true enables the buttons even if the table has no
    // selection, but passing false does not disable them while the table still has one.
    const bool selected = isSelectedGrid || (tableSelection && tableSelection->hasSelection());
    m_btnPrint->setEnabled(selected);
    m_btnDelete->setEnabled(selected);

    const CAppStyle *style = m_settings->style;
    // Any filter number other than 0 counts as on.
    const bool filterOn = m_localRes->activeFilter != 0;
    m_btnFilterOnOff->setIcon(filterOn ? style->filterOnIcon : style->filterOffIcon);
    // The button is checkable and flips by itself when clicked; this puts it back in step with the
    // real filter state. setChecked does not emit clicked, so a slot connected to that signal is
    // not run.
    m_btnFilterOnOff->setChecked(filterOn);
    const bool tagsOn = m_doc->tagFilterOn;
    m_btnTagsFilter->setIcon(tagsOn ? style->tagFilterOnIcon : style->tagFilterOffIcon);
    m_btnTagsFilter->setChecked(tagsOn);
}

// Gets keys pressed while the controller has the focus, and those a focused child did not accept.
// Text typed in an edit field is normally consumed there and does not arrive here.
void CVuzerized::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Returning here skips the base class, so the key goes no further up to a parent.
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        event->accept();
        OnDelItem();
        return;
    }
    // The two flags let the keys come in either order: Alt then A, or A then Alt. The first press
    // sets its flag and goes on to the base class; the second finds both set and adds an item.
    if (key == Qt::Key_A)
        m_aDown = true;
    else if (key == Qt::Key_Alt)
        m_altDown = true;

    if (m_altDown && m_aDown) {
        // OnAddItem clears both key flags first: one add per Alt+A.
        event->accept();
        // With both flags cleared, a repeated press from a held A sets only m_aDown again, so a
        // further add needs a new press of Alt.
        OnAddItem(false, nullptr, false);
        return;
    }
    // The base class ignores keys it has no use for, which lets them travel on to the parent
    // widget.
    QWidget::keyPressEvent(event);
}

// Clears the flag of the released key, so that an Alt pressed and let go earlier does not combine
// with a later plain A.
void CVuzerized::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_A)
        m_aDown = false;
    else if (event->key() == Qt::Key_Alt)
        m_altDown = false;
    QWidget::keyReleaseEvent(event);
}
