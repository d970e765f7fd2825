// Opening a collection: the open command, reading the file, and restoring
// the view state the collection keeps in its property map.

#include "mainwindow/vuzerized.h"
#include "settings/shownpaths.h"
#include "categories/categorylist.h"

#include "collection/classificationentries.h"
#include "collection/collectionlock.h"
#include "collection/collectionpaths.h"
#include "collection/picturefolderuse.h"
#include "collection/collectionreadtask.h"
#include "collection/parsedcollection.h"
#include "platform/filefingerprint.h"
#include "platform/fileidentity.h"

#include <QAction>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalBlocker>
#include <QSplitter>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "collection/collectionreader.h"
#include "browse/itemtable.h"
#include "dialogs/infodlgwin.h"
#include "itempane/itempreview.h"
#include "statistics/stats.h"
#include "browse/listwidget.h"
#include "widgets/progressdialog.h"
#include "mainwindow/statuswidget.h"
#include "collection/storage.h"
#include "settings/translate.h"

namespace {
QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

// A category value no category has: the next category choice rebuilds the list.
const char kNoCategory[] = "[1dm55mddd9zkc56]";
// Larger splitter sizes are cut: the splitter adds them up.
const int kMaxPaneSize = 1 << 20;

// How often a program that opened a collection held elsewhere tries to take
// its lock.
const int kLockRetryMs = 3000;

// A number from the property map; anything else reads as 0.
int propertyNumber(const QString &value)
{
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// A filter number that names the quick search or a saved filter of the
// collection; anything else is no filter.
int validFilter(int number, int savedFilters)
{
    return number >= 0 && number < 2 + savedFilters ? number : 0;
}
}

int CVuzerized::headerStatus(QFile &file)
{
    QDataStream in(&file);
    CCollectionReader reader(in);
    if (!reader.readMarker())
        return CDataFile::kLoadNotCollection;
    const int version = reader.readInt();
    if (!reader.ok())
        return CDataFile::kLoadDamaged;
    if (version > CDataFile::kFileVersion)
        return CDataFile::kLoadNewerVersion;
    return CDataFile::kLoadOk;
}

QString CVuzerized::loadRefusalText(int status)
{
    switch (status) {
    case CDataFile::kLoadNotCollection:
        return tr_("This file is not a collection database!");
    case CDataFile::kLoadNewerVersion:
        return tr_("This collection database was written by a newer version of the program!");
    default:
        return tr_("The collection database is damaged!");
    }
}

void CVuzerized::OnOpenDoc(bool isSkipDlg)
{
    stopTmr();
    // An entry form still to be built waits for the end of this open (see
    // closeOpenRoad): the collection it is for may be replaced on the way.
    if (m_openStepTimer)
        m_openStepTimer->stop();
    // Changes waiting in the quick-edit form belong to the open collection.
    flushQuickEdit();

    // Unsaved changes that the user did not answer for, or that could not
    // be saved, stop the command: opening another collection would drop them.
    if (!isSkipDlg && !askToSaveChanges(tr_("Would you like to save changes?"))) {
        closeOpenRoad();
        return;
    }

    bool openRoad = isSkipDlg;
    if (!isSkipDlg) {
        if (m_settings->firstStart)
            seamPreferences();
        QString chosen;
        const int result = runOpenChooser(&chosen);
        m_settings->firstStart = false;
        if (result == 2) {
            seamStatsDrawing(false);
            const QFileInfo info(chosen);
            m_dataFile->fileName = info.fileName();
            m_dataFile->folder = info.absolutePath();
            // The chooser has asked for the file's password already.
            m_passwordCheckedFile = info.absoluteFilePath();
            openRoad = true;
        } else if (result == 1) {
            slotCreatDBDialog();
            m_dataFile->checkOldSetLay();
            if (!CDataFile::loadLayTemplList(m_dataFile, &m_dataFile->layouts)) {
                m_dataFile->convertOldLaySet();
                m_dataFile->convertAndSyncLaySet(false);
                CDataFile::loadLayTemplList(m_dataFile, &m_dataFile->layouts);
            }
            seamItemPaneLayoutMenu();
        } else {
            m_categoryValue = QString::fromLatin1(kNoCategory);
            m_categoryField = -2;
        }
    }

    if (openRoad) {
        m_statusWidget->addStatus(tr_("Loading database..."));
        const bool loaded = loadDocument(true);
        m_passwordCheckedFile.clear();
        // The items the item pane showed are gone (or, after a refusal, the
        // pane shows the collection that stayed).
        seamItemPaneShowItem(nullptr);
        if (loaded)
            restoreViewState();
        else
            seamStatsDrawing(true);
    }
    closeOpenRoad();
}

void CVuzerized::closeOpenRoad()
{
    // The panes repaint what the open changed in them; a repaint of the
    // whole window would draw every one of them again.
    refreshWindowTitle();
    startTmr();
    m_localRes->currentItem = -1;
    OnChectDBToUStaticID();
    setFocus(Qt::OtherFocusReason);
    // Without a first row the table keeps no current cell either. The item
    // pane shows the first row's item in the next turn, after the list's
    // first paint.
    m_itemPageSoon = true;
    seamSelectFirstItem();
    m_itemPageSoon = false;
    // The pane greets unless the first row's item has just replaced what it
    // showed (a row that was current already leaves the item unchosen).
    if (m_localRes->currentItem < 0)
        seamItemPaneWelcome();
    updateControlStatus(false);
    // The store checks the picture cache once the list was drawn.
    m_storage->startThumbCheckSoon();
    // The item page and the entry form an open left for later are made once
    // the window has shown the list (a zero timer fires after the paint the
    // open asked for), after the category tree.
    if (m_entryFormPending || (m_itemPreview && m_itemPreview->isPagePending())) {
        m_openStepAfterTree = hasPendingListWork();
        openStepTimer()->start(0);
    }
}

bool CVuzerized::loadDocument(bool showProgress)
{
    tellEarlierLeftovers();
    offerPreviousVersions();
    const QString folder = m_dataFile->folder;
    const QString name = m_dataFile->fileName;
    auto refuse = [this](const QString &text) {
        // The collection in memory belongs to the file it was read from or
        // saved to; the name of the refused file must not stay on it.
        m_dataFile->fileName = m_loadedFileName;
        m_dataFile->folder = m_loadedFolder;
        CInfoDlgWin::showInfoMessageBox(tr_("Error"), text, m_settings, this);
        return false;
    };

    QFile file(folder + QLatin1Char('/') + name);
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly))
        return refuse(tr_("Can't open file!"));
    const int header = headerStatus(file);
    if (header != CDataFile::kLoadOk)
        return refuse(loadRefusalText(header));
    // Another program with this collection open would save over this one's
    // changes, and this one over its: the user is told first.
    const QString path = QFileInfo(file).absoluteFilePath();
    const bool lockedHere = m_collectionLock && m_collectionLock->collectionFile() == path;
    std::unique_ptr<CCollectionLock> lock;
    if (!lockedHere && !lockBeforeOpening(path, lock)) {
        m_dataFile->fileName = m_loadedFileName;
        m_dataFile->folder = m_loadedFolder;
        return false;
    }
    // Every road to a protected collection asks for its password once.
    if (!unlockCollectionFile(file.fileName())) {
        m_dataFile->fileName = m_loadedFileName;
        m_dataFile->folder = m_loadedFolder;
        return false;
    }
    if (!file.seek(0))
        return refuse(tr_("Can't open file!"));
    // The file as it is read: a later save asks before it replaces another.
    const CFileIdentity read = CFileIdentity::ofOpen(file.handle());

    CProgressDialog progress(tr_("Loading database..."), tr_("Cancel"), 0, 100, this,
                             Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    progress.setStyleSheet(m_settings->style->progressBarSheet);
    progress.setWindowModality(Qt::WindowModal);
    // Before the file is read: from here on another program's clean-up
    // keeps every picture this one may show.
    std::unique_ptr<CPictureFolderUse> pictureUse(
        new CPictureFolderUse(CCollectionPaths::pictureFolder(path)));

    seamCategoryForget();

    const QFileInfo info(file);
    if (showProgress) {
        progress.show();
        progress.setValue(0);
    }
    // The file is read on a worker thread while the window keeps running;
    // auto-save waits, and the collection in memory stays as it is until the
    // whole file was read.
    const bool wasBusy = m_busy;
    m_busy = true;
    std::unique_ptr<CParsedCollection> draft;
    const QSignalBlocker noAutoSave(m_autoSaveTimer);
    QByteArray content;
    // The window's thread only waits while the file is read: meanwhile it
    // readies the fonts of the list's first drawing.
    if (m_listWidget) {
        const QPointer<CListWidget> list(m_listWidget);
        QMetaObject::invokeMethod(
            this,
            [list] {
                if (list)
                    list->readyFonts();
            },
            Qt::QueuedConnection);
    }
    // The check of the picture cache waits until the list was drawn.
    m_storage->holdNextThumbCheck();
    const int status = CCollectionReadTask::run(*m_dataFile, &file,
                                                info.absolutePath() + QLatin1Char('/'),
                                                info.fileName(), showProgress ? &progress : nullptr,
                                                draft, &content);
    m_busy = wasBusy;
    file.close();
    if (status == CDataFile::kLoadOk) {
        m_dataFile->adoptCollection(std::move(draft));
        // The list's caches are keyed by what they show, not by collection.
        if (m_listWidget)
            m_listWidget->forgetDrawings();
        if (showProgress)
            progress.setValue(100);
    }
    m_storage->holdNextThumbCheck(false);
    progress.hide();
    if (status == CDataFile::kLoadCanceled) {
        m_dataFile->fileName = m_loadedFileName;
        m_dataFile->folder = m_loadedFolder;
        return false;
    }
    if (status != CDataFile::kLoadOk)
        return refuse(loadRefusalText(status));

    m_loadedFileName = m_dataFile->fileName;
    m_loadedFolder = m_dataFile->folder;
    // The lock of the collection that went is released.
    if (!lockedHere)
        m_collectionLock = std::move(lock);
    m_pictureUse = std::move(pictureUse);
    m_versions.noteRead(path, read, content);
    m_versions.noteNamed(m_dataFile->pictureIds());
    m_autoSaveSkipped.clear();
    followCollectionLock();
    m_localRes->modified = false;

    int height = m_doc->rowHeight & 0xff;
    if (height < 16)
        height = 22;
    else if (height > 176)
        height = 176;
    m_rowHeight = height;
    seamRowHeightSlider(height);

    updateControlStatus(false);
    return true;
}

bool CVuzerized::isUsedElsewhere(const QString &file)
{
    // A use that cannot be told may be one.
    return CPictureFolderUse::othersUse(CCollectionPaths::pictureFolder(file)) != CPictureFolderUse::kAlone;
}

namespace {
// What each answer to replacing a collection another program has open does
// to whose pictures, and the question.
QString replaceAnswers()
{
    return tr_("Yes puts the new collection in its place, its pictures added beside the collection's own; the other "
               "program keeps showing its own items and pictures, and its next save asks whether to replace the new "
               "collection. No changes nothing.")
           + QStringLiteral("\r\n") + tr_("Would you like to replace it anyway?");
}
} // namespace

bool CVuzerized::askToReplaceUsedCollection(const QString &file)
{
    const bool known =
        CPictureFolderUse::othersUse(CCollectionPaths::pictureFolder(file)) == CPictureFolderUse::kOthers;
    const QString text =
        (known ? tr_("This collection is already open in another program.") + QStringLiteral("\r\n")
                     + tr_("Its picture folder is in use there.")
               : tr_("Whether another program has this collection open cannot be told: the lock files of its "
                     "picture folder cannot be used."))
        + QStringLiteral("\r\n") + tr_("Changes saved in one program will replace those saved in the other.")
        + QStringLiteral("\r\n") + replaceAnswers();
    return CInfoDlgWin::showAskMessageBox(tr_("Warning"), text, m_settings, this, nullptr) == 0;
}

bool CVuzerized::lockBeforeOpening(const QString &file, std::unique_ptr<CCollectionLock> &lock, bool toReplace)
{
    const QString question = QStringLiteral("\r\n")
                             + tr_("Changes saved in one program will replace those saved in the other.")
                             + QStringLiteral("\r\n")
                             + (toReplace ? replaceAnswers() : tr_("Would you like to open it anyway?"));
    lock.reset(new CCollectionLock(file));
    if (lock->take() != CCollectionLock::kHeldElsewhere) {
        // A lock file this account may not open: whether another program
        // has the collection open cannot be told; said, and the open goes on.
        if (lock->metUnusableLock())
            m_statusWidget->addStatus(
                tr_("The collection's lock file %1 is another account's: another program may have the "
                    "collection open, and this one cannot tell.")
                    .arg(CShownPaths::path(CCollectionLock::lockPath(file))));
        if (!lock->held())
            lock.reset();
        // A program that opened the collection anyway holds no lock, only
        // the use of its picture folder.
        if (!toReplace || !isUsedElsewhere(file) || askToReplaceUsedCollection(file))
            return true;
        lock.reset();
        return false;
    }
    qint64 pid = 0;
    QString host;
    QString program;
    QString text = tr_("This collection is already open in another program.");
    if (lock->holder(&pid, &host, &program))
        text += QStringLiteral("\r\n") + tr_("Program:") + QLatin1Char(' ') + program
                + QStringLiteral(" (") + tr_("process") + QLatin1Char(' ') + QString::number(pid)
                + QStringLiteral(", ") + host + QLatin1Char(')');
    if (!lock->isOfAnotherHost()) {
        lock.reset();
        return CInfoDlgWin::showAskMessageBox(tr_("Warning"), text + question, m_settings, this, nullptr) == 0;
    }
    // This machine cannot see whether the other host's program still runs:
    // its lock stays until the user, who can tell, ends it.
    const QString lockFile = QDir::toNativeSeparators(CCollectionLock::lockPath(file));
    // The path on a line of its own: the box widens to it, unbroken.
    text += QStringLiteral("\r\n") + tr_("Lock file:") + QStringLiteral("\r\n") + lockFile + QStringLiteral("\r\n")
            + tr_("When the collection is not open on %1 (its program was closed, or that computer stopped), "
                  "the lock file may be removed.")
                  .arg(host)
            + QStringLiteral("\r\n")
            + tr_("\"Take Over\" removes it and opens the collection with this program's lock.") + question;
    const int answer =
        CInfoDlgWin::showAskWithThirdAnswer(tr_("Warning"), text, tr_("Take Over"), m_settings, this);
    if (answer == 0) {
        lock.reset();
        return true;
    }
    if (answer != 1) {
        lock.reset();
        return false;
    }
    const CCollectionLock::EState taken = lock->takeOver();
    if (taken == CCollectionLock::kHeld)
        return true;
    lock.reset();
    CInfoDlgWin::showInfoMessageBox(
        tr_("Warning"),
        (taken == CCollectionLock::kHeldElsewhere
             ? tr_("The lock was not taken over: another program holds it now.")
             : tr_("The lock file could not be removed:") + QLatin1Char(' ') + lockFile),
        m_settings, this);
    return false;
}

void CVuzerized::followCollectionLock()
{
    if (m_loadedFileName.isEmpty() || m_loadedFolder.isEmpty()) {
        m_collectionLock.reset();
        m_pictureUse.reset();
        if (m_lockRetryTimer)
            m_lockRetryTimer->stop();
        return;
    }
    const QString path =
        QFileInfo(m_loadedFolder + QLatin1Char('/') + m_loadedFileName).absoluteFilePath();
    if (!m_collectionLock || m_collectionLock->collectionFile() != path) {
        std::unique_ptr<CCollectionLock> lock(new CCollectionLock(path));
        if (lock->take() != CCollectionLock::kHeld)
            lock.reset();
        m_collectionLock = std::move(lock);
    }
    // Another program holds it (or none can be made here): tried again, so
    // that once that program is gone a third one opening is warned.
    if (m_collectionLock) {
        if (m_lockRetryTimer)
            m_lockRetryTimer->stop();
        return;
    }
    if (!m_lockRetryTimer) {
        m_lockRetryTimer = new QTimer(this);
        m_lockRetryTimer->setInterval(kLockRetryMs);
        connect(m_lockRetryTimer, &QTimer::timeout, this, [this] { followCollectionLock(); });
    }
    if (!m_lockRetryTimer->isActive())
        m_lockRetryTimer->start();
}

void CVuzerized::noteCollectionOnDisk()
{
    const QString path = m_loadedFolder + QLatin1Char('/') + m_loadedFileName;
    CFileIdentity onDisk;
    const QByteArray content = CFileFingerprint::ofFile(path, &onDisk);
    if (!onDisk.exists)
        onDisk = CFileIdentity::of(path);
    m_versions.noteSaved(path, onDisk, content);
    m_autoSaveSkipped.clear();
}

void CVuzerized::restoreViewState()
{
    QMap<QString, QString> &props = m_doc->properties;
    // Until the fill below the list's rows are the last collection's: drawn
    // in the turns before it, they would show this collection's items in
    // their places, decoding their pictures on the way, only to be drawn
    // again. The fill draws the list anew.
    if (m_listWidget)
        m_listWidget->m_table->setUpdatesEnabled(false);

    m_dataFile->checkOldSetLay();
    if (!CDataFile::loadLayTemplList(m_dataFile, &m_dataFile->layouts)) {
        m_dataFile->convertOldLaySet();
        m_dataFile->convertAndSyncLaySet(false);
        CDataFile::loadLayTemplList(m_dataFile, &m_dataFile->layouts);
    }
    if (m_doc->currentLayout < 0 || m_doc->currentLayout >= m_dataFile->layouts.size())
        m_doc->currentLayout = 0;

    restoreTagFilter();
    // The list's sort is the longest step with many items: it is worked out
    // while the window gets ready for the collection. From here to the fill
    // the fields and items are only read.
    sortListAhead();
    // The grouping menu holds one entry per Tags, Fixed Category and
    // Category field, in field order.
    int groupings = 0;
    for (const CDataFile::sdtype &field : qAsConst(m_doc->fields)) {
        if (CClassificationEntries::isClassification(field.type))
            ++groupings;
    }

    m_localRes->currentItem = -1;
    seamItemPaneShowItem(nullptr);

    int style = propertyNumber(props[QStringLiteral("StyleID")]);
    if (style < 0 || style >= m_styleActions.size())
        style = 0;
    // Taking the read collection over (its pictures registered) is itself a
    // step of its own.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    seamApplyStyle(style);

    // The list's first paint does not need the entry form: it is built at
    // the first turn after the open (see closeOpenRoad), or at once by a
    // command that needs it before. The old form belongs to the collection
    // that went and goes now.
    dropEntryFormUntilIdle();
    if (m_itemPreview)
        m_itemPreview->OnTemplateChange(nullptr);
    // The heavy steps of showing a collection each let the window paint and
    // its timers run in between (input waits), so no single pause adds them
    // up; the style, the form's drop and the pane's template are light.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_statusWidget->updateLastStatus(tr_("Loading database...") + tr_("done"));

    restoreFilters();

    m_fillSortState = m_doc->sortState;
    m_sortListOffThread = true;
    seamFillList();
    m_sortListOffThread = false;
    // The list and the category tree each take a while with many items: the
    // list shows first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The tree's field menu is made now; the tree itself (its leaves in
    // title order, the titles sorted on the pool) once the list was drawn.
    if (groupings > 0) {
        m_doc->categoryField = qBound(0, m_doc->categoryField, groupings - 1);
        seamCategoryMenu(m_doc->categoryField);
    } else {
        seamCategoryMenu(-1);
    }
    runAutomaticBackup();

    // Read before the table view records itself as the mode.
    const bool storedCards = props[QStringLiteral("dataViewer")] == QLatin1String("Thumb");
    seamShowView(false);
    if (storedCards)
        seamShowView(true);

    restoreQuickSearch();
    restorePaneSizes();

    seamStatsReload();
    seamStatsDrawing(true);

    seamItemPaneMode(props[QStringLiteral("details")]);

    m_storageSettings->previewPictures = m_doc->previewImages;
    m_storageSettings->previewQuality = m_doc->previewQuality;
    m_storage->settings.previewPictures = m_doc->previewImages;
    m_storage->settings.previewQuality = m_doc->previewQuality;

    if (m_dataFile->isOldVersionBD())
        seamOldVersionStructure();
    seamSubSorting();
    seamSortTable(m_doc->sortState);

    m_localRes->modified = false;
}

void CVuzerized::restoreTagFilter()
{
    QMap<QString, QString> &props = m_doc->properties;
    const QString enabled = props[QStringLiteral("tagFilterEna")];
    const QString state = props[QStringLiteral("filterEnaAndVal")];
    if (enabled.isEmpty() || state.isEmpty())
        return;
    if (enabled != QLatin1String("true")) {
        m_doc->tagFilterOn = false;
        return;
    }
    m_doc->tagFilterOn = true;
    const QStringList parts = state.split(QLatin1Char('#'));
    if (parts.size() != m_doc->fields.size() || parts.isEmpty())
        return;
    for (int i = 0; i < parts.size(); ++i) {
        const QStringList pieces = parts.at(i).split(QStringLiteral("[|]"));
        if (pieces.size() < 2)
            continue;
        CDataFile::sdtype &field = m_doc->fields[i];
        field.tagFilterOn = pieces.at(0) == QLatin1String("true");
        field.tagFilterValues.clear();
        const QString &values = pieces.at(1);
        if (values.isEmpty())
            continue;
        if (!values.contains(QStringLiteral("[,]"))) {
            field.tagFilterValues << values;
            continue;
        }
        for (const QString &value : values.split(QStringLiteral("[,]"))) {
            if (!value.isEmpty())
                field.tagFilterValues << value;
        }
    }
}

void CVuzerized::restoreFilters()
{
    QMap<QString, QString> &props = m_doc->properties;
    const QString active = props[QStringLiteral("filterId")];
    const QString last = props[QStringLiteral("lastFilterId")];
    if (active.isEmpty() || last.isEmpty())
        return;
    const int saved = m_doc->filters.size();
    m_localRes->lastFilter = validFilter(propertyNumber(last), saved);
    m_localRes->activeFilter = validFilter(propertyNumber(active), saved);
}

void CVuzerized::restoreQuickSearch()
{
    QMap<QString, QString> &props = m_doc->properties;
    const QString fieldKey = QStringLiteral("fastSearchParam.fieldid");
    const QString opKey = QStringLiteral("fastSearchParam.op");
    const QString fieldValue = props[fieldKey];
    const QString opValue = props[opKey];
    const QString separator = QStringLiteral("[,]");

    if (fieldValue.isEmpty() || opValue.isEmpty()) {
        props[fieldKey] = m_searchCondition.texts.isEmpty()
                              ? QString::number(m_searchCondition.field)
                              : m_searchCondition.texts.join(separator);
        props[opKey] = QString::number(m_searchCondition.op);
        return;
    }
    takeQuickSearchSetting(fieldValue, opValue);
}

int CVuzerized::takeQuickSearchSetting(const QString &fieldValue, const QString &opValue)
{
    const QString separator = QStringLiteral("[,]");
    const int fieldCount = m_doc->fields.size();
    if (fieldValue.contains(separator)) {
        // Only the fields the collection has are searched.
        m_searchCondition.field = 0;
        m_searchCondition.texts.clear();
        for (const QString &id : fieldValue.split(separator)) {
            if (!id.isEmpty() && m_dataFile->indexByFieldID(id) >= 0)
                m_searchCondition.texts << id;
        }
    } else {
        m_searchCondition.texts.clear();
        const int position = propertyNumber(fieldValue);
        m_searchCondition.field = fieldCount > 0 ? qBound(0, position, fieldCount - 1) : 0;
    }
    const int op = propertyNumber(opValue);
    m_searchCondition.op = op >= CDataFile::FOP_EQUAL && op <= CDataFile::FOP_ENDS_WITH
                               ? op
                               : int(CDataFile::FOP_CONTAINS);
    return op;
}

void CVuzerized::restorePaneSizes()
{
    const QString geometry = m_doc->properties[QStringLiteral("Geometry")];
    if (geometry.isEmpty())
        return;
    const QStringList parts = geometry.split(QLatin1Char('#'));
    if (parts.size() != 4)
        return;
    int sizes[4];
    for (int i = 0; i < 4; ++i)
        sizes[i] = qBound(0, propertyNumber(parts.at(i)), kMaxPaneSize);

    if (!m_layoutActions.isEmpty()) {
        const int layout = qBound(0, m_settings->paneLayout, m_layoutActions.size() - 1);
        m_layoutActions.at(layout)->setChecked(true);
        m_layoutActions.at(layout)->trigger();
    }
    // The tree's width is kept at text scale 1 (its rows' text grows with
    // the scale); the panes beside it take the rest.
    const int tree = treeWidthAtScale(sizes[0]);
    m_outerSplitter->setSizes({tree, qMax(0, sizes[0] + sizes[1] - tree)});
    m_innerSplitter->setSizes({sizes[2], sizes[3]});
}

void CVuzerized::OnChectDBToUStaticID()
{
    int missing = 0;
    for (const CDataFile::slinedata *item : qAsConst(m_doc->items)) {
        if (item && item->staticId == 0)
            ++missing;
    }
    if (missing == 0)
        return;
    m_dataFile->OnChectDBToUStaticID();
    m_localRes->modified = true;
}

// ---- Seams ----
// Each stands for a pane or command of another subsystem and does nothing
// until that joins the controller.

// OnPreferences, run before the chooser at the first start.
void CVuzerized::seamPreferences()
{
    OnPreferences();
}

// CItemPreview::setCurrentItem with the collection (null: forget the item).
void CVuzerized::seamItemPaneShowItem(CDataFile::slinedata *item)
{
    if (m_itemPreview)
        m_itemPreview->setCurrentItem(m_dataFile, item);
}

// CItemPreview::setDefaulText.
void CVuzerized::seamItemPaneWelcome()
{
    if (m_itemPreview)
        m_itemPreview->setDefaulText();
}

// CItemPreview::loadMenuTemplates.
void CVuzerized::seamItemPaneLayoutMenu()
{
    if (m_itemPreview)
        m_itemPreview->loadMenuTemplates();
}

// The style entry, the style service and the panes' sheets of OnApplyStyle;
// an open builds the entry form and the item pane's template once, after it
// (seamRebuildEntryForm), instead of once here and once again there.
void CVuzerized::seamApplyStyle(int index)
{
    applyStyleLook(index);
}

// A fresh entry form for the collection's template (CEntryDlgWin,
// CEntryDlg::updateLayout), after the item pane forgets a hosted form.
void CVuzerized::seamRebuildEntryForm()
{
    rebuildEntryForm();
}

// CCategoryList::OnItemChanged(null, 0), and forgetting the tree's
// remembered expanded and collapsed nodes (which come with the tree).
void CVuzerized::seamCategoryForget()
{
    forgetCategoryChoice();
    m_categoryList->expandState.clear();
}

// After reading a collection: rebuilds the tree's field menu and chooses
// grouping entry number entry; the tree is built once, in the next turn, so
// that the list shows first.
void CVuzerized::seamCategoryMenu(int entry)
{
    m_categoryList->updateMenuSoon(m_dataFile, entry);
    // A newly opened collection starts with every value node collapsed.
    m_categoryList->expandState.clear();
}

// The category tree's checked grouping entry, for saving.
int CVuzerized::seamCategoryMenuIndex() const
{
    return m_categoryList->checkedFieldPos;
}

// UpdateList(false).
void CVuzerized::seamFillList()
{
    UpdateList(false);
}

// The automatic backup when one is due, asking for a backup folder while

// OnList (false) or OnThumb (true).
void CVuzerized::seamShowView(bool cards)
{
    if (cards)
        OnThumb();
    else
        OnList();
}

// The statistics panel's drawing switch: off while another collection is
// opened (a running statistic script is stopped first), on after it.
void CVuzerized::seamStatsDrawing(bool on)
{
    CStats *stats = m_itemPreview ? m_itemPreview->m_stats : nullptr;
    if (!stats)
        return;
    if (!on) {
        stats->calc.abortRunning();
        stats->calc.busy = true;
        return;
    }
    // The reload has computed the new collection if the panel is shown; a
    // hidden panel computes when it is shown.
    stats->calc.busy = false;
    stats->repaint();
}

void CVuzerized::seamStatsReload()
{
    CStats *stats = m_itemPreview ? m_itemPreview->m_stats : nullptr;
    if (!stats)
        return;
    stats->loadItemsDiagram();
    stats->clearCache(false);
    stats->updateStat();
}

// OnDetails for an empty value or "Details", OnStat for "Stat".
void CVuzerized::seamItemPaneMode(const QString &details)
{
    if (details.isEmpty() || details == QLatin1String("Details"))
        OnDetails();
    else if (details == QLatin1String("Stat"))
        OnStat();
}

// OnChangeStructure(true) for a collection of an older format.
void CVuzerized::seamOldVersionStructure()
{
    OnChangeStructure(true);
}

// slotSubSortingList(true).
void CVuzerized::seamSubSorting()
{
    slotSubSortingList(true);
}

// Sorting the table by the stored column (bits 0..15, cut to the last
// column) and direction (bit 16 descending), through the sort handler,
// which applies the stored sub-sort first.
void CVuzerized::seamSortTable(int sortState)
{
    applySortState(sortState);
}

// The table header's sort indicator, for saving.
int CVuzerized::seamSortIndicator() const
{
    return sortIndicatorState();
}

// The item list's row-height slider.
void CVuzerized::seamRowHeightSlider(int height)
{
    if (m_listWidget)
        m_listWidget->m_rowSlider->setValue(height);
}

// selectFirsItem; without a first row the table's current cell is cleared.
bool CVuzerized::seamSelectFirstItem()
{
    if (selectFirsItem())
        return true;
    if (m_listWidget)
        m_listWidget->m_table->setCurrentCell(-1, -1);
    return false;
}

// CItemPreview::isFastEditActive.
bool CVuzerized::seamQuickEditActive() const
{
    return m_itemPreview && m_itemPreview->isFastEditActive();
}
