/*
 * Plain shared storage: pointers to menus, commands and action groups, and one helper that reads a
 * choice back. The pointers start null and the lists empty, so the menus must be built before a
 * command group uses them. The struct deletes nothing itself. A choice menu such as sorting or
 * style is kept as a menu, a list of its actions and a group; checkedIndex turns the checked
 * action into a position in that list.
 */
#ifndef MAINMENUS_H
#define MAINMENUS_H

#include <QList>

// Declarations are enough for pointers; code that calls into these classes includes their headers
// itself.
class CTemplateMenu;
class QAction;
class QActionGroup;
class QMenu;

// The main window's menus, their commands and the action groups of their
// choices, as the menu builder makes them. The controller holds them as a
// base, so every command group reaches them by their member names.
struct CMainMenus
{
    // The position of the first checked entry of a choice list; -1 for none.
    static int checkedIndex(const QList<QAction *> &actions);

    QMenu *m_fileMenu = nullptr;
    QAction *m_actNew = nullptr;
    QAction *m_actOpen = nullptr;
    QAction *m_actSave = nullptr;
    QAction *m_actSaveAs = nullptr;
    QAction *m_actSaveTemplate = nullptr;
    QAction *m_actExit = nullptr;
    QAction *m_actSetPassword = nullptr;

    QMenu *m_toolsMenu = nullptr;
    QAction *m_actDbSettings = nullptr;
    QAction *m_actCategoryManager = nullptr;
    QAction *m_actEditTemplate = nullptr;
    QAction *m_actDefaultValues = nullptr;
    QAction *m_actReport = nullptr;
    QAction *m_actBackupNow = nullptr;
    QAction *m_actBackupManager = nullptr;
    QAction *m_actRefreshStatistic = nullptr;
    QAction *m_actRefreshDb = nullptr;
    QAction *m_actUpdateAddOns = nullptr;
    QAction *m_actCheckForUpdates = nullptr;
    QAction *m_actCalculate = nullptr;

    QMenu *m_settingsMenu = nullptr;
    QAction *m_actPreferences = nullptr;
    QAction *m_actFilesInDatabase = nullptr;

    QMenu *m_helpMenu = nullptr;
    QAction *m_actUserGuide = nullptr;
    QAction *m_actSupport = nullptr;
    QAction *m_actFeatureRequest = nullptr;
    QAction *m_actAbout = nullptr;

    QMenu *m_exportMenu = nullptr;
    QMenu *m_importMenu = nullptr;
    QAction *m_actExportAllCsv = nullptr;
    QAction *m_actExportVisibleCsv = nullptr;
    QAction *m_actSendDropbox = nullptr;
    QAction *m_actImportCsv = nullptr;
    QAction *m_actImportDropbox = nullptr;

    QMenu *m_sortingMenu = nullptr;
    QMenu *m_sortMenu = nullptr;
    // The order of the entries matters, since checkedIndex answers with a position: with only the
    // third action checked it returns 2.
    QList<QAction *> m_sortActions;
    QMenu *m_subSortMenu = nullptr;
    QList<QAction *> m_subSortActions;
    // Sort and sub-sort have separate groups, so one entry of each can be checked at the same
    // time; a QActionGroup by default allows only one checked action.
    QActionGroup *m_sortGroup = nullptr;
    QActionGroup *m_subSortGroup = nullptr;
    int m_subSortCode = 0;

    QAction *m_actCurrencyDate = nullptr;
    QAction *m_actAuthorsManager = nullptr;

    QMenu *m_styleMenu = nullptr;
    QList<QAction *> m_styleActions;
    QActionGroup *m_styleGroup = nullptr;

    QMenu *m_itemMenu = nullptr;
    QAction *m_actItemDelete = nullptr;
    QAction *m_actItemPrint = nullptr;
    QAction *m_actItemSavePdf = nullptr;
    QAction *m_actItemSaveHtml = nullptr;
    QAction *m_actItemExportSelectedCsv = nullptr;
    // A separate action from m_actExportVisibleCsv, so enabling or renaming one does not change
    // the other.
    QAction *m_actItemExportVisibleCsv = nullptr;
    QAction *m_actItemStatSelected = nullptr;
    QAction *m_actItemStatVisible = nullptr;
    QAction *m_actItemEdit = nullptr;
    QAction *m_actItemEditSelected = nullptr;
    QAction *m_actItemUpdateSelected = nullptr;
    QAction *m_actFindAmazon = nullptr;
    QAction *m_actItemCopy = nullptr;

    QMenu *m_ebayMenu = nullptr;
    // The six eBay commands stand in the order of the eBay numbers in CLookUpSites::Site.
    QAction *m_actEbayCom = nullptr;
    QAction *m_actEbayCoUk = nullptr;
    QAction *m_actEbayFr = nullptr;
    QAction *m_actEbayDe = nullptr;
    QAction *m_actEbayEs = nullptr;
    QAction *m_actEbayIt = nullptr;
    // Delcampe is not an eBay site for CLookUpSites::isEBay and has its own search path.
    QAction *m_actFindDelcampe = nullptr;

    QMenu *m_layoutMenu = nullptr;
    QList<QAction *> m_layoutActions;
    QActionGroup *m_layoutGroup = nullptr;

    // The table header's menus: shown columns and column alignment.
    QList<QAction *> m_columnActions;
    QMenu *m_columnMenu = nullptr;
    QMenu *m_alignMenu = nullptr;
    QActionGroup *m_alignGroup = nullptr;

    // The card template menu ("Default" and every card template).
    QActionGroup *m_cardGroup = nullptr;
    QList<QAction *> m_cardActions;
    QMenu *m_cardsMenu = nullptr;

    // Only declared here, so its header is needed before the pointer can be used as any base
    // class.
    CTemplateMenu *m_templateMenu = nullptr;
    QActionGroup *m_templateGroup = nullptr;
};

#endif // MAINMENUS_H
