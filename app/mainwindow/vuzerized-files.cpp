// Collection files that did not exist before: a new collection (standard or
// from a template), "Save as" and "Save Template", the open-collection
// chooser's run, and translating a new collection into the user's language.

#include "mainwindow/vuzerized.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QListWidgetItem>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>

#include "settings/appsettings.h"
#include "collection/collectionlock.h"
#include "collection/picturefolderuse.h"
#include "collection/collectionpair.h"
#include "collection/collectionplacement.h"
#include "collection/collectionpaths.h"
#include "collection/constructbasefile.h"
#include "collections/creationhost.h"
#include "collections/dbcreatormanager.h"
#include "collections/dbcreatormanagerwin.h"
#include "dialogs/infodlgwin.h"
#include "settings/failurereason.h"
#include "collections/newfiledlg.h"
#include "collections/newfiledlgwin.h"
#include "collections/openfiledlg.h"
#include "collections/loadtemplatedlg.h"
#include "collections/loadtemplatedlgwin.h"
#include "collections/openfiledlgwin.h"
#include "mainwindow/statuswidget.h"
#include "itempane/itempreview.h"
#include "collection/storage.h"
#include "platform/workertask.h"
#include "settings/serviceaddresses.h"
#include "settings/translate.h"
#include "seams/uiseam.h"

namespace {
const QLatin1String kExt(".qvd");

QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

QString withoutSlash(QString folder)
{
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}
} // namespace

// The creation chooser's host.
class CVuzerized::CCreationAdapter : public QObject, public CCreationHost
{
public:
    explicit CCreationAdapter(CVuzerized *owner) : QObject(owner), m_owner(owner) {}

    bool saveCollection() override { return m_owner->OnSaveDoc(); }
    void setTemplateStore(const QByteArray &data, const QList<sTemplatePicture> &pictures) override
    {
        m_owner->m_templateData = data;
        m_owner->m_templateFiles.clear();
        m_pictures = pictures;
    }
    void OnNewDoc(bool fromTemplate) override { m_owner->OnNewDoc(fromTemplate); }
    void setDownloadedTemplate(const QByteArray &data, const QList<sTemplateDownload> &pictures) override
    {
        m_owner->m_templateData = data;
        m_owner->m_templateFiles.clear();
        for (const sTemplateDownload &picture : pictures)
            m_owner->m_templateFiles.append({picture.fileName, picture.data});
        m_pictures.clear();
    }
    void OnLoadTemplate() override { m_owner->OnLoadTemplate(); }

    // Pictures of a template chosen on disk; copied when the collection is made.
    QList<sTemplatePicture> m_pictures;

private:
    CVuzerized *m_owner;
};

CCreationHost *CVuzerized::creationHost()
{
    if (!m_creationHost)
        m_creationHost = new CCreationAdapter(this);
    return m_creationHost;
}

int CVuzerized::runOpenChooser(QString *chosenPath)
{
    COpenFileDlgWin *window = new COpenFileDlgWin(m_dataFile, m_settings, this);
    pkExecDialog(window);
    const int result = window->m_pDlg->m_result;
    if (result == 2 && chosenPath)
        *chosenPath = window->m_pDlg->m_fileName;
    delete window;
    return result;
}

void CVuzerized::slotCreatDBDialog()
{
    CDBCreatorManagerWin *window =
        new CDBCreatorManagerWin(m_dataFile, m_settings, this, creationHost());
    pkExecDialog(window);
    delete window;
}

void CVuzerized::OnLoadTemplate()
{
    if (!CLoadTemplateDlg::galleryFolder(m_settings).isValid()) {
        CInfoDlgWin::showInfoMessageBox(
            tr_("Load Template"),
            CServiceAddresses::notConfiguredText(tr_("The template gallery")), m_settings, this);
        return;
    }
    // Changes the user wants kept are not dropped for a new collection.
    if (!askToSaveChanges(tr_("Would you like to save changes?")))
        return;
    const bool wasBusy = m_busy;
    stopTmr();
    CLoadTemplateDlgWin *window = new CLoadTemplateDlgWin(m_dataFile, m_settings, creationHost(), this);
    pkExecDialog(window);
    delete window;
    if (!wasBusy)
        startTmr();
}

bool CVuzerized::isTemplatePictureName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^img[0-9a-f]{8}\\.jpg$"));
    return pattern.match(name).hasMatch();
}

void CVuzerized::OnNewDoc(bool isTemlate)
{
    // Changes the user wants kept are not dropped for a new collection.
    if (!isTemlate && !askToSaveChanges(tr_("Would you like to save changes?")))
        return;
    stopTmr();
    if (newVuzerized(isTemlate) && saveDocument(false)) {
        OnOpenDoc(true);
        if (!m_dataFile->isDocEmpty())
            m_statusWidget->addStatus(tr_("New document created"));
        m_localRes->currentItem = -1;
        update();
    }
    startTmr();
}

bool CVuzerized::newVuzerized(bool fromTemplate)
{
    QString folder = pkGetExistingDirectory(this, tr_("Add DataBase"),
                                            CAppSettings::getDefaultDocFolder(QString()),
                                            QFileDialog::ShowDirsOnly);
    if (folder.size() < 2)
        return false;
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');

    CNewFileDlgWin *window = new CNewFileDlgWin(m_dataFile, m_settings, this, fromTemplate ? 1 : 0,
                                                fromTemplate ? &m_templateData : nullptr);
    CNewFileDlg *dialog = window->m_content;
    dialog->m_folderEdit->setText(folder);
    dialog->m_fileNameEdit->setText(QString());
    dialog->initDBName();
    pkExecDialog(window);
    if (dialog->m_result != 0) {
        delete window;
        return false;
    }

    // The wizard has replaced the collection in memory: from here on it must
    // end up in its own new file or be emptied, never saved under the name of
    // the collection that was open before.
    QString target = dialog->m_resultPath;
    if (!target.endsWith(kExt))
        target += kExt;
    const QFileInfo targetInfo(target);
    const int previewCount = dialog->m_previewCountCombo->currentIndex() + 1;
    const int previewQuality = dialog->m_previewQualityCombo->currentIndex() + 1;
    auto applyPictureOptions = [&]() {
        m_doc->previewImages = qint8(previewCount);
        m_doc->previewQuality = qint8(previewQuality);
        m_storageSettings->previewPictures = previewCount;
        m_storageSettings->previewQuality = previewQuality;
        m_storage->settings.previewPictures = previewCount;
        m_storage->settings.previewQuality = previewQuality;
    };
    auto isOpen = [&]() {
        const QString open = m_dataFile->folder + QLatin1Char('/') + m_dataFile->fileName;
        return !m_dataFile->isDocEmpty()
               && CCollectionPair::realPath(open) == CCollectionPair::realPath(target);
    };
    auto giveUp = [&]() {
        m_dataFile->clearDoc();
        updateControlStatus(false);
        delete window;
        return false;
    };

    if (!fromTemplate) {
        m_dataFile->fileName = targetInfo.fileName();
        m_dataFile->folder = targetInfo.absolutePath();
        applyPictureOptions();
        m_rowHeight = 64;
        if (!saveDocument(false))
            return giveUp();
        OnOpenDoc(true);
        if (!isOpen())
            return giveUp();
        m_settings->addDatabase(targetInfo.absoluteFilePath(), true);
        m_dataFile->genLocalData();
        m_localRes->modified = false;
        OnLocalize();
        updateControlStatus(false);
        delete window;
        return true;
    }

    // From a template: its bytes become the file, its pictures the picture folder.
    CDataFile::sDBFile header;
    const bool isCollection = !m_templateData.isEmpty()
                              && CDataFile::loadDBPreview(QString(), header, QString(), &m_templateData);
    QDir().mkpath(targetInfo.absolutePath());
    QFile file(target);
    if (!isCollection || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return giveUp();
    const bool written = file.write(m_templateData) == m_templateData.size() && file.flush();
    file.close();
    if (!written) {
        QFile::remove(target);
        return giveUp();
    }
    m_settings->addDatabase(targetInfo.absoluteFilePath(), true);

    const QString pictures = CCollectionPaths::pictureFolder(target);
    QDir().mkpath(pictures);
    QList<sTemplatePicture> chosen;
    if (m_creationHost) {
        for (const sTemplatePicture &picture : qAsConst(m_creationHost->m_pictures)) {
            if (isTemplatePictureName(picture.fileName))
                chosen.append(picture);
        }
    }
    CDBCreatorManager::copyTemplatePictures(chosen, pictures);
    for (const imgFields &picture : qAsConst(m_templateFiles)) {
        // Names from a download are no paths: only picture names of the store.
        if (!isTemplatePictureName(picture.fileName)
            || CCollectionPair::existsOrLink(pictures + picture.fileName))
            continue;
        QFile out(pictures + picture.fileName);
        if (out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            out.write(picture.data);
            out.close();
        }
    }

    m_dataFile->fileName = targetInfo.fileName();
    m_dataFile->folder = targetInfo.absolutePath();
    OnOpenDoc(true);
    if (!isOpen())
        return giveUp();

    if (QListWidgetItem *item = dialog->m_iconList->currentItem()) {
        const QIcon icon = qvariant_cast<QIcon>(item->data(Qt::DecorationRole));
        if (!icon.isNull())
            m_doc->icon = icon.pixmap(96, 96).toImage();
    }
    m_doc->title = dialog->m_titleEdit->text();
    m_doc->identity = newCollectionIdentity();
    applyPictureOptions();

    OnLocalize();
    updateControlStatus(false);
    m_templateData.clear();
    m_templateFiles.clear();
    if (m_creationHost)
        m_creationHost->m_pictures.clear();
    // The collection is made and open either way: a failed save has shown
    // its message and leaves the collection marked modified.
    saveDocument(false);
    delete window;
    return true;
}

bool CVuzerized::OnLocalize()
{
    if (m_dataFile->isDocEmpty())
        return false;
    const QString language = m_settings->language;
    if (language.isEmpty() || language == QLatin1String("English"))
        return false;
    if (CInfoDlgWin::showAskMessageBox(tr_("Localize"), tr_("Localize to Current Language ?"),
                                       m_settings, this, nullptr)
        != 0)
        return false;

    for (int i = 0; i < m_doc->fields.size(); ++i) {
        CDataFile::sdtype &field = m_doc->fields[i];
        field.title = CTranslate::t(field.title);
        for (QString &value : field.values)
            value = CTranslate::t(value);
        if (field.type != CDataFile::DT_CATEGORY && field.type != CDataFile::DT_FIXEDCATEGORY)
            continue;
        for (CDataFile::slinedata *item : qAsConst(m_doc->items)) {
            if (!item || i >= item->values.size())
                continue;
            if (QString *text = item->values[i].text())
                *text = CTranslate::t(*text);
        }
    }
    m_dataFile->genLocalData();
    seamSubSorting();
    m_doc->properties[QStringLiteral("localized")] = QStringLiteral("true");
    return true;
}

QString CVuzerized::copyTargetFor(const QString &chosen)
{
    const QFileInfo info(chosen);
    const QString name = info.fileName();
    // A collection file picked in the chooser is that collection, saved over
    // in its place (after the questions of a copy onto another collection).
    if (info.isFile() && name.endsWith(kExt))
        return info.absoluteFilePath();
    QString target = info.absolutePath() + QLatin1Char('/') + name + QLatin1Char('/') + name;
    if (!target.endsWith(kExt))
        target += kExt;
    return target;
}

void CVuzerized::OnSaveCopy(bool isTemplate)
{
    QString start = CAppSettings::getDefaultDocFolder(QString());
    start.chop(1);
    // The chooser asks nothing about a file that exists: a collection
    // picked there gets this program's own questions (saveCopy), once.
    const QString chosen = pkGetSaveFileName(
        this, isTemplate ? tr_("Save Template") : tr_("Save as"), start,
        tr_("Veruz Pellinor Kavest Files") + QStringLiteral(" (*") + kExt + QLatin1Char(')'), nullptr,
        QFileDialog::DontConfirmOverwrite);
    if (chosen.size() < 3)
        return;
    saveCopy(copyTargetFor(chosen), isTemplate);
    update();
}

void CVuzerized::OnSaveTemplate()
{
    OnSaveCopy(true);
}

bool CVuzerized::saveCopy(const QString &target, bool isTemplate)
{
    if (m_dataFile->isDocEmpty())
        return false;
    auto refuse = [this](const QString &text) {
        CInfoDlgWin::showInfoMessageBox(tr_("Error"), text, m_settings, this);
        return false;
    };

    const QFileInfo targetInfo(target);
    const QString name = targetInfo.fileName();
    if (!CCollectionPaths::isPlainName(name) || !name.endsWith(kExt))
        return refuse(tr_("Wrong database file name!"));
    const QString folder = QDir::cleanPath(targetInfo.absolutePath());
    const QString file = folder + QLatin1Char('/') + name;
    const QString pictures = withoutSlash(CCollectionPaths::pictureFolder(file));
    const QString base = CCollectionPaths::baseName(file);

    // Neither the open collection itself, nor a place inside its picture
    // folder, nor a picture folder that holds the open collection.
    const QString open = m_dataFile->folder + QLatin1Char('/') + m_dataFile->fileName;
    const QString openFile = CCollectionPair::realPath(open);
    const QString openPictures =
        CCollectionPair::realPath(withoutSlash(CCollectionPaths::pictureFolder(open)));
    const QString realPictures = CCollectionPair::realPath(pictures);
    if (CCollectionPair::realPath(file) == openFile)
        return refuse(tr_("This is the open collection!") + QStringLiteral("\r\n")
                      + tr_("Use another file name!"));
    if (CCollectionPair::sameOrInside(CCollectionPair::realPath(folder), openPictures)
        || CCollectionPair::sameOrInside(openPictures, realPictures)
        || CCollectionPair::sameOrInside(openFile, realPictures))
        return refuse(tr_("The copy would overlap the open collection!") + QStringLiteral("\r\n")
                      + tr_("Use another file name!"));
    if (CCollectionPair::existsOrLink(folder) && !QFileInfo(folder).isDir())
        return refuse(tr_("Can't save DB!"));
    // Another program with that collection open would go on with its own
    // items, whose pictures stay: the open's question comes before anything
    // changes. A free lock is taken now, so no program opens the name
    // meanwhile.
    std::unique_ptr<CCollectionLock> lock;
    if (QFileInfo(folder).isDir() && !lockBeforeOpening(file, lock, true))
        return false;
    if (CCollectionPair::existsOrLink(file) || CCollectionPair::existsOrLink(pictures)) {
        if (CInfoDlgWin::showAskMessageBox(tr_("Warning"),
                                           tr_("Files or folders for new collection already exists!")
                                               + QStringLiteral("\r\n")
                                               + tr_("Would you like to replace them?"),
                                           m_settings, this, nullptr)
            != 0)
            return false;
    }

    m_statusWidget->addStatus(tr_("Saving database..."));
    // The copy is written from the collection in memory with its new
    // identity and title; the collection's own name, folders and picture
    // store stay as they are until the copy is in place. Its pictures go
    // into the copy's picture folder first, under numbers nobody took there
    // ("Save Template" takes those its default values and persons name).
    writeViewState();
    const QString identity = newCollectionIdentity();
    const QString title =
        m_doc->title + QLatin1Char(' ') + (isTemplate ? tr_("Template") : tr_("New"));
    const QString sourcePictures =
        withoutSlash(CCollectionPaths::pictureFolder(m_dataFile->folder + QLatin1Char('/') + m_dataFile->fileName));
    const QSet<int> ids = m_dataFile->writtenPictureIds(isTemplate);
    const int items = isTemplate ? 0 : m_doc->items.size();
    const QString keptIdentity = m_doc->identity;
    const QString keptTitle = m_doc->title;
    m_doc->identity = identity;
    m_doc->title = title;
    m_dataFile->markFieldsForWrite();
    CCollectionPlacement placement(file);
    placement.setLockQuestion([this](const QString &lockPath) { return mayGoOnWithoutSaveLock(lockPath); });
    bool placed = false;
    CDataFile *data = m_dataFile;
    runWithSaveProgress(tr_("Saving database..."), [&](CProgressSink *shown, const std::function<bool()> &takesInput) {
        CWorkerTask::run(
            [&](CProgressSink &progress) {
                placed = placement.placeWritten(
                    ids, sourcePictures, !isTemplate,
                    [data, isTemplate](QFile &out, const QHash<int, int> &numbers) {
                        QDataStream stream(&out);
                        stream.setVersion(QDataStream::Qt_4_6);
                        return data->writeCollection(stream, isTemplate, nullptr, &numbers);
                    },
                    [&identity, items](const QString &written) {
                        CDataFile::sDBFile header;
                        return CDataFile::loadDBPreview(written, header, QString()) && header.identity == identity
                               && header.itemCount == items;
                    },
                    &progress);
            },
            shown, takesInput, QStringLiteral("collection copy"));
    });
    m_doc->identity = keptIdentity;
    m_doc->title = keptTitle;
    if (!placed) {
        m_statusWidget->updateLastStatus(placement.canceled() ? tr_("Saving canceled") : tr_("Can't save DB!"));
        if (placement.canceled())
            return false;
        return refuse(CFailureReason::withReason(tr_("Can't save DB!"), placement.failureReason()));
    }

    if (!isTemplate) {
        // The copy is now the open collection, its pictures under the
        // numbers they have there.
        m_dataFile->renumberPictures(placement.renumbered());
        m_dataFile->fileName = name;
        m_dataFile->folder = folder;
        m_doc->identity = identity;
        m_doc->title = title;
        m_doc->baseName = base;
        m_localRes->docFolder = folder + QLatin1Char('/');
        m_storage->settings.imageFolder = pictures + QLatin1Char('/');
        m_storage->settings.thumbFolder =
            CStorage::thumbFolderFor(m_settings->userFolder, identity, base);
        QDir().mkpath(m_storage->settings.thumbFolder);
        m_localRes->modified = false;
        m_loadedFileName = name;
        m_loadedFolder = folder;
        m_pictureUse.reset(new CPictureFolderUse(m_storage->settings.imageFolder));
        noteCollectionOnDisk();
        // The copy's pictures have a cache folder of their own: what the
        // list and the item pane show is made for it.
        registerThumbnailsAgain();
        // The lock of the new name (taken before the copy), or a try now;
        // the old name's lock goes.
        if (lock && lock->held())
            m_collectionLock = std::move(lock);
        else
            followCollectionLock();
        m_settings->addDatabase(file, true);
    }
    m_statusWidget->updateLastStatus(tr_("Saving database...") + tr_("done"));
    tellPlaced(placement, tr_("The collection is saved."), m_settings, this);
    tellNoLocking();
    updateControlStatus(false);
    return true;
}

void CVuzerized::registerThumbnailsAgain()
{
    const QVector<QPair<int, int>> pairs = CDataFile::thumbnailPairs(m_doc->fields);
    QVector<QPair<int, QList<idNameImg>>> pictures;
    for (int i = 0; i < m_doc->items.size(); ++i) {
        const CDataFile::slinedata *item = m_doc->items.at(i);
        for (const QPair<int, int> &pair : pairs) {
            if (!item || pair.second >= item->values.size())
                continue;
            const SDTImageList *list = item->values.at(pair.second).imageList();
            if (list && !list->images.isEmpty())
                pictures.append(qMakePair(i, list->images));
        }
    }
    m_storage->registerThumbsAgain(pictures);
    update();
    if (m_itemPreview)
        m_itemPreview->updateDetails();
}
