// A collection replaced under this program by another program's swap (Save
// as over it, a restore, a cloud download): its own pictures shown from
// where the swap kept them, the state said until it is saved or left, and
// the save that puts its own pair back.

#include "mainwindow/vuzerized.h"

#include <QDir>
#include <QFileInfo>

#include "collection/collectionpaths.h"
#include "collection/collectionswap.h"
#include "collection/keptaside.h"
#include "collection/picturefolderuse.h"
#include "collection/storage.h"
#include "dialogs/infodlgwin.h"
#include "itempane/itempreview.h"
#include "mainwindow/statuswidget.h"
#include "settings/failurereason.h"
#include "settings/translate.h"

namespace {
QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

// How often the window looks whether its pair was replaced: one look at the
// picture folder's name.
const int kPairCheckMs = 2000;
} // namespace

void CVuzerized::notePictureFolder()
{
    m_pairReplaced = false;
    m_pairReplacedTold = false;
    const QString aside = m_ownPicturesAside;
    m_ownPicturesAside.clear();
    m_pictureFolderName = m_storage->settings.imageFolder.isEmpty()
                              ? QString()
                              : QDir::cleanPath(m_storage->settings.imageFolder);
    m_pictureFolderRead =
        m_pictureFolderName.isEmpty() ? CFileIdentity() : CFileIdentity::ofEntry(m_pictureFolderName);
    // The pictures kept aside for this program go once no program uses
    // them (this one let go of them before).
    if (!aside.isEmpty())
        CKeptAside::dropUnused(QFileInfo(aside).absolutePath());
    if (m_pictureFolderName.isEmpty()) {
        if (m_pairCheckTimer)
            m_pairCheckTimer->stop();
        return;
    }
    if (!m_pairCheckTimer) {
        m_pairCheckTimer = new QTimer(this);
        m_pairCheckTimer->setInterval(kPairCheckMs);
        connect(m_pairCheckTimer, &QTimer::timeout, this, [this] {
            // Never while a command or a save works with the store.
            if (m_busy || m_saveRunning || m_dataFile->isDocEmpty())
                return;
            const bool was = m_pairReplaced;
            const QString aside = m_ownPicturesAside;
            if (checkPairReplaced() && (!was || aside != m_ownPicturesAside))
                update();
        });
    }
    if (!m_pairCheckTimer->isActive())
        m_pairCheckTimer->start();
}

bool CVuzerized::checkPairReplaced()
{
    if (!m_pairReplaced) {
        if (m_pictureFolderName.isEmpty() || !m_pictureFolderRead.exists)
            return false;
        // The folder this program read its pictures from, by device and
        // inode (pictures come and go in it; a swap puts another folder
        // there).
        const CFileIdentity now = CFileIdentity::ofEntry(m_pictureFolderName);
        if (!now.exists || (now.device == m_pictureFolderRead.device && now.inode == m_pictureFolderRead.inode))
            return false;
        m_pairReplaced = true;
        m_pairReplacedTold = false;
    }
    if (m_ownPicturesAside.isEmpty()) {
        const QString aside = CKeptAside::find(QFileInfo(m_pictureFolderName).absolutePath(),
                                               m_pictureFolderRead, m_pictureUse.get());
        if (!aside.isEmpty()) {
            m_ownPicturesAside = aside;
            m_pairReplacedTold = false;
            // Its use first, on the very locks' file held until now.
            m_pictureUse.reset(new CPictureFolderUse(aside));
            m_storage->settings.imageFolder = aside + QLatin1Char('/');
            // What the list and the item pane show comes from there.
            registerThumbnailsAgain();
        }
    }
    if (!m_pairReplacedTold && !m_tellAfterSave)
        tellPairReplaced();
    return true;
}

void CVuzerized::tellPairReplaced()
{
    m_pairReplacedTold = true;
    m_statusWidget->addStatus(
        m_ownPicturesAside.isEmpty()
            ? tr_("The collection was replaced by another program, and the pictures of the collection open "
                  "here are no longer on disk")
            : tr_("The collection was replaced by another program: the pictures of the collection open here "
                  "were kept aside and are shown from there; saving it asks whether to put it back"));
}

QString CVuzerized::ownPicturesGoneText() const
{
    return tr_("The collection was replaced by another program, and the pictures of the collection open here "
               "are no longer on disk: saved, its items would show the pictures of the collection that "
               "replaced it.");
}

bool CVuzerized::putBackOwnPair()
{
    const QString name = m_dataFile->fileName;
    const QString folder = QDir::cleanPath(m_dataFile->folder);
    const QString file = folder + QLatin1Char('/') + name;
    QString pictures = CCollectionPaths::pictureFolder(file);
    while (pictures.endsWith(QLatin1Char('/')))
        pictures.chop(1);
    auto failed = [this](const QString &reason) {
        showSaveError(CFailureReason::withReason(tr_("Can't save DB!"), reason));
        return false;
    };
    if (m_ownPicturesAside.isEmpty())
        return failed(ownPicturesGoneText());
    // Another collection keeping its pictures in the same folder would be
    // left naming this collection's pictures.
    const QStringList sharing = CCollectionSwap::sharingCollections(file);
    if (!sharing.isEmpty())
        return failed(tr_("Another collection keeps its pictures in the same folder:") + QStringLiteral("\r\n")
                      + QDir::toNativeSeparators(sharing.join(QStringLiteral("\r\n"))));

    // The pair is built under work names beside its place and swapped in,
    // as a "Save as" over the collection is: its file as it is open here,
    // its pictures copied from where they were kept.
    CCollectionSwap swap(file, pictures);
    if (!swap.begin())
        return failed(swap.failureReason());
    writeViewState();
    const QString reason = writeCollectionAs(swap.workFile(), folder, name, m_doc->identity, m_doc->title, false);
    if (!reason.isEmpty())
        return failed(reason);
    int pictureError = 0;
    if (!CDataFile::cpDirInto(m_ownPicturesAside, swap.workPictures(), nullptr, nullptr, &pictureError))
        return failed(CFailureReason::ofWrite(swap.workPictures() + QStringLiteral("/img"), pictureError));
    CDataFile::sDBFile header;
    if (!CDataFile::loadDBPreview(swap.workFile(), header, QString()) || header.identity != m_doc->identity
        || header.itemCount != m_doc->items.size())
        return failed(CFailureReason::ofWrite(file));
    if (!swap.commit())
        return failed(swap.failureReason());

    // The collection's own pair again: what the store shows and stores is
    // there, and the folder it was kept in goes once no program uses it.
    m_storage->settings.imageFolder = pictures + QLatin1Char('/');
    m_pictureUse.reset(new CPictureFolderUse(m_storage->settings.imageFolder));
    m_storage->picturesSaved(m_storage->settings.imageFolder, m_dataFile->pictureIds());
    m_localRes->modified = false;
    noteCollectionOnDisk();
    notePictureFolder();
    registerThumbnailsAgain();
    followCollectionLock();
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
