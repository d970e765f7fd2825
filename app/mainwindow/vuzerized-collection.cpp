// Commands on the collection as a whole: structure, template, password,
// default values, authors, layouts, currency and date, attached files; the
// field calculator and the statistics of chosen items; web look-ups of the
// chosen items and the book updater.

#include "mainwindow/vuzerized.h"
#include "categories/categorylist.h"
#include "online/adddlg.h"
#include "online/adddlgwin.h"
#include "online/bookupdatedlg.h"
#include "online/bookupdatedlgwin.h"

#include "itempane/templatemenu.h"
#include "settings/serviceaddresses.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "collection/collectionpaths.h"
#include "collections/dbstructuredlg.h"
#include "collections/dbstructuredlgwin.h"
#include "dialogs/cursettingsdlg.h"
#include "persons/personsdlgwin.h"
#include "dialogs/cursettingsdlgwin.h"
#include "browse/itemtable.h"
#include "designer/tmpleditor.h"
#include "designer/tmpleditorwin.h"
#include "entryform/entrydlg.h"
#include "entryform/entrydlgwin.h"
#include "dialogs/desktophandoff.h"
#include "dialogs/infodlg.h"
#include "dialogs/infodlgwin.h"
#include "itempane/itempreview.h"
#include "statistics/scriptdlg.h"
#include "statistics/scriptdlgwin.h"
#include "statistics/sdlitem.h"
#include "stats/statssettings.h"
#include "statistics/stats.h"
#include "layouts/layoutmanagerdlg.h"
#include "layouts/layoutmanagerdlgwin.h"
#include "browse/listview.h"
#include "browse/listwidget.h"
#include "mainwindow/lookupsites.h"
#include "mainwindow/statuswidget.h"
#include "collection/storage.h"
#include "platform/systemsources.h"
#include "settings/translate.h"
#include "seams/uiseam.h"

namespace {
QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

// How soon an entry form waiting for a save or read on a worker looks again.
const int kEntryFormRetryMs = 50;

// An item as the collection file would hold it, for telling real edits from
// a window closed without one.
QByteArray itemBytes(const CDataFile *data, const CDataFile::slinedata *item)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    data->saveDataLine(out, item);
    return bytes;
}

const char kCalcFieldId[] = "calcFieldId";
const char kCalcFieldScript[] = "calcFieldScript";
// At most this many search pages per look-up.
const int kMaxLookUpPages = 10;
// Characters of an item's title that name it in the look-up's message.
const int kMaxLookUpName = 60;

// A word as it may stand in a query: everything but the unreserved
// characters escaped, so "&", "#", "+" and "%" stay part of the word.
QString encodeWord(const QString &word)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(word));
}

// The text of a field of an item, whatever the field's type.
QString fieldText(const CDataFile *data, const CDataFile::slinedata *item, int field)
{
    if (field < 0)
        return QString();
    if (field < item->values.size()) {
        if (const QString *text = item->values.at(field).text())
            return *text;
    }
    return data->fieldToText(item, field, false);
}

// Destination fields of the field calculator: Number, Integer and Rating.
bool isCalcDestination(int type)
{
    return type >= 0 && type <= 10 && ((0x403 >> type) & 1);
}
} // namespace

// ---- Entry window ----

void CVuzerized::rebuildEntryForm()
{
    m_entryFormPending = false;
    // The open's item page may still be waiting for its turn.
    if (m_openStepTimer && !(m_itemPreview && m_itemPreview->isPagePending())) {
        m_openStepTimer->stop();
        m_openStepTimer->setInterval(0);
    }
    deleteEntryForm();
    // Without a collection the form (and its browser) has nothing to show:
    // none is made, so a start shows the chooser without building one. An
    // open makes its own (dropEntryFormUntilIdle).
    if (m_dataFile->fileName.isEmpty() && m_dataFile->folder.isEmpty())
        return;
    m_entryForm = new CEntryDlgWin(this, m_storage, m_settings);
    m_entryForm->m_dlg->updateLayout(m_dataFile);
    m_entryForm->polishWhenShown();
}

void CVuzerized::deleteEntryForm()
{
    // The pane must not keep a pointer to a form that is about to go.
    if (m_itemPreview)
        m_itemPreview->m_form = nullptr;
    delete m_entryForm;
    m_entryForm = nullptr;
    // The toolkit keeps the pictures it drew for the form's icons in its
    // shared cache under the icons' own keys, which no later form uses
    // again: a form rebuilt at every open would pile them up to the cache's
    // limit. What is still shown is drawn and cached anew.
    QPixmapCache::clear();
}

void CVuzerized::dropEntryFormUntilIdle()
{
    deleteEntryForm();
    m_entryFormPending = true;
    openStepTimer();
}

QTimer *CVuzerized::openStepTimer()
{
    if (!m_openStepTimer) {
        m_openStepTimer = new QTimer(this);
        m_openStepTimer->setSingleShot(true);
        m_openStepTimer->setInterval(0);
        connect(m_openStepTimer, &QTimer::timeout, this, &CVuzerized::runOpenStep);
    }
    return m_openStepTimer;
}

void CVuzerized::runOpenStep()
{
    const bool page = m_itemPreview && m_itemPreview->isPagePending();
    if (!page && !m_entryFormPending)
        return;
    // One piece per turn, the window repaints in between: the category tree
    // (its own timer fires in the first pass), the item page, the form. A
    // tree that waits for its titles' order on the pool is not waited for.
    const bool treeWaits = hasPendingListWork() && !(m_categoryList && m_categoryList->isWaitingForTitles());
    if (m_openStepAfterTree || treeWaits) {
        m_openStepAfterTree = false;
        m_openStepTimer->start(0);
        return;
    }
    if (page) {
        m_itemPreview->showPendingPage();
        if (m_entryFormPending)
            m_openStepTimer->start(0);
        return;
    }
    // A save or read on its worker keeps the collection as it is: the form
    // is built after it.
    if (m_saveRunning || m_busy)
        m_openStepTimer->start(kEntryFormRetryMs);
    else
        rebuildEntryForm();
}

CEntryDlgWin *CVuzerized::entryForm()
{
    if (m_entryFormPending)
        rebuildEntryForm();
    return m_entryForm;
}

bool CVuzerized::hasPendingOpenWork() const
{
    return m_entryFormPending || hasPendingOpenPanes();
}

bool CVuzerized::hasPendingOpenPanes() const
{
    return hasPendingListWork() || (m_itemPreview && m_itemPreview->isPagePending());
}

// ---- Structure ----

void CVuzerized::OnChangeStructure(bool skipDialog)
{
    // The entry form is rebuilt below: a quick edit's changes go first.
    flushQuickEdit();
    stopTmr();
    if (skipDialog) {
        m_localRes->modified = true;
        m_storageSettings->previewPictures = m_doc->previewImages;
        m_storageSettings->previewQuality = m_doc->previewQuality;
        m_storage->settings.previewPictures = m_doc->previewImages;
        m_storage->settings.previewQuality = m_doc->previewQuality;
        addThumbToCash(false);
        UpdateList(true);
        if (cardsShown())
            OnThumb();
        seamCategoryUpdateMenu();
        updateControlStatus(false);
        rebuildEntryForm();
    } else {
        const sStructureChoice choice = seamRunStructureDialog();
        if (choice.result == 0)
            applyStructureChoice(choice);
    }
    startTmr();
    resumeQuickEdit();
    update();
}

void CVuzerized::applyStructureChoice(const sStructureChoice &choice)
{
    m_statusWidget->addStatus(tr_("Structure changed"));
    m_localRes->modified = true;
    const int pictures = qBound(1, choice.pictures, 3);
    const int quality = qBound(1, choice.quality, 3);
    bool rebuildViews = choice.localize || choice.authorOrderChanged;
    if (pictures != m_storageSettings->previewPictures
        || quality != m_storageSettings->previewQuality) {
        const bool qualityChanged = quality != m_storageSettings->previewQuality;
        m_storageSettings->previewPictures = pictures;
        m_storageSettings->previewQuality = quality;
        m_storage->settings.previewPictures = pictures;
        m_storage->settings.previewQuality = quality;
        m_doc->previewImages = qint8(pictures);
        m_doc->previewQuality = qint8(quality);
        if (choice.localize)
            OnLocalize();
        addThumbToCash(qualityChanged);
        rebuildViews = true;
    } else if (choice.localize) {
        OnLocalize();
    }
    if (rebuildViews) {
        UpdateList(true);
        if (cardsShown())
            OnThumb();
        seamCategoryUpdateMenu();
        updateControlStatus(false);
    }
    rebuildEntryForm();
}

// ---- Template ----

void CVuzerized::OnEditTemplate(bool)
{
    if (!m_dataFile->isDocEmpty()) {
        const QString text = tr_("Are You sure?") + QStringLiteral("\r\n")
                             + tr_("Do You want to change template?") + QStringLiteral("\r\n")
                             + tr_("Make sure you have reserve copy of your DB.")
                             + QStringLiteral("\r\n")
                             + tr_("Your data in modified fields will be permanently ERASED!");
        if (CInfoDlgWin::showAskMessageBox(tr_("Question"), text, m_settings, this, nullptr) != 0)
            return;
    }
    // The collection is saved and read back: a quick edit's changes go with it.
    flushQuickEdit();
    stopTmr();
    if (seamRunTemplateDesigner() == 0)
        applyTemplateChange();
    startTmr();
    if (!selectFirsItem() && m_listWidget)
        m_listWidget->m_table->setCurrentCell(-1, -1);
    // The rebuilt list may keep its current row, which then reports no
    // change: the item pane, emptied by the change, shows that row's item.
    showCurrentRowItem();
    resumeQuickEdit();
    update();
}

void CVuzerized::showCurrentRowItem()
{
    if (!m_listWidget || !m_itemPreview)
        return;
    const int position = rowItemPosition(m_listWidget->m_table->currentRow());
    if (position < 0 || position >= m_doc->items.size() || position == m_localRes->currentItem)
        return;
    m_localRes->currentItem = position;
    m_itemPreview->setCurrentItem(m_dataFile, m_doc->items.at(position));
}

void CVuzerized::applyTemplateChange()
{
    m_statusWidget->addStatus(tr_("Template updated"));
    // The changed template must reach the file before it is read back. A
    // failed save keeps it in memory (modified) instead of reading the old
    // file, and the views are made from memory: the list's columns, the
    // entry form and the tree must follow the new fields in either case.
    const bool saved = saveDocument(false);
    if (!saved)
        m_localRes->modified = true;
    if (saved && loadDocument(true)) {
        m_statusWidget->updateLastStatus(tr_("Loading database...") + tr_("done"));
        m_storage->startThumbCheckSoon();
    }
    else
        m_dataFile->genLocalData();
    // Each heavy step lets the window paint and its timers run in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    rebuildEntryForm();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    seamCategoryUpdateMenu();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    UpdateList(true);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (cardsShown())
        OnThumb();
    if (m_itemPreview)
        m_itemPreview->setDefaulText();
    m_localRes->currentItem = -1;
    if (m_itemPreview)
        m_itemPreview->setCurrentItem(m_dataFile, nullptr);
    m_dataFile->convertAndSyncLaySet(true);
    seamItemPaneStatsRefresh();
    if (!CDataFile::loadLayTemplList(m_dataFile, &m_dataFile->layouts)) {
        m_dataFile->convertOldLaySet();
        m_dataFile->convertAndSyncLaySet(true);
        CDataFile::loadLayTemplList(m_dataFile, &m_dataFile->layouts);
    }
    if (m_itemPreview)
        m_itemPreview->loadMenuTemplates();
    slotSubSortingList(true);
}

// ---- Password ----

void CVuzerized::OnSetPassword()
{
    if (m_dataFile->isDocEmpty())
        return;
    QString oldPassword;
    QString newPassword;
    QString repeat;
    if (CInfoDlgWin::showReqNewPasswordDlg(m_settings, oldPassword, newPassword, repeat, this) != 0)
        return;
    if (newPassword != repeat) {
        CInfoDlgWin::showInfoMessageBox(tr_("Error"),
                                        tr_("Your new password didn't match confirmation!"),
                                        m_settings, this);
        return;
    }
    if (!m_dataFile->checkPassword(oldPassword)) {
        CInfoDlgWin::showInfoMessageBox(tr_("Error"), tr_("Wrong old password!"), m_settings, this);
        return;
    }
    if (!m_dataFile->setPassword(newPassword)) {
        // The password is kept scrambled as Latin-1 text: anything else
        // would never match again.
        CInfoDlgWin::showInfoMessageBox(
            tr_("Error"),
            tr_("This password can't be used.") + QStringLiteral("\r\n")
                + tr_("Use Latin letters, digits and signs, at most 2046 characters."),
            m_settings, this);
        return;
    }
    m_localRes->modified = true;
    OnSaveDoc();
    update();
}

bool CVuzerized::unlockCollectionFile(const QString &path)
{
    const QString checked = m_passwordCheckedFile;
    m_passwordCheckedFile.clear();

    CDataFile::sDBFile header;
    if (!CDataFile::loadDBPreview(path, header, QString()))
        return true; // the reader refuses a file it cannot read with its own message
    if (header.passwordFlag == 0)
        return true;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!checked.isEmpty() && QFileInfo(checked).absoluteFilePath() == absolute)
        return true;
    // The collection in memory was unlocked with this very password (a
    // reload after a template change, a restore of the same protection).
    if (!m_dataFile->isDocEmpty() && m_doc->passwordFlag != 0 && !m_doc->password.isEmpty()
        && m_doc->password == header.password)
        return true;

    QString entered;
    if (CInfoDlgWin::showReqPasswordDlg(m_settings, entered, this) != 0)
        return false;
    if (!CDataFile::checkPassword(entered, header.password)) {
        CInfoDlgWin::showInfoMessageBox(tr_("Error"), tr_("Wrong password!"), m_settings, this);
        return false;
    }
    return true;
}

// ---- Default values, authors ----

void CVuzerized::OnDataDefValues()
{
    if (m_dataFile->isDocEmpty() || !m_doc->defaultLine)
        return;
    stopTmr();
    CEntryDlgWin *window = new CEntryDlgWin(this, m_storage, m_settings);
    window->m_dlg->updateLayout(m_dataFile);
    m_doc->defaultLine->isDefaultLine = true;
    window->m_dlg->updateLayout(m_dataFile, m_doc->defaultLine, false, 0, false, true);
    window->setWindowTitle(tr_("Default Fields Values"));
    const QByteArray before = itemBytes(m_dataFile, m_doc->defaultLine);
    const int persons = m_doc->persons.size();
    pkExecDialog(window);
    // Editors that change the collection themselves (categories) mark it.
    if (itemBytes(m_dataFile, m_doc->defaultLine) != before || m_doc->persons.size() != persons)
        m_localRes->modified = true;
    delete window;
    m_statusWidget->addStatus(tr_("Default values set"));
    startTmr();
    update();
}

void CVuzerized::OnAuthorsMgr()
{
    // Each save deletes pictures nothing refers to yet, so a photo added in
    // the manager but not applied would be lost to an auto-save tick.
    stopTmr();
    seamRunAuthorsManager();
    startTmr();
}

// ---- Layouts ----

void CVuzerized::OnLayoutSettings()
{
    if (!m_itemPreview)
        return;
    m_itemPreview->loadMenuTemplates();
    QMenu *menu = m_itemPreview->m_layoutMenu;
    menu->addSeparator();
    menu->addMenu(m_templateMenu);
    const QPoint at = m_layoutBox->mapToGlobal(m_btnLayoutMenu->pos()) + QPoint(0, 23);
    menu->popup(at);
}

void CVuzerized::OnSettings()
{
    if (!m_itemPreview)
        return;
    m_itemPreview->m_settingsMenu->popup(m_btnLayoutManager->mapToGlobal(QPoint(0, 28)));
}

void CVuzerized::OnLayoutManager()
{
    if (m_dataFile->isDocEmpty())
        return;
    stopTmr();
    CLayoutManagerDlgWin *window = new CLayoutManagerDlgWin(m_dataFile, m_settings, this);
    if (m_itemPreview)
        connect(window->m_dlg, &CLayoutManagerDlg::previewData, m_itemPreview,
                &CItemPreview::OnTemplateChange);
    pkExecDialog(window);
    const int result = window->m_dlg->m_result;
    delete window;

    if (result > 0) {
        if (!CDataFile::loadLayTemplList(m_dataFile, &m_dataFile->layouts)) {
            m_dataFile->convertOldLaySet();
            m_dataFile->convertAndSyncLaySet(false);
            CDataFile::loadLayTemplList(m_dataFile, &m_dataFile->layouts);
        }
        m_statusWidget->addStatus(tr_("Layout updated..."));
        m_localRes->currentItem = -1;
        if (m_listWidget)
            OnGridItemChanged(m_listWidget->m_table->currentRow(), -1);
        m_localRes->modified = true;
        if (m_itemPreview)
            m_itemPreview->setDefaulText();
    }
    if (m_itemPreview)
        m_itemPreview->loadMenuTemplates();
    startTmr();
    update();
}

// ---- Currency and date ----

void CVuzerized::OnCurSettings()
{
    if (m_dataFile->isDocEmpty())
        return;
    flushQuickEdit();
    stopTmr();
    CCurSettingsDlgWin *window = new CCurSettingsDlgWin(m_dataFile, m_settings, this);
    pkExecDialog(window);
    const int result = window->m_dlg->m_result;
    delete window;
    if (result > 0) {
        rebuildEntryForm();
        m_statusWidget->addStatus(tr_("Currency, Date Settings updated..."));
        m_localRes->currentItem = -1;
        if (m_listWidget)
            OnGridItemChanged(m_listWidget->m_table->currentRow(), -1);
        m_localRes->modified = true;
        UpdateList(true);
        seamStatsUpdate();
    }
    startTmr();
    resumeQuickEdit();
    update();
}

// ---- Attached files ----

void CVuzerized::OnShowUserFiles()
{
    const QString title = tr_("Files in database");
    if (m_dataFile->fileName.isEmpty() || m_dataFile->folder.isEmpty()) {
        CInfoDlgWin::showInfoMessageBox(
            title, tr_("The collection has no folder yet: save it first."), m_settings, this);
        return;
    }
    // The picture folder is named after the base name, as the reader and
    // the writer name it.
    const QString folder =
        CCollectionPaths::pictureFolder(m_dataFile->folder + QLatin1Char('/') + m_dataFile->fileName)
        + QStringLiteral("custom-files/");
    const QString shown = QDir::toNativeSeparators(folder);
    if (!QDir().mkpath(folder)) {
        CInfoDlgWin::showInfoMessageBox(title, tr_("Can't create folder!") + QStringLiteral("\r\n") + shown,
                                        m_settings, this);
        return;
    }
    // Without a file manager the user still learns where the files go.
    CDesktopHandOff::open(QUrl::fromLocalFile(folder), title, m_settings, this);
}

// ---- Field calculator ----

void CVuzerized::OnFieldCalculator()
{
    if (m_dataFile->isDocEmpty())
        return;
    if (CInfoDlgWin::showAskMessageBox(tr_("Warning"),
                                       tr_("Recalculation makes irreversible actions.")
                                           + QStringLiteral("\n") + tr_("Do You want to continue?"),
                                       m_settings, this, nullptr)
        != 0)
        return;
    // A quick edit written later would overwrite calculated values.
    flushQuickEdit();

    QMap<QString, QString> &props = m_doc->properties;
    CInfoDlgWin *box = new CInfoDlgWin(m_settings, this, 1.0, 400);
    box->setWindowTitle(tr_("Field Calculator"));
    CInfoDlg *content = box->m_dlg;
    CAppStyle *style = m_settings->style;

    QLabel *formulaLabel = new QLabel(tr_("Formula"), content);
    formulaLabel->move(75, 40);
    formulaLabel->setStyleSheet(QStringLiteral("font-size: 12px;"));
    QLabel *destinationLabel = new QLabel(tr_("Destination Field"), content);
    destinationLabel->move(75, 90);
    destinationLabel->setStyleSheet(QStringLiteral("font-size: 12px;"));

    QLineEdit *formulaEdit = new QLineEdit(content);
    formulaEdit->setReadOnly(true);
    formulaEdit->setGeometry(70, 60, 200, 25);
    formulaEdit->setText(props[QLatin1String(kCalcFieldScript)]);
    m_calcFormulaEdit = formulaEdit;

    QPushButton *editButton = new QPushButton(tr_("Edit"), content);
    editButton->setGeometry(formulaEdit->x() + formulaEdit->width() + 5, formulaEdit->y(), 60, 25);
    connect(editButton, &QPushButton::clicked, this, &CVuzerized::OnShowFormulaEditor);

    QComboBox *destination = new QComboBox(content);
    destination->setGeometry(70, 110, 263, 25);
    if (style) {
        style->setWidgetStyle(editButton, 1, 1);
        style->setWidgetStyle(destination, 1, 14);
    }
    const QString chosenId = props[QLatin1String(kCalcFieldId)];
    int chosen = 0;
    for (const CDataFile::sdtype &field : qAsConst(m_doc->fields)) {
        if (!isCalcDestination(field.type))
            continue;
        if (field.fieldId == chosenId)
            chosen = destination->count();
        destination->addItem(field.title, field.fieldId);
    }
    if (destination->count() > 0)
        destination->setCurrentIndex(chosen);

    content->m_okButton->setText(tr_("Apply"));
    content->m_cancelButton->setText(tr_("Close"));
    content->m_result = -1;
    const int result = box->run();
    if (result != 0) {
        m_calcFormulaEdit = nullptr;
        delete box;
        return;
    }

    // The box stays on screen while the items are calculated.
    if (!CInfoDlgWin::isScripted())
        box->show();
    const QString fieldId =
        destination->count() > 0 ? destination->currentData().toString() : QString("");
    props[QLatin1String(kCalcFieldId)] = fieldId;
    m_dataFile->calcFormulaField(props[QLatin1String(kCalcFieldScript)], fieldId);
    m_localRes->modified = true;
    UpdateList(true);
    if (cardsShown())
        OnThumb();
    if (m_itemPreview)
        m_itemPreview->updateDetails();
    seamItemPaneStatsRefresh();
    CInfoDlgWin::showInfoMessageBox(tr_("Message"), tr_("Recalculation completed"), m_settings,
                                    this);
    m_calcFormulaEdit = nullptr;
    delete box;
    update();
}

void CVuzerized::OnShowFormulaEditor()
{
    QMap<QString, QString> &props = m_doc->properties;
    // A lone Formula chip carries the calculator's formula through the editor.
    CSDLItem *chip = new CSDLItem(m_settings, nullptr);
    chip->m_kind = CStatsSettings::Formula;
    chip->m_script = props[QLatin1String(kCalcFieldScript)];
    CScriptDlgWin *window = new CScriptDlgWin(m_dataFile, m_settings, chip, this);
    // The formula is a property of its own, not part of a statistics setting.
    window->m_dlg->m_refuseSeparators = false;
    pkExecDialog(window);
    props[QLatin1String(kCalcFieldScript)] = chip->m_script;
    if (m_calcFormulaEdit)
        m_calcFormulaEdit->setText(chip->m_script);
    delete window;
    delete chip;
}

// ---- Statistics of chosen items ----

void CVuzerized::OnCalcSelectedItemsStat(bool isVis)
{
    seamStatsChosenItems(chosenItemPositions(isVis));
    seamItemPaneStatsRefresh();
}

void CVuzerized::OnCalcVisibleItemsStat()
{
    OnCalcSelectedItemsStat(true);
}

// ---- Web look-ups ----

QString CVuzerized::eBaySearchAddress(const QString &prefix, const QString &title,
                                      const QString &id)
{
    QString address = prefix + QStringLiteral("book");
    for (const QString &text : {title, id}) {
        for (const QString &word : text.split(QLatin1Char(' '))) {
            if (!word.isEmpty())
                address += QLatin1Char('+') + encodeWord(word);
        }
    }
    address += QStringLiteral("&_sacat=See-All-Categories&_trksid=p")
               + QString::number(CSystemSources::nextRandom() % 9999) + QStringLiteral(".c0.m")
               + QString::number(CSystemSources::nextRandom() % 999) + QStringLiteral(".l")
               + QString::number(CSystemSources::nextRandom() % 9999);
    return address;
}

QString CVuzerized::keywordSearchAddress(const QString &prefix, const QString &title,
                                         const QString &id)
{
    // Every blank becomes "+", as the sites' own search boxes send it.
    auto words = [](const QString &text) {
        QStringList encoded;
        for (const QString &word : text.split(QLatin1Char(' ')))
            encoded << encodeWord(word);
        return encoded.join(QLatin1Char('+'));
    };
    QString address = prefix + words(title);
    if (!id.isEmpty())
        address += QLatin1Char('+') + words(id);
    return address;
}

QString CVuzerized::lookUpPrefix(int site) const
{
    const QString base = CLookUpSites::address(m_settings, site);
    return base.isEmpty() ? QString() : base + CLookUpSites::searchPath(site);
}

void CVuzerized::openSearchPages(bool eBay, const QString &prefix)
{
    CItemTable *table = m_listWidget ? m_listWidget->m_table : nullptr;
    if (!table)
        return;
    const int titleField = m_dataFile->indexByFieldID(QStringLiteral("title"));
    const int idField = m_dataFile->indexByFieldID(QStringLiteral("id"));
    // The walk ends at the limit, at an item the collection does not hold
    // or without a title to look for; the chosen items it leaves are
    // named, so that the user knows which to look up again. An item with
    // neither a title nor an identifier would search for nothing (or for
    // "book" alone): it is named instead, and the walk goes on.
    QString why;
    QStringList untold;
    QStringList nothingToSearch;
    QList<QUrl> pages;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (!table->isRowSelected(row))
            continue;
        const int position = rowItemPosition(row);
        const CDataFile::slinedata *item = position >= 0 ? m_doc->items.at(position) : nullptr;
        if (why.isEmpty()) {
            if (pages.size() >= kMaxLookUpPages)
                why = tr_("At most %1 items are looked up at a time.").arg(kMaxLookUpPages);
            else if (!item)
                why = tr_("An item of the list is no longer in the collection.");
            else if (titleField < 0)
                why = tr_("The collection has no field with the ID \"title\" to look items up by.");
        }
        if (!why.isEmpty()) {
            untold.append(lookUpName(row, item, titleField));
            continue;
        }
        const QString title = fieldText(m_dataFile, item, titleField);
        const QString id = fieldText(m_dataFile, item, idField);
        if (title.trimmed().isEmpty() && id.trimmed().isEmpty()) {
            nothingToSearch.append(lookUpName(row, item, titleField));
            continue;
        }
        const QString address = eBay ? eBaySearchAddress(prefix, title, id)
                                     : keywordSearchAddress(prefix, title, id);
        // Every character that could change the address's meaning is escaped.
        pages.append(QUrl(address, QUrl::StrictMode));
    }
    // Each group of items left: why, then the items, the first few by name.
    const auto named = [](QStringList lines, const QStringList &items) {
        lines += items.mid(0, CDesktopHandOff::kNamedAtMost);
        if (items.size() > CDesktopHandOff::kNamedAtMost)
            lines.append(tr_("and %1 more").arg(items.size() - CDesktopHandOff::kNamedAtMost));
        return lines.join(QStringLiteral("\r\n"));
    };
    QStringList notes;
    if (!nothingToSearch.isEmpty())
        notes.append(named({tr_("These chosen items have no title or identifier to search for:")}, nothingToSearch));
    if (!untold.isEmpty())
        notes.append(named({why, tr_("These chosen items were not looked up:")}, untold));
    const QString note = notes.join(QStringLiteral("\r\n\r\n"));
    // Without a browser the user is told once, not once per item, in the
    // same box as the items left.
    CDesktopHandOff::openEach(pages, tr_("Web search"), m_settings, this, note);
}

QString CVuzerized::lookUpName(int row, const CDataFile::slinedata *item, int titleField) const
{
    if (!item)
        return tr_("row %1").arg(row + 1);
    QString title = titleField >= 0 ? fieldText(m_dataFile, item, titleField).simplified() : QString();
    if (title.isEmpty() && !m_doc->fields.isEmpty())
        title = m_dataFile->fieldToText(item, 0, false).simplified();
    if (title.isEmpty())
        return tr_("row %1").arg(row + 1);
    if (title.size() > kMaxLookUpName)
        title = title.left(kMaxLookUpName) + QChar(0x2026);
    return QLatin1Char('"') + title + QLatin1Char('"');
}

void CVuzerized::lookUpSite(int site)
{
    const QString prefix = lookUpPrefix(site);
    if (prefix.isEmpty()) {
        if (!chosenItemPositions(false).isEmpty())
            CInfoDlgWin::showInfoMessageBox(tr_("Web search"),
                                            CServiceAddresses::notConfiguredText(tr_("This web search")), m_settings,
                                            this);
        return;
    }
    if (CLookUpSites::isEBay(site))
        OnLookEBay(prefix);
    else
        openSearchPages(false, prefix);
}

void CVuzerized::OnLookEBay(const QString &domen)
{
    openSearchPages(true, domen);
}

void CVuzerized::OnLookEBayCom()
{
    lookUpSite(CLookUpSites::EBayCom);
}

void CVuzerized::OnLookEBayCoUk()
{
    lookUpSite(CLookUpSites::EBayCoUk);
}

void CVuzerized::OnLookEBayFr()
{
    lookUpSite(CLookUpSites::EBayFr);
}

void CVuzerized::OnLookEBayDe()
{
    lookUpSite(CLookUpSites::EBayDe);
}

void CVuzerized::OnLookEBayEs()
{
    lookUpSite(CLookUpSites::EBayEs);
}

void CVuzerized::OnLookEBayIt()
{
    lookUpSite(CLookUpSites::EBayIt);
}

void CVuzerized::OnLookAmazon()
{
    lookUpSite(CLookUpSites::Amazon);
}

void CVuzerized::OnLookDelcampe()
{
    lookUpSite(CLookUpSites::Delcampe);
}

void CVuzerized::OnBookUpdater()
{
    if (m_dataFile->isDocEmpty())
        return;
    flushQuickEdit();
    stopTmr();
    const int result = seamRunBookUpdater();
    startTmr();
    if (result == 1) {
        UpdateList(true);
        if (cardsShown())
            OnThumb();
        seamCategoryUpdateMenu();
        updateControlStatus(false);
    }
}

// ---- Wiring ----

void CVuzerized::connectItemCommands()
{
    connect(m_btnAdd, &QToolButton::clicked, this, &CVuzerized::OnAddItemNoWeb);
    connect(m_btnAddWeb, &QToolButton::clicked, this, &CVuzerized::OnAddItemWeb);
    connect(m_btnDelete, &QToolButton::clicked, this, &CVuzerized::OnDelItem);
    connect(m_btnFastEdit, &QToolButton::clicked, this, &CVuzerized::OnFastEdit);
    // One click pops the Settings menu up and opens the layout manager.
    connect(m_btnLayoutManager, &QToolButton::clicked, this, &CVuzerized::OnSettings);
    connect(m_btnLayoutManager, &QToolButton::clicked, this, &CVuzerized::OnLayoutManager);
    connect(m_btnLayoutMenu, &QToolButton::clicked, this, &CVuzerized::OnLayoutSettings);
    if (m_listWidget) {
        connect(m_listWidget->m_table, &QAbstractItemView::doubleClicked, this,
                &CVuzerized::OnGridItemDoubleClicked);
        connect(m_listWidget->m_cardsView, &QAbstractItemView::doubleClicked, this,
                &CVuzerized::OnThumbItemDoubleClicked);
    }

    connect(m_actItemEdit, &QAction::triggered, this, &CVuzerized::OnEditItem);
    connect(m_actItemEditSelected, &QAction::triggered, this, &CVuzerized::OnEditItems);
    connect(m_actItemUpdateSelected, &QAction::triggered, this, &CVuzerized::OnBookUpdater);
    connect(m_actItemCopy, &QAction::triggered, this, &CVuzerized::OnCopyItem);
    connect(m_actItemDelete, &QAction::triggered, this, &CVuzerized::OnDelItem);
    connect(m_actItemStatSelected, &QAction::triggered, this,
            [this]() { OnCalcSelectedItemsStat(false); });
    connect(m_actItemStatVisible, &QAction::triggered, this, &CVuzerized::OnCalcVisibleItemsStat);
    connect(m_actEbayCom, &QAction::triggered, this, &CVuzerized::OnLookEBayCom);
    connect(m_actEbayCoUk, &QAction::triggered, this, &CVuzerized::OnLookEBayCoUk);
    connect(m_actEbayFr, &QAction::triggered, this, &CVuzerized::OnLookEBayFr);
    connect(m_actEbayDe, &QAction::triggered, this, &CVuzerized::OnLookEBayDe);
    connect(m_actEbayEs, &QAction::triggered, this, &CVuzerized::OnLookEBayEs);
    connect(m_actEbayIt, &QAction::triggered, this, &CVuzerized::OnLookEBayIt);
    connect(m_actFindAmazon, &QAction::triggered, this, &CVuzerized::OnLookAmazon);
    connect(m_actFindDelcampe, &QAction::triggered, this, &CVuzerized::OnLookDelcampe);

    connect(m_actSetPassword, &QAction::triggered, this, &CVuzerized::OnSetPassword);
    connect(m_actDefaultValues, &QAction::triggered, this, &CVuzerized::OnDataDefValues);
    connect(m_actAuthorsManager, &QAction::triggered, this, &CVuzerized::OnAuthorsMgr);
    connect(m_actEditTemplate, &QAction::triggered, this, [this]() { OnEditTemplate(false); });
    connect(m_actDbSettings, &QAction::triggered, this, [this]() { OnChangeStructure(false); });
    connect(m_actCurrencyDate, &QAction::triggered, this, &CVuzerized::OnCurSettings);
    connect(m_actCalculate, &QAction::triggered, this, &CVuzerized::OnFieldCalculator);
    connect(m_actFilesInDatabase, &QAction::triggered, this, &CVuzerized::OnShowUserFiles);
}

// ---- Seams ----
// Windows of subsystems that join the program later. Until then each
// answers as a window closed without a change.

// CAddDlgWin(collection, settings, controller): its result and new item.
int CVuzerized::seamRunOnlineAdd(CDataFile::slinedata **item)
{
    if (item)
        *item = nullptr;
    CAddDlgWin *window = new CAddDlgWin(m_dataFile, m_settings, this);
    pkExecDialog(window);
    const int result = window->m_dlg->m_result;
    // The new item passes to the caller; the window no longer owns it.
    if (item && result >= 0) {
        *item = window->m_dlg->newItem;
        window->m_dlg->newItem = nullptr;
    }
    delete window;
    return result;
}

// The template designer on the open collection, with the three page icons it
// offers and the fields the user may not delete; its result (0: applied).
int CVuzerized::seamRunTemplateDesigner()
{
    CTmplEditorWin *window = new CTmplEditorWin(m_dataFile, m_settings, this);
    CTmplEditor *designer = window->m_content;
    const QString images = m_settings->imagesFolder;
    const QList<QPair<QString, QString>> icons = {
        {QStringLiteral("Main"), QStringLiteral("grp1.png")},
        {QStringLiteral("Item details"), QStringLiteral("grp2.png")},
        {QStringLiteral("Add On"), QStringLiteral("grp3.png")}};
    for (const auto &icon : icons) {
        CDataFile::sentryform choice;
        choice.title = icon.first;
        choice.icon = QIcon(images + icon.second);
        designer->m_pageIcons.append(choice);
    }
    designer->m_protectedIds << QString("") << QStringLiteral("title") << QStringLiteral("images")
                             << QStringLiteral("id") << QStringLiteral("authors");
    designer->init();
    pkExecDialog(window);
    const int result = designer->m_result;
    delete window;
    return result;
}

// CDBStructureDlgWin(collection, settings, controller): result, picture
// count and quality (index + 1), the localize box, the author-name order.
CVuzerized::sStructureChoice CVuzerized::seamRunStructureDialog()
{
    CDBStructureDlgWin *window = new CDBStructureDlgWin(m_dataFile, m_settings, this);
    pkExecDialog(window);
    const CDBStructureDlg *dialog = window->m_content;
    sStructureChoice choice;
    choice.result = dialog->m_result;
    choice.pictures = dialog->m_previewCountCombo->currentIndex() + 1;
    choice.quality = dialog->m_previewQualityCombo->currentIndex() + 1;
    choice.localize = dialog->m_localizeCheck->isChecked();
    choice.authorOrderChanged = dialog->m_authorOrderChanged;
    delete window;
    return choice;
}

// CPersonsDlgWin(controller, picture store, settings, collection), run modally.
void CVuzerized::seamRunAuthorsManager()
{
    CPersonsDlgWin window(this, m_storage, m_settings, m_dataFile);
    pkExecDialog(&window);
}

// CBookUpdateDlgWin(collection, settings, item table, picture store,
// controller): its result.
int CVuzerized::seamRunBookUpdater()
{
    CBookUpdateDlgWin window(m_dataFile, m_settings, chosenItemPositions(false), m_storage, this);
    // Written pictures need fresh previews.
    connect(window.m_dlg, &CBookUpdateDlg::itemUpdated, this,
            [this](int position) { reloadItemThumbs(position, true); });
    pkExecDialog(&window);
    return window.m_dlg->m_result;
}

// CCategoryList::updateMenu(collection).
void CVuzerized::seamCategoryUpdateMenu()
{
    m_categoryList->updateMenu(m_dataFile);
}

void CVuzerized::seamStatsChosenItems(const QList<int> &positions)
{
    if (m_itemPreview)
        m_itemPreview->m_stats->calc.selection = positions;
}

void CVuzerized::seamItemPaneStatsRefresh()
{
    if (m_itemPreview)
        m_itemPreview->slotStatsRefresh();
}

void CVuzerized::seamStatsUpdate()
{
    if (!m_itemPreview)
        return;
    m_itemPreview->m_stats->updateStat();
    m_itemPreview->m_stats->repaint();
}
