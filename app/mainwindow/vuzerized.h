#ifndef VUZERIZED_H
#define VUZERIZED_H

#include <QByteArray>
#include <QList>
#include <QModelIndex>
#include <QRect>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "collection/collectionversions.h"
#include "collection/datafile.h"
#include "collection/storagesettings.h"
#include "platform/fileidentity.h"
#include "mainwindow/addonrunstate.h"
#include "mainwindow/browsestate.h"
#include "collections/collectionbackup.h"
#include "mainwindow/mainbuttons.h"
#include "mainwindow/mainmenus.h"
#include "mainwindow/masseditvalues.h"
#include "dialogs/productinfo.h"
#include "mainwindow/reportrunstate.h"
#include "net/downloadlimits.h"

class CCollectionLock;
class CCsvLeftValues;
class CPartFile;
struct SCsvPictureParts;
class CPictureFolderUse;
class CFastSearch;
class CAppSettings;
class CDropBoxManager;
class CProgressDialog;
class CStatusWidget;
class CStorage;
class CTranslate;
class QFile;
class QKeyEvent;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QPrinter;
class QNetworkAccessManager;
class QNetworkReply;
class CDownload;
class QPushButton;
class QWebPage;

// The controller of the main window. It lives for the whole run inside PK,
// owns the settings, the picture store, the one collection object, the
// menus, tool buttons and timers, and carries the command slots. Its members
// are public: other windows reach it through their parent chain.
//
// Files by command group: vuzerized.cpp (construction, start-up, shut-down,
// desktop open requests), vuzerized-menus.cpp (menus, tool bar, buttons,
// enabling rule, keys), vuzerized-help.cpp (Help menu and about box),
// vuzerized-docs.cpp (opening a collection and restoring its view state),
// vuzerized-save.cpp (safe save, auto-save and the busy guard).
//
// The state of the menus, the buttons, browsing, add-on runs and report runs
// lives in plain records of their own headers; the work that needs no window
// state (product and maker addresses, backups, mass edit) in classes of its
// own. The controller derives from them, so every command group, window and
// test reaches those members by their names here.
class CVuzerized : public QWidget,
                   public CMainMenus,
                   public CMainButtons,
                   public CBrowseState,
                   public CAddOnRunState,
                   public CReportRunState,
                   public CProductInfo,
                   public CCollectionBackup,
                   public CMassEditValues
{
    Q_OBJECT
public:
    // One extra file (a picture) that travels with a template collection.
    struct imgFields
    {
        QString fileName;
        QByteArray data;
    };

    // Where the main window goes: a rectangle, or maximised.
    struct sWindowPlacement
    {
        QRect rect;
        bool maximised = false;
    };

    explicit CVuzerized(QWidget *parent);
    ~CVuzerized() override;

    // The window geometry from the saved settings, kept on the available area
    // of the screen (left, top, width, height of that area).
    static sWindowPlacement placeWindow(const QRect &available, bool savePosition, int x, int y,
                                        int width, int height);
    // Applies placeWindow to the main window on the screen that shows it.
    void applyWindowGeometry();

    // The sample collections into the documents folder (made with its
    // parents) when it holds no collection and they were never copied; at a
    // first start or after copying, the documents folder's collections join
    // the known collections (saved). When missing, the parser bundle and the
    // item preview templates into the per-user folder. Existing files stay.
    static void copyFirstStartData(CAppSettings *settings);

    // Hands the configured outside-service addresses to the parts that use
    // them (web map, maker's site, change log); after loading the settings
    // and after the Preferences.
    void applyServiceAddresses();

    // ---- State ----
    bool m_busy;
    // Set while a save writes on its worker: the collection must not change
    // and no second save may start.
    bool m_saveRunning = false;
    // Set through UpdateListAnswering's rebuild of the list: its sort runs
    // on a worker (the window's only turns meanwhile), and the list is half
    // rebuilt until it returns.
    bool m_sortListOffThread = false;
    // Whether the last save was stopped by its Cancel button (or by the
    // answer No when it would have replaced another program's save).
    bool m_saveCanceled = false;
    // Set while the auto-save timer saves: it never asks, and a save that
    // would replace another program's is skipped (m_saveSkipped set).
    bool m_autoSaving = false;
    bool m_saveSkipped = false;
    // Set when an auto-save found another save of the folder under way: it
    // never waits for one, and tries again at the next round.
    bool m_saveLockBusy = false;
    // The save lock the last auto-save found held: a lock still held at the
    // next round (minutes on) is no save under way, and that auto-save goes
    // on without it.
    QString m_saveLockHeldAt;
    // Set when a save found its file saved by another program while it
    // wrote: the save that follows asks first.
    bool m_saveTargetChanged = false;
    QString m_windowTitle;
    CFastSearch *m_fastSearch = nullptr;
    QListWidget *m_searchFieldList;

    CStatusWidget *m_statusWidget;

    CAppSettings *m_settings;
    CTranslate *m_translate;
    CStorageSettings *m_storageSettings;
    CStorage *m_storage;
    CDataFile *m_dataFile;
    CDataFile::sdoc *m_doc;
    CDataFile::slocalres *m_localRes;
    QNetworkAccessManager *m_updateNam;
    // The version request in flight.
    CDownload *m_versionCheck = nullptr;

    QTimer *m_startupTimer;
    int m_startupTicks;
    QTimer *m_autoSaveTimer;
    QByteArray m_templateData;
    QList<imgFields> m_templateFiles;

    CProgressDialog *m_progress;
    bool m_reverseAuthorNames;
    bool m_altDown;
    bool m_aDown;
    bool m_autoUpdateCheck;
    QLineEdit *m_calcFormulaEdit;
    int m_searchTimerId;
    CDataFile::sFormulaElement m_searchCondition;

    QString m_savedFileName;
    QString m_savedFolder;
    QString m_savedIdentity;
    QString m_savedTitle;

    // The cloud sync engine of the send command: made by the first send and
    // kept for the run (the sync dialog runs its own).
    CDropBoxManager *m_dropBox = nullptr;

    // The file the collection in memory was last read from or saved to (name
    // and folder). Commands that open another file set the collection
    // object's name first; when that file cannot be read, the name goes back
    // to these, so no later save writes the old content over that file.
    QString m_loadedFileName;
    QString m_loadedFolder;
    // The lock file that tells other programs this one has that file open;
    // null while none is held (no file, or another program holds it and the
    // user opened the file anyway).
    std::unique_ptr<CCollectionLock> m_collectionLock;
    // This program's use of the open collection's picture folder, held from
    // before the file is read until the collection closes: another
    // program's clean-up keeps what this one may still show.
    std::unique_ptr<CPictureFolderUse> m_pictureUse;
    // Before a collection file is read: takes its lock into lock. When
    // another running program holds it, warns and asks; false when the user
    // stops the open. Taking over the lock of a program that is gone, or
    // finding no lock possible, goes on without a word. Another host's lock
    // (whose program this one cannot see) is named in the question, which
    // offers to take it over: lock then holds it. With toReplace (a command
    // that puts another pair in the collection's place) the question asks
    // about replacing it, and is asked as well when another program uses
    // the collection's picture folder without its lock (it opened the
    // collection anyway).
    bool lockBeforeOpening(const QString &file, std::unique_ptr<CCollectionLock> &lock, bool toReplace = false);
    // Whether another program uses the picture folder of the collection
    // file, or may (its use cannot be told); this program's own use does
    // not count.
    static bool isUsedElsewhere(const QString &file);
    // The question before replacing a collection another program uses (or
    // may use) without its lock; true for yes.
    bool askToReplaceUsedCollection(const QString &file);
    // Before a restore or a cloud download replaces the collection file:
    // the question about replacing it when another program has it open or
    // uses its picture folder (this program's own open collection and its
    // own use count for nothing). See CCollectionBackup::mayReplace.
    bool mayReplaceCollection(const QString &file, std::unique_ptr<CCollectionLock> &lock);
    // After the open collection got another file (saved or renamed under a
    // new name): the lock follows it, without a question. While another
    // program holds it (the user opened the collection anyway), it is taken
    // as soon as it is free: at each save and every few seconds.
    void followCollectionLock();
    QTimer *m_lockRetryTimer = nullptr;
    // The file on disk this program last read or saved, and the versions it
    // read or saved itself: a save asks before it replaces what another
    // program saved since, and its clean-up takes no picture that only
    // another program's version names.
    CCollectionVersions m_versions;
    // Notes the open collection's file as this program's own, as it is on
    // disk now (after a save under a new name put it there).
    void noteCollectionOnDisk();
    // Registers every item's thumbnails again against the picture folder
    // and cache folder of now (after a copy became the open collection).
    void registerThumbnailsAgain();

    // Opening (vuzerized-docs.cpp). Reads the collection file named by the
    // collection object; false (with the message shown) when it could not be
    // read, in which case the collection in memory, its name and folder are
    // as they were.
    bool loadDocument(bool showProgress);
    // The message for a collection file refused with a status of
    // CDataFile::load (not a collection, damaged, newer version).
    static QString loadRefusalText(int status);
    // What the header of an open collection file says before anything is
    // read into the collection: CDataFile::kLoadOk, or the status the reader
    // would refuse it with. Reads from the file's current position.
    static int headerStatus(QFile &file);

    // Saving (vuzerized-save.cpp). The safe save: a temporary file of the
    // save's own beside the collection first, then the exchange through
    // ".000". False (with the message shown) when
    // nothing was saved: the collection file stays as it was, the modified
    // flag stays set and no picture is deleted. The file is written on a
    // worker thread while the window keeps painting; user input waits, and
    // a progress window with Cancel shows when the save takes a while (a
    // cancelled save is no failure to report: it returns false quietly).
    bool saveDocument(bool withoutItems);
    // Before a save replaces a collection file another program saved since
    // this one read or saved it: asks (auto-save skips instead). True when
    // the save may go on.
    bool mayReplaceOtherSave();
    // Another program held the folder's save lock for some seconds: asks
    // (from any thread) whether to go on without it. True goes on.
    bool mayGoOnWithoutSaveLock(const QString &lockPath);
    // An auto-save that saved nothing, and why (reason: a lower-case
    // clause): said in the window title, where it stays until the next
    // save (or another collection is read); the status line's message fades.
    void showAutoSaveSkipped(const QString &reason);
    // The reason of the last auto-save skipped since the last save; empty
    // when none was.
    QString m_autoSaveSkipped;
    // Before a command that would drop unsaved changes: asks text ("Yes"
    // saves, "No" goes on without saving). False when the command must stop:
    // the box was closed without an answer, or the save failed.
    bool askToSaveChanges(const QString &text);
    // The busy guard: suspends and resumes auto-save.
    void stopTmr();
    void startTmr();

public slots:
    // Desktop open request (CURIEventFilter::uriOpened).
    void listenUPDParam(const QString &path);

    void OnLUTimer();
    // Ends the program; false when the user wanted the collection saved and
    // that failed, so the program stays open.
    bool OnExit();

    // Open: the chooser unless isSkipDlg; with isSkipDlg the collection
    // object already names the file to open.
    void OnOpenDoc(bool isSkipDlg);
    void OnOpenDoc() { OnOpenDoc(false); }
    // Save; true when saved (or nothing is open).
    bool OnSaveDoc();
    // The two receivers of the auto-save timer.
    void OnAutoSave();
    void OnSaveAfterClosing();
    // Gives every item without a static id one, and marks the collection
    // modified when it did, so the ids are kept by the next save.
    void OnChectDBToUStaticID();

    void updateControlStatus(bool isSelectedGrid);
    void updateControlStatus() { updateControlStatus(false); }

    void OnManual();
    void OnSupport();
    void OnRequest(bool unused);
    void OnRequest() { OnRequest(false); }
    void OnAbout();
    void OnLogo();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    QMainWindow *mainWindow() const;

    // Open road (vuzerized-docs.cpp).
    void restoreViewState();
    void restoreTagFilter();
    void restoreFilters();
    void restoreQuickSearch();
    // Takes the quick search's stored fields and operator (property values)
    // into the search element: only fields the collection has, a position
    // inside the field list, Contains for an unknown operator. Returns the
    // operator number as stored.
    int takeQuickSearchSetting(const QString &fieldValue, const QString &opValue);
    void restorePaneSizes();
    void closeOpenRoad();
    // Before reading (vuzerized-recover.cpp): offers a previous version of a
    // missing collection file, or of the collection whose ".000" file was
    // chosen; may change the file name the collection object names.
    void offerPreviousVersions();
    // First of all: what earlier versions of the program left beside the
    // collection (the hidden folders and records of a swap of its pair, the
    // folders they kept aside, their note of kept pictures) is told once,
    // with what each holds. Nothing of it is changed.
    void tellEarlierLeftovers();
    // Save (vuzerized-save.cpp).
    void writeViewState();
    // Runs work (on a worker, through CWorkerTask or a task built on it)
    // behind a progress window that says label: shown once the work takes a
    // moment, modal for the whole program; auto-save and the window's own
    // commands hold off meanwhile.
    void runWithSaveProgress(const QString &label,
                             const std::function<void(CProgressSink *shown, const std::function<bool()> &takesInput)> &work);
    void showSaveError(const QString &text);
    // The status line after a save that started with the text started.
    QString saveStatusText(const QString &started, bool saved) const;
    // Once per run, after the first save or placement that went on without a
    // lock (the file system keeps none, or the lock's name holds no plain
    // file): a status line says so; so does what the picture folder's
    // files met (tellFolderNotices).
    void tellNoLocking();
    // A save or placement went on without keeping the previous version,
    // whose name (keep) holds what it may not replace: the status line says so.
    void tellPreviousNotKept(const QString &keep);
    // What the picture folders' files met (CPictureFolderUse::takeNotices),
    // said on the status line, each once per run.
    void tellFolderNotices();

    // Seams to the panes and commands that join the controller with their
    // subsystems (open-collection chooser, creation chooser, preferences,
    // entry form, category tree, item list, cards, item pane, statistics,
    // sorting, structure command, backups). Until then each does nothing and
    // answers "none"; they are defined in vuzerized-docs.cpp.
    void seamPreferences();
    void seamItemPaneShowItem(CDataFile::slinedata *item);
    void seamItemPaneWelcome();
    void seamItemPaneLayoutMenu();
    void seamApplyStyle(int index);
    void seamRebuildEntryForm();
    void seamCategoryForget();
    void seamCategoryMenu(int entry);
    int seamCategoryMenuIndex() const;
    void seamFillList();
    void seamShowView(bool cards);
    void seamStatsDrawing(bool on);
    void seamStatsReload();
    void seamItemPaneMode(const QString &details);
    void seamOldVersionStructure();
    void seamSubSorting();
    void seamSortTable(int sortState);
    int seamSortIndicator() const;
    void seamRowHeightSlider(int height);
    bool seamSelectFirstItem();
    bool seamQuickEditActive() const;
    void buildBottomButtons();
    void buildPanes();
    void buildMenus();
    void buildToolBar();
    void buildLogoButton();
    void openAddress(const QString &address);

    // Tool-bar button sheets (see buildToolBar).
    QString m_sheetSingle;
    QString m_sheetSingleMenu;
    QString m_sheetLeft;
    QString m_sheetCentre;
    QString m_sheetRight;
    QString m_sheetNarrowRight;

    // ---- Browsing (vuzerized-list.cpp, vuzerized-search.cpp) ----
    // (Also vuzerized-columns.cpp and vuzerized-selection.cpp.) The panes and
    // the list's choices are kept in CBrowseState.
public:
    // What the quick-search line holds. The quick-search box (CFastSearch)
    // joins the tool bar with the filters; until then slotOnSearch keeps it.
    QString m_searchText;

    // ---- Item list: filling, rows and views (vuzerized-list.cpp) ----
    // Refills the table from the collection: one row per admitted item.
    // keep: store the tree's grouping entry and the header's sort in the
    // collection first, and sort by it afterwards.
    void UpdateList(bool keep);
    // UpdateList(true) and the category tree (in the next turn) for the end
    // of a long task that holds the busy guard and shows its progress: the
    // window's event loop runs while the rows and the tree's titles are
    // sorted, so nothing may change the collection meanwhile.
    void UpdateListAnswering();
    // Makes one row show the item at itemPos (its cells read it afresh).
    void UpdateListRow(int row, int itemPos);
    // True when the item does not belong in the list (filter or category).
    bool checkItemFilter(CDataFile::slinedata *item);
    // True when the category tree's choice leaves the item out.
    bool outsideTreeChoice(const CDataFile::slinedata *item) const;
    // The category tree for the filter the list was just rebuilt for, in
    // the next turn of the event loop.
    void updateTreeAfterList();
    // The admitted item positions, those the list shows now first in the
    // order it shows them (*shown of them), then the others in collection
    // order, when the list keeps its columns and the sort (a sort state);
    // empty when a rebuild must sort them all.
    QVector<int> rowsKeepingOrder(const QVector<int> &admitted, int sortState, int *shown) const;
    // After a rebuild the item pane shows an item of the list: the one it
    // showed, now current again, while it is still listed; else the first
    // row; no item when the list is empty. The item commands follow.
    void followShownItem();
    // Begins the stored sort of the whole collection on the pool, for the
    // list an open fills a few steps later (CItemTableModel::sortAhead).
    void sortListAhead();
    // Has the store decode the thumbnails of the rows the list shows now on
    // the work pool, ahead of the paint that draws them.
    void prefetchShownThumbs();
    // Calculates every item's formulas again; true when a result changed.
    bool recalcAllFormulas();
    // Rebuilds the picture store's preview cache for every item; newStamps
    // gives every Icon value a new stamp.
    void addThumbToCash(bool newStamps);
    // Whether the cards view is the view shown.
    bool cardsShown() const;
    // Stores a view choice in the collection's properties; the collection
    // is marked modified only when the stored value changes.
    void markViewProperty(const QString &key, const QString &value);
    // The header's sort as the collection stores it: section in bits 0..15,
    // 0x10000 for descending.
    int sortIndicatorState() const;
    // Sorts by a stored sort setting (column cut to the last column)
    // through the sort handler, so the sub-sort is applied as well.
    void applySortState(int sortState);

    // ---- Current item and selection (vuzerized-selection.cpp) ----
    bool selectFirsItem();

    // ---- Quick search, filters, tag filter, categories (vuzerized-search.cpp) ----
    // The filter editor's choice: the active and the last filter become
    // number (a negative number means none), stored and applied; the
    // collection is marked modified only when that changes them.
    void applyFilterChoice(int number);
    // Writes "tagFilterEna" and "filterEnaAndVal" from the collection.
    void storeTagFilterState();
    // The category tree drops its choice and reports it (itemSelected(-1)).
    void forgetCategoryChoice();
    // Operator code 1..10 to combo index and back (others: index 0, code 1).
    static int opToID(int code);
    static int idToOp(int index);

public slots:
    void OnUpdateCellData(CDataFile::slinedata *item);
    void OnList();
    void OnThumb();
    void OnDetails();
    void OnStat();
    void slotScaledThumbs(int value);
    void slotScaledGrid(int value);
    void OnRowList(bool unused);
    void OnRowList() { OnRowList(false); }
    void OnRefreshAll();
    void OnRefreshStatistic();
    // The item pane shows the item of the table's current row.
    void showCurrentRowItem();
    // Says why a refresh command has nothing to do; false when it has work.
    bool sayNothingToRefresh(const QString &title);

    void OnGridMouseClick(class QMouseEvent *event);
    void OnGridMouseClicked(int column, Qt::SortOrder order);
    void OnClickColumnAlign();
    void OnSectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);
    void OnSectionResized(int logicalIndex, int oldSize, int newSize);
    void OnGridRowListChange();
    void slotSubSortingList(bool noPopup);
    void slotSubSortingList() { slotSubSortingList(false); }
    void slotSubSorting();

    void OnGridItemChanged(int currentRow, int previousRow);
    void onSelectItem(int id);
    void OnThumbItemChanged(bool isNotUpdateSelection);
    void OnThumbItemChanged() { OnThumbItemChanged(false); }
    void slotUpdateThumbsSelect();
    void selectAllStart();
    void selectAllEnd();
    void OnGridListMouseClick(QMouseEvent *event);
    void OnThumbMouseContext(const QPoint &point);
    void OnThreeMouseContext(const QPoint &point);
    void OnCatChange();
    // Fills the card template menu ("Default" and every card template) and
    // pops it up under its button.
    void OnThumbSelSet();
    // Runs the Cards Manager.
    void slotOnThumbSet();
    // Rebuilds the card template menu's entries from the collection.
    void fillCardMenu();

    void slotOnSearch(const QString &val);
    void slotOnSearchSetting();
    int slotSearchSetting(QStringList &fieldId, CDataFile::FILTERS_OP &op);
    void OnClearSelSearchFiled();
    void OnSelAllSearchFiled();
    void OnFilter();
    void OnFilterTrig();
    void OnTagsTrig();
    void OnCatItemSelected(int id);
    // Takes the tree's published field and value, then applies them.
    void OnTreeChoice(int id);
    void OnCategoryManager();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void buildBrowsingPanes();
    void connectBrowsing();
    // Disconnects the panes from the controller before they are destroyed.
    void releaseBrowsing();
    // The sort handler's connection to the header's sort indicator.
    void connectSortHandler(bool on);
    // The line number the card at this place carries; -1 for none.
    int cardLineNumber(int card) const;
    // Whether the cards view shares the table's selection model.
    bool cardsShareTableSelection() const;
    // The first table row carrying this line number; -1 for none.
    int rowOfLine(int lineNo) const;
    void sortTable(int column, Qt::SortOrder order);
    void setRowHeights();
    // Shows every column at its stored width for the text scale (and wide
    // enough for its title); the collection does not change.
    void setColumnWidths();
    void rebuildAfterFilter(bool redrawItem);

public:
    // Whether work on the list or the category tree waits for an idle turn.
    bool hasPendingListWork() const;
    // The quick-edit pane follows the current item when it is shown.
    void refillQuickEdit();
    // The entry form's camera tab stops when the item pane leaves quick edit.
    void stopEntryFormCamera();
    // ---- end of browsing ----

    // ---- Collection files on disk (vuzerized-files.cpp, vuzerized-backup.cpp) ----
    // (The backups themselves are CCollectionBackup's.)
public:
    // The open-collection chooser, run modally: 2 (with *chosenPath) to
    // open a file, 1 to create a new collection, -1 nothing chosen.
    int runOpenChooser(QString *chosenPath);
    // What the creation chooser hands its choices to (created on first use).
    // ("class" declares the host interface of creationhost.h at global scope.)
    class CCreationHost *creationHost();
    // Template picture names that may become files of a new collection:
    // "img" + 8 hex digits + ".jpg"; anything else could name a path.
    static bool isTemplatePictureName(const QString &name);
    // The new-collection wizard and the new collection's files; true when a
    // collection was made (and opened).
    bool newVuzerized(bool fromTemplate);
    // Translates field titles and category values into the user's language
    // after asking; true when it did.
    bool OnLocalize();
    // The collection file a copy saved under the chosen name goes to: a
    // chosen collection file that exists is itself the target; otherwise a
    // folder named like the chosen file, holding the file (a collection's
    // own folder so gives its collection file).
    static QString copyTargetFor(const QString &chosen);
    // Writes a copy (a template: without items) of the open collection to
    // the collection file target. Refuses the open collection's own files
    // and overlapping folders, asks before replacing another collection,
    // and changes nothing on failure. After "Save as" the copy is the open
    // collection. True when written.
    bool saveCopy(const QString &target, bool isTemplate);

    // The open road's backup: when due, back up, asking for another backup
    // folder while that fails.
    void runAutomaticBackup();
    // Says that a manual backup was made and where (its folder).

public slots:
    void slotCreatDBDialog();
    // "Browse On-line Templates": the template gallery, after offering to
    // save a modified collection.
    void OnLoadTemplate();
    void OnNewDoc(bool isTemlate);
    void OnNewDoc() { OnNewDoc(false); }
    void OnSaveCopy(bool isTemplate);
    void OnSaveCopy() { OnSaveCopy(false); }
    void OnSaveTemplate();
    void manualBackupNow();
    void OnBackupManager();

private:
    // The creation chooser's host: forwards to the controller and keeps the
    // pictures of a template chosen on disk (vuzerized-files.cpp).
    class CCreationAdapter;
    CCreationAdapter *m_creationHost = nullptr;
    // ---- end of collection files on disk ----

    // ---- Item and collection commands (vuzerized-items.cpp, vuzerized-collection.cpp) ----
public:
    // The one entry-form window; null until a collection gives it a template
    // and while an open's new form waits to be built (entryForm() builds it).
    // ("class" declares the type at global scope.)
    class CEntryDlgWin *m_entryForm = nullptr;
    // Set from an open's drop of the old form until the new one is built;
    // the timer builds it at the first turn after the open road.
    bool m_entryFormPending = false;
    // Makes what an open left for later, one piece per turn (runOpenStep).
    QTimer *m_openStepTimer = nullptr;
    QTimer *openStepTimer();
    void runOpenStep();
    // The category tree takes the first turn after an open.
    bool m_openStepAfterTree = false;
    // Set while an open chooses its first row: the item pane shows that
    // row's item in the next turn.
    bool m_itemPageSoon = false;
    // Forgets the entry form of the collection that went (nothing may act
    // on it) and marks the new one as to be built.
    void dropEntryFormUntilIdle();
    void deleteEntryForm();
    // Replaces the entry window by a new one built from the collection's
    // template (none while no collection is open); the item pane first
    // forgets a form it hosts for quick edit.
    void rebuildEntryForm();
    // The entry window for the open collection. An open leaves building it
    // to the turn after the list shows: a command that needs it sooner gets
    // it built here, at once.
    class CEntryDlgWin *entryForm();
    // Whether work an open left for the turn after the list shows (the
    // entry form, the category tree, the item pane's page) has still to run.
    bool hasPendingOpenWork() const;
    // The category tree or the item pane's page still to be made.
    bool hasPendingOpenPanes() const;
    // Writes a form hosted for quick edit into its item when it holds
    // unsaved changes (and the item is still in the collection), refreshes
    // the item's row and marks the collection modified. Commands that save,
    // close, replace or delete items call it first.
    void flushQuickEdit();
    // Whether item is one of the collection's items.
    bool hasItem(const CDataFile::slinedata *item) const;
    // The item position of a table row (the item with the row's line
    // number); -1 for a row that maps to no item.
    int rowItemPosition(int row) const;
    // Item positions of the table rows from top to bottom: every row with
    // allRows, else the selected rows. Rows that
    // map to no item are left out.
    QList<int> chosenItemPositions(bool allRows) const;

    // The picture store's thumbnails of the item at position, from its first
    // Icon and Image List fields (nothing without both).
    void reloadItemThumbs(int position, bool dropDecoded);

    // What the structure dialog answered (result 0 applied, -1 cancelled;
    // picture count and quality 1..3).
    struct sStructureChoice
    {
        int result = -1;
        int pictures = 1;
        int quality = 2;
        bool localize = false;
        bool authorOrderChanged = false;
    };
    // The work after an applied structure dialog.
    void applyStructureChoice(const sStructureChoice &choice);
    // The work after the template designer applied its changes: save, read
    // back, rebuild the views. Nothing is read back when the save failed.
    void applyTemplateChange();

    // Collection files with a password: true when the file at path may be
    // opened (no password, the password of the collection in memory, just
    // given in the open chooser, or entered now). A wrong entry is told
    // "Wrong password!"; wrong and cancelled entries give false.
    bool unlockCollectionFile(const QString &path);
    // The file whose password the open chooser has just checked.
    QString m_passwordCheckedFile;

    // Web look-ups. The search address of an item after a site's search
    // prefix: every word percent-encoded, words joined with "+".
    static QString eBaySearchAddress(const QString &prefix, const QString &title,
                                     const QString &id);
    static QString keywordSearchAddress(const QString &prefix, const QString &title,
                                        const QString &id);
    // The search prefix of a look-up site (CLookUpSites::Site): its address
    // and search path; empty while the site is not configured.
    QString lookUpPrefix(int site) const;

public slots:
    // Items (vuzerized-items.cpp).
    void OnAddItemNoWeb();
    void OnAddItemWeb();
    void OnAddItem(bool isMassEdit = false, QList<int> *listId = nullptr, bool isWeb = false);
    void OnEditItem();
    void OnEditItems();
    void OnGridItemDoubleClicked(const QModelIndex &cell);
    void OnThumbItemDoubleClicked();
    void OnMoveLeft(bool isReverse = false);
    void OnMoveRight();
    void OnFastEdit();
    void OnDelItem();
    void OnCopyItem();

    // The collection (vuzerized-collection.cpp).
    void OnChangeStructure(bool skipDialog = false);
    void OnEditTemplate(bool isTemplate = false);
    void OnSetPassword();
    void OnDataDefValues();
    void OnAuthorsMgr();
    void OnLayoutSettings();
    void OnSettings();
    void OnLayoutManager();
    void OnCurSettings();
    void OnShowUserFiles();
    void OnFieldCalculator();
    void OnShowFormulaEditor();
    void OnCalcSelectedItemsStat(bool isVis);
    void OnCalcSelectedItemsStat() { OnCalcSelectedItemsStat(false); }
    void OnCalcVisibleItemsStat();
    void OnLookEBay(const QString &domen);
    void OnLookEBayCom();
    void OnLookEBayCoUk();
    void OnLookEBayFr();
    void OnLookEBayDe();
    void OnLookEBayEs();
    void OnLookEBayIt();
    void OnLookAmazon();
    void OnLookDelcampe();
    void OnBookUpdater();

private:
    // Menu entries, buttons and keys of these commands.
    void connectItemCommands();
    // Quick edit goes on in the item pane once the entry window has closed.
    void resumeQuickEdit();
    void discardItem(CDataFile::slinedata *item);
    // One search page per chosen item, at most 10; eBay or keyword form.
    // The chosen items not looked up are named in a box.
    void openSearchPages(bool eBay, const QString &prefix);
    // How that box names the item of a chosen row (null: not found).
    QString lookUpName(int row, const CDataFile::slinedata *item, int titleField) const;
    // The look-up of a site: its pages, or the message that it is not configured.
    void lookUpSite(int site);

    // Windows of subsystems that have not joined the program yet. Each
    // behaves as if the user closed it without a change.
    // CAddDlgWin: the result (below 0: nothing) and the item it built.
    int seamRunOnlineAdd(CDataFile::slinedata **item);
    // CTmplEditorWin with the default pages and protected field IDs: the
    // designer's result (0 applied, -1 cancelled).
    int seamRunTemplateDesigner();
    // CDBStructureDlgWin: the dialog's answers.
    sStructureChoice seamRunStructureDialog();
    // CPersonsDlgWin, the authors manager.
    void seamRunAuthorsManager();
    // CBookUpdateDlgWin on the item table: 1 when an update run took place.
    int seamRunBookUpdater();
    // CCategoryList::updateMenu with the collection.
    void seamCategoryUpdateMenu();
    // The statistics panel: its chosen-items list, CItemPreview::
    // slotStatsRefresh, and CStats::updateStat alone.
    void seamStatsChosenItems(const QList<int> &positions);
    void seamItemPaneStatsRefresh();
    void seamStatsUpdate();
    // ---- end of item and collection commands ----

    // ---- Look and pane layout (vuzerized-look.cpp) ----
public:
    // Styles the panes, the bottom buttons and the shared progress window
    // for the current colour style and text scale.
    void initStyle();
    // Makes colour style index current, restyles the window and rebuilds the
    // entry form; the collection keeps the style ("StyleID").
    void OnApplyStyle(int index);
    // OnApplyStyle's first half: the style entry, the style service and the
    // panes' sheets, without the entry form.
    void applyStyleLook(int index);
    // A sheet with its size markers ("/*FONT_SCALE_12PX*/",
    // "/*TREE_ITEM_HEIGHT_22PX*/") made declarations for a text scale.
    static QString scaleSheetMarkers(const QString &sheet, double scale, bool treeItems);
    // One row of the pane layout table (index 0..3).
    struct sPaneLayout
    {
        Qt::Orientation innerOrientation;
        int innerSizes[2];
        int outerSizes[2]; // outerSizes[1] < 0: the two outer panes' sum
        int viewTop;
        int viewHeightCut;
    };
    static sPaneLayout paneLayout(int index);
    // The rule that sizes the menu bar and every menu for a text scale.
    static QString menuSheet(double scale);
    // The category tree's width at the text scale for a width stored (or
    // laid out) at scale 1, and back: its rows' text grows with the scale.
    int treeWidthAtScale(int stored) const;
    int treeWidthToStore(int shown) const;

public slots:
    void OnStyleChange();
    void OnLayoutChange();
    void OnPreferences();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The window's title names the collection, marks unsaved changes and a
    // skipped auto-save (each paint sets it; an open sets it at once).
    void refreshWindowTitle();
    // Places the bottom row (buttons, logo, status line) and the panes above
    // it in a controller of w x h, at the text scale.
    void placeBottomRow(int w, int h);
    // Gives the category tree's pane width (the outer splitter's first size)
    // and the rest of the splitter to the panes beside it.
    void setTreeWidth(int width);
    // The "Cancel" button initStyle places on the shared progress window.
    QPushButton *m_progressCancel = nullptr;
    // ---- end of look and pane layout ----

    // ---- Cloud sync (vuzerized-cloud.cpp) ----
public slots:
    // "Import from Dropbox": the sync dialog, after a warning.
    void onSyncDropBox();
    // "Send to Dropbox": the open collection as one packet.
    void OnSendDropBox();

private slots:
    void outMessageBox(QString mes);
    void dropBoxTokenExpired(QString url);
    void regDropBox();
    // A cloud failure's reason on the status line.
    void showCloudReason(const QString &reason);

private:
    // True when the cloud storage can be used; otherwise says why.
    bool cloudConfigured();
    // ---- end of cloud sync ----
    // ---- CSV export and import (vuzerized-csv.cpp) ----
public slots:
    // "Export All to .CSV": every item in collection order.
    void OnExportCSV();
    // The table exports: every table row (isVisible) or the selected rows.
    void OnExportCSVSel(bool isVisible = false);
    void OnExportCSVVisible();
    // "Import from .CSV".
    void OnImportCSV();
    // Sets the stop flag that long exports read between rows.
    void onStopReport();

public:
    // One new item from the cells of a record (not yet in the collection);
    // null when the cell count differs from the column map's.
    CDataFile::slinedata *importCSVLine(const QStringList &cells, const QList<int> &columns,
                                        QString &folder);

private:
    // The shared body of the three exports.
    void exportCsvItems(bool allItems, bool isVisible);
    // Puts a whole export in place, the window answering meanwhile: its
    // pictures (synced, then named), then its part (synced); false when it
    // could not, failure then says why.
    bool placeCsvExport(CPartFile &part, SCsvPictureParts &pictures, QString &failure);
    // Copies the item's pictures into parts beside the CSV file (named when
    // the export is whole); the cell text of names. The first picture that
    // could not be copied ends the copying and is described in failure.
    QString exportCsvPictures(const CDataFile::slinedata *item, int field, const QString &folder,
                              SCsvPictureParts &pictures, QString &failure);
public:
    // For tests: called after each picture an export copied into its part,
    // with the number copied so far.
    static void setCsvPictureHook(void (*hook)(int copied));

private:
    // The shared progress window made ready for a CSV transfer.
    void startCsvProgress(const QString &title);
    // Deletes items an import made and the picture files stored for them.
    void discardImportedItems(QVector<CDataFile::slinedata *> &items);
    // Picture names of the last import that were refused as outside paths.
    int m_csvOutsidePictures = 0;
    // Pictures an export left out of its cells: named by an item, missing from the store.
    int m_csvMissingPictures = 0;
    // The persons looked up by name while an import runs.
    CPersonIndex *m_csvPersons = nullptr;
    // What the import running left out of its items' fields (null outside a run).
    CCsvLeftValues *m_csvLeftValues = nullptr;
    // ---- end of CSV export and import ----

    // ---- Add-on downloads (vuzerized-addons.cpp; state in CAddOnRunState) ----
public:
    // Downloads a template page or picture into target (inside the template
    // folder), waiting for it; false after an error, an error status, a
    // time-out, an empty answer or a cancel, and target is then unchanged.
    bool fetchAddOnFile(const QString &url, const QString &target, QString *reason = nullptr);
    // The add-on server's root as configured (empty: not configured).
    QString addOnRoot() const;

signals:
    // Each value the progress window of an add-on run is given.
    void addOnProgress(double value);

public slots:
    // Start-up and "Update Add-ons" (forced: everything again).
    void onUpdateAddOns();
    void onForcedUpdate();
    void slotRepFinPars(CDownload *reply);
    void slotLoadParsersList(CDownload *reply);
    void slotLoadItemTemplates(CDownload *reply);
    // Ends a run: the time-out of a chained request, Cancel.
    void slotDownloadDataClose();

private:
    // Routes a finished add-on request to the handler of the current stage.
    void onAddOnReplyFinished(CDownload *reply);
    void sendAddOnRequest(const QString &url, AddOnStage stage, const CDownloadLimits &limits,
                          const QString &target = QString(),
                          std::function<bool(const QString &)> check = {});
    // Replaces the user's bundle by bytes (already read as a bundle).
    bool installParserBundle(const QByteArray &bytes);
    // Asks for the template index (the last chained request).
    void requestTemplateIndex();
    // The end of a run that was not cancelled.
    void finishAddOnRun();
    void setAddOnProgress(double value);
    // Aborts the chained request and a waiting page or picture request.
    void abortAddOnRequests();
    // Notes a request that failed, for the report of "Update Add-ons".
    void noteAddOnFailure(const CDownload *reply);
    // "Update Add-ons" tells what it did: what was updated, that nothing
    // was newer, or what failed. The start-up run stays silent.
    void reportAddOnRun();
    CDownload *m_addOnFileDownload = nullptr;
    bool m_reportAddOnRun = false;
    QStringList m_addOnUpdated;
    QStringList m_addOnProblems;
    // ---- end of add-on downloads ----

    // ---- HTML site export (vuzerized-reports.cpp) ----
public:
    // Writes chosen rows of the item table as a static site into a folder the
    // user names: "index.html", "items/itemN.html" and "items/images/". With
    // presetRows the rows are m_reportRows; otherwise they are asked for
    // (Selected/Visible) when cells are selected, else every row.
    void genHTMLReport(bool presetRows);

public slots:
    // "Save to HTML": the site of the selected rows.
    void OnSaveHTMLItem();

private:
    // The index page of the site, with its thumbnails; false when cancelled.
    bool genSiteIndex(const QList<int> &rows, class CSiteWriter &site, QString &html);
    // Asks before the site replaces files in folder that an earlier site
    // export did not write; true when there are none or the user said Yes.
    bool confirmSiteReplaces(const QString &folder, const QList<int> &rows);
    // The header item's, or the cell's, text as the index shows it.
    static QString siteCellText(const QString &text);
    // ---- end of HTML site export ----

    // ---- Report hub, PDF table and item pages (vuzerized-reports.cpp) ----
    // (A run's state is kept in CReportRunState.)
public:
    // The print preview's first size: its whole tool bar shown, within the
    // screen's free area.
    static QSize printPreviewSize(QDialog *preview);
    // The report codes the hub offers (the others are shown disabled).
    static QSet<int> availableReports();
    // The off-screen page, made on first use: no scripts, and only local
    // addresses (file:, data:, qrc:) load.
    QWebPage *pdfPage();

public slots:
    // Tools > Report: the hub, then the chosen output, with auto-save
    // suspended (for the item pages until their last page is drawn).
    void OnReport();
    // The item table's rows as a table in a PDF file.
    void genPDFReport();
    // The item pages of the table's (or the selected) items as PDF.
    void OnGenFullPDFReport();
    // Item > Save to PDF: the selected items' pages as PDF.
    void OnSavePDFItem();
    // Item > Print: the print preview of the selected items.
    void OnPrintItem();
    // "Print Selected Items": the print preview of the selected items.
    void OnPrintPreview();
    // Draws the selected items onto the preview's printer; returns when done.
    void printPreview(QPrinter *printer);
    // The off-screen page finished loading: draws the item onto the printer
    // and loads the next one, or ends the run.
    void OnGFPDFLoadFinished(bool ok);

private:
    // Asks for a PDF file name (".pdf" added to a name without suffix);
    // empty when the chooser was cancelled.
    QString askReportPdfName();
    // Whether the PDF table should take every row: asks "Selected" or
    // "Visible" when cells are selected; false in closed when the box was
    // closed without an answer.
    bool askAllRows(bool &closed);
    // Starts an item-page run onto printer; false (nothing started) when the
    // painter can't be opened.
    bool startItemPages(QPrinter *printer, const QString &fileName, const QList<int> &positions);
    // The PDF commands' shared start: file name, A4 printer, margins, run.
    void runItemPagesPdf(const QList<int> &positions);
    // The settings' page margins (millimetres) handed to printer.
    void applyPageMargins(QPrinter *printer) const;
    void loadReportItem();
    // Draws the loaded item page onto the printer in bands.
    void drawReportItem();
    // Ends an item-page run: closes the painter, deletes or opens the PDF,
    // forgets the printer and gives the busy flag back.
    void finishItemPages(bool canceled);
    // "Can't create file!", with why a write failed under it when known
    // (CFailureReason).
    void showCantCreateFile(const QString &why = QString());
    // Auto-save was suspended by the Report command for this run.
    bool m_reportResumesAutoSave = false;
    bool m_reportWasBusy = false;
    // ---- end of report hub, PDF table and item pages ----

    // ---- Version check and self-update (vuzerized-update.cpp) ----
public:
    // Sends the version request when the update server is configured; a
    // user-started check says so when it is not.
    void checkForUpdates();
    // Start-up: checks when the server is set and the interval says it is due.
    void startUpdateCheckIfDue();
    // The folder the last update download went to (empty before one).
    QString lastUpdatePackage() const { return m_updatePackage; }

public slots:
    // "Check for updates".
    void onUpdate();
    // The end of the version request.
    void replyFinished();
    // "Update Now": downloads the package and hands it to the installer.
    void OnDownloadUpdate();

signals:
    void updateSize(int size);
    void loadedBytes(int bytes);
    // The version request has been answered (or has failed) and handled.
    void updateCheckFinished();

private slots:
    void setValueUpdateRpogress(qint64 bytes, qint64 bytesTotal);

private:
    // Runs the installer on the package; false (with "Update error") on failure.
    bool installUpdate(const QString &package);
    void showUpdateError();
    QString m_updatePackage;
    // ---- end of version check and self-update ----

    // ---- Report wizard route (vuzerized-reports.cpp) ----
public slots:
    // The report wizard (mode 0 checklist, 1 cards); after a saved report the
    // report manager on it with the designer open, the table's items as the
    // records in the order shown.
    void slotOnContentList(int mode);

public:
    // Item positions of the table's shown rows in displayed order; false
    // when a row maps to no item of the collection.
    bool shownRowPositions(QList<int> &positions) const;
    // ---- end of report wizard route ----
};

#endif // VUZERIZED_H
