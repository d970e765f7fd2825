// Construction, start-up and shut-down of the controller, and desktop open
// requests.

#include "mainwindow/vuzerized.h"
#include "collection/collectionlock.h"
#include "collection/picturefolderuse.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <cstdlib>
#include <ctime>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "platform/diskutils.h"
#include "platform/partfile.h"
#include "platform/runrecord.h"
#include "entryform/entrydlgwin.h"
#include "collections/folderprogress.h"
#include "dialogs/infodlgwin.h"
#include "widgets/progressdialog.h"
#include "mainwindow/statuswidget.h"
#include "collection/storage.h"
#include "settings/translate.h"
#include "categories/categorylist.h"
#include "itempane/templatemenu.h"
#include "reports/sitemanifest.h"

namespace {
// Ticks of the start-up timer before the start-up work runs: the window has
// been shown and painted by then.
const int kStartupTicks = 5;
const int kStartupTickMs = 15;
// A first window takes this share of the screen's free area, at least the
// window's minimum size (as far as the area allows).
const double kDefaultShare = 0.8;
const int kMinimumWidth = 1024;
const int kMinimumHeight = 400;

QSize defaultSize(const QRect &available)
{
    return QSize(qMax(kMinimumWidth, int(available.width() * kDefaultShare)),
                 qMax(kMinimumHeight, int(available.height() * kDefaultShare)))
        .boundedTo(available.size());
}

QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

// Left in the per-user folder once the sample collection was copied: a user
// who removed the sample does not get it back.
const char kSampleCopiedMarker[] = "/sample-copied";

// The folder holds a collection: a collection file, or a collection folder.
bool holdsCollection(const QString &folder)
{
    return !QDir(folder).entryList({QStringLiteral("*.qvd")},
                                   QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)
                .isEmpty();
}

// Copies the shipped item-view templates into the user's template folder
// (keeping what is there) and notes the files the copy made as the
// program's own, so that an update replaces them without a question while
// the user leaves them as they are. A stop before the note leaves them
// unnoted: the update then asks.
void copyShippedTemplates(const QString &shipped, const QString &folder)
{
    QStringList absent;
    QDirIterator files(shipped, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString target = folder + QLatin1Char('/') + QDir(shipped).relativeFilePath(files.next());
        if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
            absent.append(target);
    }
    copyFolder(shipped, folder);
    QStringList copied;
    for (const QString &target : qAsConst(absent)) {
        if (QFileInfo(target).isFile())
            copied.append(target);
    }
    if (!copied.isEmpty())
        CSiteManifest(folder, CTemplateMenu::kWrittenNote).write(copied);
}

}

CVuzerized::CVuzerized(QWidget *parent)
    : QWidget(parent)
    , m_busy(false)
    , m_searchFieldList(nullptr)
    , m_statusWidget(nullptr)
    , m_settings(nullptr)
    , m_translate(nullptr)
    , m_storageSettings(nullptr)
    , m_storage(nullptr)
    , m_dataFile(nullptr)
    , m_doc(nullptr)
    , m_localRes(nullptr)
    , m_updateNam(nullptr)
    , m_startupTimer(nullptr)
    , m_startupTicks(0)
    , m_autoSaveTimer(nullptr)
    , m_progress(nullptr)
    , m_reverseAuthorNames(false)
    , m_altDown(false)
    , m_aDown(false)
    , m_autoUpdateCheck(false)
    , m_calcFormulaEdit(nullptr)
    , m_searchTimerId(-1)
{
    m_progress = new CProgressDialog(this);
    m_progress->setModal(true);
    // The window is shared: its Cancel ends an add-on run only while one runs.
    connect(m_progress, &CProgressDialog::canceled, this, [this]() {
        if (m_addOnRunning)
            slotDownloadDataClose();
    });

    srand(static_cast<unsigned>(time(nullptr)));
    m_templateData.clear();

    m_settings = new CAppSettings(this);
    m_settings->loadSettings();
    m_translate = m_settings->translate;
    applyServiceAddresses();

    m_searchTimerId = -1;
    clearTmpFolder();
    // Outputs are written beside their targets until whole; what a run that
    // was stopped left of them goes now (never a live run's).
    CPartFile::setRecordFolder(m_settings->userFolder + QStringLiteral("/OstrelPK/parts"));
    CPartFile::removeStale();
    // A run whose records' disk was full noted no folder: what it left
    // beside the known collections is found by the names alone.
    QStringList collectionFolders(CAppSettings::getDefaultDocFolder(QString()));
    for (const QString &known : qAsConst(m_settings->knownCollections))
        collectionFolders << QFileInfo(known).absolutePath();
    CPartFile::removeStaleIn(collectionFolders);
    // The locks of the gone runs whose records all went go last: until
    // then they prove those runs gone.
    CRunRecord::removeGoneLocks();
    m_rowHeight = 64;
    m_searchCondition.join = 1;
    m_searchCondition.op = 3; // Contains
    m_searchCondition.field = 0;
    m_searchCondition.value = QString("");
    m_searchCondition.caseSensitive = false;

    m_cardsMenu = new QMenu(mainWindow());

    m_storageSettings = new CStorageSettings;
    m_storageSettings->tempFolder = getTmpPath();
    m_storage = new CStorage(this, *m_storageSettings);
    // What storing a picture met in its folder is said at once.
    connect(m_storage, &CStorage::folderNoticesDue, this, &CVuzerized::tellFolderNotices);

    // The folder operations work only where the program writes: they learn
    // the backup folder from these settings, and show their progress window.
    CDataFile::setFolderSettings(m_settings);
    pkInstallFolderProgress();

    m_dataFile = new CDataFile(m_storage, m_settings, false);
    CAppStyle::loadImage(m_settings->imagesFolder + QStringLiteral("noimage.png"),
                         m_dataFile->noImage);
    m_doc = &m_dataFile->doc;
    m_localRes = &m_dataFile->local;

    m_updateNam = new QNetworkAccessManager(this);

    if (QMainWindow *window = mainWindow())
        m_toolBar = window->addToolBar(QStringLiteral("Main"));
    else
        m_toolBar = new QToolBar(QStringLiteral("Main"), this);
    m_toolBar->setObjectName(QStringLiteral("Main"));
    m_toolBar->setMovable(false);

    m_statusWidget = new CStatusWidget(this);
    m_statusWidget->resize(220, 44);
    m_statusWidget->setStyleSheet(QStringLiteral("QWidget { background: transparent; border: none; }"));

    // Every tick is remembered first; OnAutoSave joins while auto-save runs.
    m_autoSaveTimer = new QTimer(this);
    connect(m_autoSaveTimer, &QTimer::timeout, this, &CVuzerized::OnSaveAfterClosing);
    startTmr();

    buildBottomButtons();
    buildPanes();
    buildMenus();
    connect(m_actOpen, &QAction::triggered, this, [this]() { OnOpenDoc(false); });
    connect(m_actSave, &QAction::triggered, this, &CVuzerized::OnSaveDoc);
    buildToolBar();
    // The item list, its zoom sliders, the item pane and their buttons.
    connectBrowsing();
    // Adding, editing, deleting, copying; the collection commands and look-ups.
    connectItemCommands();
    buildLogoButton();

    // An index the style list does not have means the first style, as the
    // style service itself reads it.
    int style = m_settings->style->currentStyle;
    if (style < 0 || style >= m_styleActions.size())
        style = 0;
    if (!m_styleActions.isEmpty()) {
        m_styleActions.at(style)->setChecked(true);
        m_styleActions.at(style)->trigger();
    }

    m_windowTitle = QStringLiteral("Veruz Pellinor Kavest");
    m_addOnNam = new QNetworkAccessManager(this);
    if (QMainWindow *window = mainWindow()) {
        window->setWindowTitle(m_windowTitle);
        window->setMinimumSize(kMinimumWidth, kMinimumHeight);
    }

    applyWindowGeometry();
    update();

    // The settings file may hold any number here; only the four layouts exist.
    const int layout = qBound(0, m_settings->paneLayout, m_layoutActions.size() - 1);
    m_layoutActions.at(layout)->setChecked(true);
    m_layoutActions.at(layout)->trigger();

    copyFirstStartData(m_settings);

    updateControlStatus(false);
    m_statusWidget->addStatus(tr_("Starting Ostrel Veruz Pellinor Kavest..."));

    // A restore or a cloud download asks here before it replaces a
    // collection another program has open.
    setReplaceQuestion(this, [this](const QString &file, std::unique_ptr<CCollectionLock> &lock) {
        return mayReplaceCollection(file, lock);
    });

    m_startupTicks = 0;
    m_startupTimer = new QTimer(this);
    connect(m_startupTimer, &QTimer::timeout, this, &CVuzerized::OnLUTimer);
    m_startupTimer->start(kStartupTickMs);

    // The automatic version check and the add-on refresh send nothing unless
    // their servers are configured.
    startUpdateCheckIfDue();
    m_forcedAddOnUpdate = false;
    onUpdateAddOns();
}

CVuzerized::~CVuzerized()
{
    setReplaceQuestion(this, nullptr);
    // The main window keeps its frame: store its size, not the controller's,
    // which is smaller by the menu bar and the tool bar.
    const QWidget *window = this->window();
    m_settings->windowWidth = window->isMaximized() ? -5 : window->width();
    m_settings->windowHeight = window->height();
    m_settings->windowX = window->x();
    m_settings->windowY = window->y();
    const QList<int> outer = m_outerSplitter->sizes();
    const QList<int> inner = m_innerSplitter->sizes();
    if (outer.size() >= 2) {
        m_settings->outerSplitSizes[0] = outer.at(0);
        m_settings->outerSplitSizes[1] = outer.at(1);
    }
    if (inner.size() >= 2) {
        m_settings->innerSplitSizes[0] = inner.at(0);
        m_settings->innerSplitSizes[1] = inner.at(1);
    }
    m_settings->saveSettings();

    for (QAction *action : qAsConst(m_cardActions))
        delete action;
    m_cardActions.clear();
    delete m_cardGroup;
    m_cardGroup = nullptr;

    // The panes (and the entry form) point into the collection object: they go
    // before it does. The entry form may sit in the item pane: its window
    // takes it back before the panes go.
    m_entryFormPending = false;
    delete m_entryForm;
    m_entryForm = nullptr;
    releaseBrowsing();
    delete m_outerSplitter;
    m_outerSplitter = nullptr;
    m_innerSplitter = nullptr;

    CDataFile::setFolderSettings(nullptr);
    delete m_dataFile;
    m_dataFile = nullptr;
    m_doc = nullptr;
    m_localRes = nullptr;
    delete m_storageSettings;
    m_storageSettings = nullptr;
}

QMainWindow *CVuzerized::mainWindow() const
{
    return qobject_cast<QMainWindow *>(parentWidget());
}

void CVuzerized::buildPanes()
{
    m_outerSplitter = new QSplitter(Qt::Horizontal, this);
    m_outerSplitter->setObjectName(QStringLiteral("outerSplitter"));
    m_innerSplitter = new QSplitter(Qt::Horizontal);
    m_innerSplitter->setObjectName(QStringLiteral("innerSplitter"));
    m_categoryList = new CCategoryList(m_settings, this);
    m_categoryList->setContextMenuPolicy(Qt::CustomContextMenu);
    // The panel sets geometry only; its buttons' pictures come from here.
    m_categoryList->expandButton->setIcon(QIcon(m_settings->imagesFolder + QStringLiteral("expand.png")));
    m_categoryList->collapseButton->setIcon(QIcon(m_settings->imagesFolder + QStringLiteral("collapse.png")));
    connect(m_categoryList, &CCategoryList::itemSelected, this, &CVuzerized::OnTreeChoice);
    connect(m_categoryList, &CCategoryList::signalItemDoubleClicked, this,
            &CVuzerized::OnThumbItemDoubleClicked);
    connect(m_categoryList, &QWidget::customContextMenuRequested, this,
            &CVuzerized::OnThreeMouseContext);
    m_outerSplitter->addWidget(m_categoryList);
    m_outerSplitter->addWidget(m_innerSplitter);
    // The item list and the item pane (vuzerized-list.cpp).
    buildBrowsingPanes();
}

CVuzerized::sWindowPlacement CVuzerized::placeWindow(const QRect &available, bool savePosition,
                                                     int x, int y, int width, int height)
{
    const int left = available.left();
    const int top = available.top();
    const int availWidth = available.width();
    const int availHeight = available.height();
    const int right = left + availWidth - 1;
    const int bottom = top + availHeight - 1;

    const QSize standard = defaultSize(available);
    const QRect centred(left + (availWidth - standard.width()) / 2,
                        top + (availHeight - standard.height()) / 2, standard.width(),
                        standard.height());
    if (!savePosition) {
        x = centred.x();
        y = centred.y();
        width = centred.width();
        height = centred.height();
    }
    width = qMin(width, availWidth);
    height = qMin(height, availHeight);
    x = qMax(x, left);
    y = qMax(y, top);
    if (right - width < x)
        x = left;
    if (bottom - height < y)
        y = top;

    sWindowPlacement placement;
    if (width == -5) {
        placement.maximised = true;
        placement.rect = centred;
    } else {
        placement.rect = QRect(x, y, width, height);
    }
    return placement;
}

void CVuzerized::applyWindowGeometry()
{
    QWidget *window = this->window();
    QScreen *screen = window->screen();
    if (!screen)
        return;
    const sWindowPlacement placement =
        placeWindow(screen->availableGeometry(), m_settings->savePosition, m_settings->windowX,
                    m_settings->windowY, m_settings->windowWidth, m_settings->windowHeight);
    window->resize(placement.rect.size());
    window->move(placement.rect.topLeft());
    if (placement.maximised)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void CVuzerized::copyFirstStartData(CAppSettings *settings)
{
    const QString userData = settings->userFolder + QStringLiteral("/OstrelPK");
    QString docs = CAppSettings::getDefaultDocFolder(QString());
    if (docs.endsWith(QLatin1Char('/')))
        docs.chop(1);
    // Not only at the first start: one that could not make the documents
    // folder has written the settings file all the same.
    const QString marker = userData + QLatin1String(kSampleCopiedMarker);
    const bool copySample = !QFileInfo::exists(marker) && !holdsCollection(docs);
    if (copySample) {
        copyFolder(settings->dataFolder + QStringLiteral("samples"), docs);
        if (holdsCollection(docs)) {
            QDir().mkpath(userData);
            QFile copied(marker);
            if (copied.open(QIODevice::WriteOnly))
                copied.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    if (settings->firstStart || copySample) {
        settings->findDatabases(docs);
        settings->saveSettings();
    }

    if (!QFile::exists(userData + QStringLiteral("/parser.prb")))
        copyFolder(settings->templatesFolder + QStringLiteral("parsers"), userData);

    const QString previews = userData + QStringLiteral("/templatePreview.qvd");
    const QStringList pages =
        QDir(previews + QLatin1Char('/')).entryList(QStringList(QStringLiteral("*.html")), QDir::Files);
    if (pages.isEmpty())
        copyShippedTemplates(settings->templatesFolder + QStringLiteral("templatePreview"), previews);
}

void CVuzerized::OnLUTimer()
{
    ++m_startupTicks;
    if (m_startupTicks < kStartupTicks) {
        window()->update();
        return;
    }
    if (!m_startupTimer)
        return;

    applyWindowGeometry();
    m_startupTimer->stop();
    // Deleted later: this slot runs inside the timer's own signal.
    m_startupTimer->deleteLater();
    m_startupTimer = nullptr;

    if (!m_settings->damagedSettingsCopy.isEmpty()) {
        // Said once: the copy stays until a later damaged file replaces it.
        CInfoDlgWin::showInfoMessageBox(tr_("Warning"),
                                        tr_("The settings file was damaged. It was kept as:")
                                            + QStringLiteral("\r\n")
                                            + QDir::toNativeSeparators(m_settings->damagedSettingsCopy),
                                        m_settings, this);
        m_settings->damagedSettingsCopy.clear();
    }
    // The set-up help opens by itself only where the maker's site is set.
    if (m_settings->firstStart && !setupHelpUrl().isEmpty())
        openAddress(setupHelpUrl());
    seamItemPaneWelcome();
    if (m_dataFile->fileName.isEmpty() && m_dataFile->folder.isEmpty())
        OnOpenDoc(false);
    window()->update();
}

bool CVuzerized::OnExit()
{
    // Changes waiting in the quick-edit form are part of what is asked about.
    flushQuickEdit();
    // A box closed without an answer, or changes that could not be saved,
    // keep the program open.
    if (!askToSaveChanges(tr_("Save changes?")))
        return false;
    QCoreApplication::exit(0);
    return true;
}

void CVuzerized::listenUPDParam(const QString &path)
{
    if (m_busy)
        return;

    // Local paths stay as they are: "#" and "%" are file-name characters here.
    QString text = path;
    if (text.startsWith(QLatin1String("file:")))
        text = QUrl(text).toLocalFile();

    if (!text.isEmpty()) {
        // A collection folder named like the collection file opens the file inside.
        const QFileInfo info(text);
        const QString name = info.fileName();
        const QString candidate = text + QLatin1Char('/') + name;
        if (name != QFileInfo(info.path()).fileName() && QFileInfo::exists(candidate))
            text = candidate;
    }

    if (!path.endsWith(QLatin1String(".qvd")))
        return;

    const QFileInfo target(text);
    const QString absolutePath = target.absoluteFilePath();
    const QString absoluteFolder = target.absolutePath();

    // Changes waiting in the quick-edit form are part of what is asked about.
    flushQuickEdit();
    // Opening another collection would drop the unsaved changes.
    if (!askToSaveChanges(tr_("Would you like to save changes?")))
        return;

    m_settings->addDatabase(absolutePath, true);
    m_dataFile->fileName = target.fileName();
    m_dataFile->folder = absoluteFolder;
    OnOpenDoc(true);
}
