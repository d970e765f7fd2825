#ifndef VUZERIZED_H
#define VUZERIZED_H

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "datafile.h"
#include "storagesettings.h"

class CAppSettings;
class CProgressDialog;
class CStatusWidget;
class CStorage;
class CTranslate;
class QAction;
class QActionGroup;
class QFile;
class QKeyEvent;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QMenu;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QSplitter;
class QTextDocument;
class QToolBar;
class QToolButton;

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
class CVuzerized : public QWidget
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

    // First start: the sample collections into the documents folder (and the
    // known collections, saved); when missing, the parser bundle and the item
    // preview templates into the per-user folder. Existing files stay.
    static void copyFirstStartData(CAppSettings *settings);

    // Addresses of the maker's web site, its user guide and set-up help page,
    // and of its support mail box.
    static QString makerSiteUrl();
    static QString userGuideUrl();
    static QString setupHelpUrl();
    static QString supportMailAddress();
    // The program's version text.
    static QString versionText();

    // ---- State (in declaration order) ----
    bool m_busy;
    QString m_windowTitle;
    QToolBar *m_toolBar;
    // The quick-search box (m_fastSearch) and its field list come with the
    // filters and quick search.
    QListWidget *m_searchFieldList;

    QMenu *m_fileMenu;
    QAction *m_actNew;
    QAction *m_actOpen;
    QAction *m_actSave;
    QAction *m_actSaveAs;
    QAction *m_actSaveTemplate;
    QAction *m_actExit;
    QAction *m_actSetPassword;

    QMenu *m_toolsMenu;
    QAction *m_actDbSettings;
    QAction *m_actCategoryManager;
    QAction *m_actEditTemplate;
    QAction *m_actDefaultValues;
    QAction *m_actReport;
    QAction *m_actBackupNow;
    QAction *m_actBackupManager;
    QAction *m_actRefreshStatistic;
    QAction *m_actRefreshDb;
    QAction *m_actUpdateAddOns;
    QAction *m_actCheckForUpdates;
    QAction *m_actCalculate;

    QMenu *m_settingsMenu;
    QAction *m_actPreferences;
    QAction *m_actFilesInDatabase;

    QMenu *m_helpMenu;
    QAction *m_actUserGuide;
    QAction *m_actSupport;
    QAction *m_actFeatureRequest;
    QAction *m_actAbout;

    QMenu *m_exportMenu;
    QMenu *m_importMenu;
    QAction *m_actExportAllCsv;
    QAction *m_actExportVisibleCsv;
    QAction *m_actSendDropbox;
    QAction *m_actImportCsv;
    QAction *m_actImportDropbox;

    QMenu *m_sortingMenu;
    QMenu *m_sortMenu;
    QList<QAction *> m_sortActions;
    QMenu *m_subSortMenu;
    QList<QAction *> m_subSortActions;
    QActionGroup *m_sortGroup;
    QActionGroup *m_subSortGroup;
    int m_subSortCode;

    QAction *m_actCurrencyDate;
    QAction *m_actAuthorsManager;

    QMenu *m_styleMenu;
    QList<QAction *> m_styleActions;
    QActionGroup *m_styleGroup;

    QMenu *m_itemMenu;
    QAction *m_actItemDelete;
    QAction *m_actItemPrint;
    QAction *m_actItemSavePdf;
    QAction *m_actItemSaveHtml;
    QAction *m_actItemExportSelectedCsv;
    QAction *m_actItemExportVisibleCsv;
    QAction *m_actItemStatSelected;
    QAction *m_actItemStatVisible;
    QAction *m_actItemEdit;
    QAction *m_actItemEditSelected;
    QAction *m_actItemUpdateSelected;
    QAction *m_actFindAmazon;
    QAction *m_actItemCopy;

    QMenu *m_ebayMenu;
    QAction *m_actEbayCom;
    QAction *m_actEbayCoUk;
    QAction *m_actEbayFr;
    QAction *m_actEbayDe;
    QAction *m_actEbayEs;
    QAction *m_actEbayIt;
    QAction *m_actFindDelcampe;

    QMenu *m_layoutMenu;
    QList<QAction *> m_layoutActions;
    QActionGroup *m_layoutGroup;

    QToolButton *m_btnAdd;
    QToolButton *m_btnAddWeb;
    QToolButton *m_btnDelete;
    QPushButton *m_btnLogo;

    QToolButton *m_btnList;
    QToolButton *m_btnCards;
    QToolButton *m_btnFilter;
    QToolButton *m_btnFilterOnOff;
    QToolButton *m_btnTagsFilter;
    QToolButton *m_btnCardsManager;
    QToolButton *m_btnCardsMenu;
    QToolButton *m_btnLayoutManager;
    QToolButton *m_btnPrint;
    QToolButton *m_btnDetails;
    QToolButton *m_btnStatistic;
    QToolButton *m_btnFastEdit;
    QToolButton *m_btnLayoutMenu;
    QToolButton *m_btnStatManager;
    QToolButton *m_btnStatMenu;
    QToolButton *m_btnSorting;

    QWidget *m_sortingBox;
    QWidget *m_cardsBox;
    QWidget *m_layoutBox;
    QWidget *m_statBox;

    // Category tree | inner splitter; item list | item pane. The three panes
    // (m_categoryList, m_listWidget, m_itemPreview) come with their
    // subsystems; until then each place holds an empty widget.
    QSplitter *m_outerSplitter;
    QSplitter *m_innerSplitter;

    CStatusWidget *m_statusWidget;
    // The report members (text document, off-screen page, printer) come with
    // the collection reports.

    CAppSettings *m_settings;
    CTranslate *m_translate;
    CStorageSettings *m_storageSettings;
    CStorage *m_storage;
    CDataFile *m_dataFile;
    CDataFile::sdoc *m_doc;
    CDataFile::slocalres *m_localRes;
    QNetworkAccessManager *m_updateNam;

    QList<QAction *> m_columnActions;
    QMenu *m_columnMenu;
    QMenu *m_alignMenu;
    QActionGroup *m_alignGroup;

    // The entry form window (m_entryForm) comes with the entry form.

    QTimer *m_startupTimer;
    int m_startupTicks;
    int m_rowHeight;
    QTimer *m_autoSaveTimer;
    QByteArray m_templateData;
    QList<imgFields> m_templateFiles;

    QNetworkAccessManager *m_addOnNam;
    QNetworkReply *m_addOnReply;
    QList<QByteArray> m_parserFiles;
    QList<QString> m_installedTemplates;
    CProgressDialog *m_progress;
    QTimer m_downloadTimer;
    bool m_reverseAuthorNames;
    bool m_altDown;
    bool m_aDown;
    bool m_addOnCancelled;
    bool m_stopReport;
    bool m_autoUpdateCheck;
    QLineEdit *m_calcFormulaEdit;
    QTimer m_updateTimer;
    bool m_forcedAddOnUpdate;
    // The installed parser bundle (m_parserBundle) comes with the web look-up engine.
    QList<QString> m_parserQueue;
    int m_searchTimerId;
    CDataFile::sFormulaElement m_searchCondition;

    QActionGroup *m_cardGroup;
    QList<QAction *> m_cardActions;
    QMenu *m_cardsMenu;
    QString m_categoryValue;
    int m_categoryField;

    QString m_savedFileName;
    QString m_savedFolder;
    QString m_savedIdentity;
    QString m_savedTitle;

    QMenu *m_templateMenu;
    QActionGroup *m_templateGroup;
    // The cloud transfer object (m_dropBox) comes with cloud sync.

    // The file the collection in memory was last read from or saved to (name
    // and folder). Commands that open another file set the collection
    // object's name first; when that file cannot be read, the name goes back
    // to these, so no later save writes the old content over that file.
    QString m_loadedFileName;
    QString m_loadedFolder;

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

    // Saving (vuzerized-save.cpp). The safe save: a ".tmp" file first, then
    // the exchange through ".000". False (with the message shown) when
    // nothing was saved: the collection file stays as it was, the modified
    // flag stays set and no picture is deleted.
    bool saveDocument(bool withoutItems);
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
    void restorePaneSizes();
    void closeOpenRoad();
    // Save (vuzerized-save.cpp).
    void writeViewState();
    void showSaveError(const QString &text);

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

    // ---- Collection files on disk (vuzerized-files.cpp, vuzerized-backup.cpp) ----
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
    // folder named like the chosen file, holding the file.
    static QString copyTargetFor(const QString &chosen);
    // Writes a copy (a template: without items) of the open collection to
    // the collection file target. Refuses the open collection's own files
    // and overlapping folders, asks before replacing another collection,
    // and changes nothing on failure. After "Save as" the copy is the open
    // collection. True when written.
    bool saveCopy(const QString &target, bool isTemplate);

    // Backups. Automatic: due once a day (checkForBackup), newest in
    // "<base>.qvd0", rotated up to the number kept (doBackup). Manual:
    // "<base>_<hex time>.qvd0" in a chosen folder. Each copies the
    // collection file and its picture folder. A new backup is built under a
    // temporary name and checked before any older one is touched; failures
    // are shown ("Error") and reported as false.
    static bool checkForBackup(CDataFile *data);
    static bool doBackup(CDataFile *data);
    static bool manualBackup(CDataFile *data, const QString &targetFolder);
    static bool manualBackup(CDataFile *data, const QString &collectionFile,
                             const QString &targetFolder);
    // Restores the backup whose collection file is backupFile over the known
    // collection with its identity (the open one when several have it), or
    // into a new collection folder in a chosen folder. The copy is made and
    // checked beside the target before it replaces it. 0 restored, 1 several
    // collections have the identity and none is open, -1 nothing restored
    // (errors are shown).
    static int restoreBackup(CDataFile *data, const QString &backupFile);
    // The open road's backup: when due, back up, asking for another backup
    // folder while that fails.
    void runAutomaticBackup();

public slots:
    void slotCreatDBDialog();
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
};

#endif // VUZERIZED_H
