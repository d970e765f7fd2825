// Automatic and manual backups of a collection, and restoring them.
//
// A backup is a folder holding a copy of the collection file and of its
// picture folder. Every backup and every restore is first built under a
// temporary name beside its final place and checked (the copied collection
// file must read as the same collection); only then are older backups
// rotated or the restored collection put in place. A failure therefore never
// costs the last good backup or the collection that was to be replaced.
//
// A backup's temporary folder is named like a collection ("~X-new.qvd"),
// which is what the folder guard of CDataFile lets us remove again; a
// restore puts the backup in the collection's place through
// CCollectionPlacement: its pictures are added beside the collection's own,
// and only the collection file is replaced.

#include "collections/collectionbackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "collection/collectionlock.h"
#include "collection/collectionpair.h"
#include "collection/collectionpaths.h"
#include "collection/collectionplacement.h"
#include "collection/collectionsavelock.h"
#include "collection/datafile.h"
#include "collection/picturefolderuse.h"
#include "platform/diskutils.h"
#include "settings/shownpaths.h"
#include "dialogs/infodlgwin.h"
#include "collection/storage.h"
#include "platform/systemsources.h"
#include "settings/failurereason.h"
#include "settings/translate.h"
#include "seams/uiseam.h"
#include "platform/workertask.h"
#include "widgets/progressdialog.h"

namespace {
const QLatin1String kExt(".qvd");

// Who asks before a known collection is replaced (see mayReplace).
const void *g_replaceHost = nullptr;
CCollectionBackup::ReplaceQuestion g_replaceQuestion;

QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

// text, and why (a failed write's reason line) under it when known.
void showError(CAppSettings *settings, const char *text, const QString &why = QString())
{
    CInfoDlgWin::showInfoMessageBox(tr_("Error"), CFailureReason::withReason(tr_(text), why), settings, nullptr);
}

// "/" separators, no doubled ones.
QString normalised(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.contains(QStringLiteral("//")))
        path.replace(QStringLiteral("//"), QStringLiteral("/"));
    return path;
}

// Whether target lies in (or is) the picture folder: a backup there would
// copy the folder into itself. Compared without regard to case, as written
// and with links resolved.
bool isInsidePictureFolder(const QString &target, const QString &pictureFolder)
{
    const QString written = QDir::cleanPath(QFileInfo(normalised(target)).absoluteFilePath());
    const QString folder = QDir::cleanPath(QFileInfo(normalised(pictureFolder)).absoluteFilePath());
    return CCollectionPair::sameOrInside(written, folder, false)
           || CCollectionPair::sameOrInside(CCollectionPair::realPath(target),
                                            CCollectionPair::realPath(pictureFolder), false);
}

// One backup (automatic or manual): the collection file and its picture
// folder copied into the folder target as name + ".qvd" and name, built as
// the folder work first. work and target must not exist.
// Clears a working name of the backup folder: a link someone left there goes
// itself (never what it points at); a folder goes through the folder guard.
bool clearWorkName(const QString &path)
{
    if (QFileInfo(path).isSymLink())
        return QFile::remove(path);
    return CDataFile::removeDir(path);
}

// why gets the reason line of a failure, found before the pieces go (a full
// disk has room again afterwards).
bool buildBackup(const QString &collectionFile, const QString &pictureFolder, const QString &work,
                 const QString &name, CAppSettings *settings, QString *why)
{
    if (!QDir().mkpath(work)) {
        *why = CFailureReason::ofWrite(work + QStringLiteral("/") + name);
        return false;
    }
    const QString base = work + QLatin1Char('/') + name;
    int error = 0;
    if (CCollectionPair::copy(collectionFile, pictureFolder, base + kExt, base, settings, &error))
        return true;
    *why = CFailureReason::ofWrite(base + kExt, error);
    CCollectionPair::remove(base + kExt, base);
    CDataFile::removeDir(work);
    return false;
}

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder;
}

// The collection file of the open collection; while none is open, the one
// the open-collection chooser points the collection object at (by its
// picture folder).
QString openCollectionPath(const CDataFile *data)
{
    if (!data->fileName.isEmpty() && !data->folder.isEmpty())
        return data->folder + QLatin1Char('/') + data->fileName;
    if (data->storage) {
        QString pictures = data->storage->settings.imageFolder;
        if (pictures.endsWith(QLatin1Char('/')))
            pictures.chop(1);
        if (!pictures.isEmpty())
            return pictures + kExt;
    }
    return QString();
}

bool manualBackupOf(CDataFile *data, const QString &collectionFile, const QString &targetFolder,
                    QString *made)
{
    CAppSettings *settings = data ? data->settings : nullptr;
    const QString base = CCollectionPaths::baseName(collectionFile);
    QString pictures = CCollectionPaths::pictureFolder(collectionFile);
    pictures.chop(1);
    const qint64 seconds = CSystemSources::currentMSecsSinceEpoch() / 1000;
    const QString name = base + QLatin1Char('_') + QString::number(seconds, 16);
    const QString target = normalised(targetFolder + QLatin1Char('/') + name + kExt + QLatin1Char('0'));

    if (base.isEmpty() || targetFolder.isEmpty() || !QDir::isAbsolutePath(target)
        || isInsidePictureFolder(target, pictures)) {
        showError(settings, "Wrong backup folder!");
        return false;
    }
    const QString work = normalised(targetFolder + QStringLiteral("/~") + name + QStringLiteral("-new")
                                    + kExt);
    // A backup of that name is there already (the same second): refused, no write failed.
    if (CCollectionPair::existsOrLink(target)) {
        showError(settings, "Can't create Backup!");
        return false;
    }
    QString why;
    if (!clearWorkName(work)) {
        showError(settings, "Can't create Backup!", CFailureReason::ofWrite(work));
        return false;
    }
    if (!buildBackup(collectionFile, pictures, work, name, settings, &why)) {
        showError(settings, "Can't create Backup!", why);
        return false;
    }
    if (!QDir().rename(work, target)) {
        why = CFailureReason::ofWrite(target);
        CDataFile::removeDir(work);
        showError(settings, "Can't create Backup!", why);
        return false;
    }
    if (made)
        *made = target;
    return true;
}
} // namespace

bool CCollectionBackup::checkForBackup(CDataFile *data)
{
    if (!data || !data->settings)
        return false;
    CAppSettings *settings = data->settings;
    if (settings->backupsKept <= 0 || data->fileName.isEmpty() || data->folder.isEmpty())
        return false;
    if (!data->doc.defaultLine || data->doc.defaultLine->values.isEmpty() || data->doc.items.isEmpty())
        return false;
    // Without a backup folder a backup is due: making it asks for one.
    if (settings->backupFolder.isEmpty())
        return true;
    settings->backupFolder = withSlash(settings->backupFolder);

    const QString base = CCollectionPaths::baseName(data->fileName);
    const QFileInfoList folders =
        QDir(settings->backupFolder)
            .entryInfoList(QStringList(base + kExt + QLatin1Char('*')),
                           QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    QDate latest(1900, 1, 1);
    const QString prefix = base + kExt;
    for (const QFileInfo &folder : folders) {
        if (!folder.fileName().startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QDate date = folder.lastModified().toLocalTime().date();
        if (date > latest)
            latest = date;
    }
    const QDate today = CSystemSources::currentDateTimeUtc().toLocalTime().date();
    return latest != today;
}

bool CCollectionBackup::doBackup(CDataFile *data)
{
    if (!data || !data->settings)
        return false;
    CAppSettings *settings = data->settings;
    const int kept = settings->backupsKept;
    if (kept <= 0)
        return true;
    if (data->fileName.isEmpty() || data->folder.isEmpty())
        return false;

    const QString collectionFile = data->folder + QLatin1Char('/') + data->fileName;
    const QString base = CCollectionPaths::baseName(collectionFile);
    QString pictures = CCollectionPaths::pictureFolder(collectionFile);
    pictures.chop(1);
    const QString folder = normalised(withSlash(settings->backupFolder));
    const QString prefix = folder + base + kExt;
    const QString target = prefix + QLatin1Char('0');

    // The checks come before anything on disk changes.
    if (settings->backupFolder.isEmpty() || base.isEmpty() || !QDir::isAbsolutePath(folder)
        || isInsidePictureFolder(target, pictures)) {
        showError(settings, "Wrong backup folder!");
        return false;
    }

    const QString work = folder + QLatin1Char('~') + base + QStringLiteral("-new") + kExt;
    const QString aside = folder + QLatin1Char('~') + base + QStringLiteral("-old") + kExt;
    if (!QDir().mkpath(folder) || !clearWorkName(work) || !clearWorkName(aside)) {
        showError(settings, "Can't create Backup!", CFailureReason::ofWrite(work));
        return false;
    }
    QString why;
    if (!buildBackup(collectionFile, pictures, work, base, settings, &why)) {
        showError(settings, "Can't create Backup!", why);
        return false;
    }

    // Rotate: the oldest kept backup steps aside until the new one is in place.
    CCollectionPair renames;
    bool ok = renames.rename(prefix + QString::number(kept - 1), aside);
    for (int k = kept - 2; ok && k >= 0; --k)
        ok = renames.rename(prefix + QString::number(k), prefix + QString::number(k + 1));
    ok = ok && renames.rename(work, target);
    if (!ok) {
        why = CFailureReason::ofWrite(target);
        renames.undo();
        CDataFile::removeDir(work);
        showError(settings, "Can't create Backup!", why);
        return false;
    }
    clearWorkName(aside);
    return true;
}

bool CCollectionBackup::manualBackup(CDataFile *data, const QString &targetFolder, QString *made)
{
    if (!data || data->fileName.isEmpty() || data->folder.isEmpty()) {
        showError(data ? data->settings : nullptr, "Can't create Backup!");
        return false;
    }
    return manualBackupOf(data, data->folder + QLatin1Char('/') + data->fileName, targetFolder, made);
}

bool CCollectionBackup::manualBackup(CDataFile *data, const QString &collectionFile,
                                     const QString &targetFolder, QString *made)
{
    return manualBackupOf(data, QFileInfo(collectionFile).absoluteFilePath(), targetFolder, made);
}

QString CCollectionBackup::readyBackupFolder(const CAppSettings *settings)
{
    if (!settings || settings->backupFolder.isEmpty() || !QDir::isAbsolutePath(settings->backupFolder))
        return QString();
    // The folder Preferences shows, where automatic backups go as well.
    if (!QDir().mkpath(settings->backupFolder))
        return QString();
    return settings->backupFolder;
}

int CCollectionBackup::restoreBackup(CDataFile *data, const QString &backupFile)
{
    if (!data || !data->settings)
        return -1;
    CAppSettings *settings = data->settings;
    const QFileInfo backupInfo(backupFile);
    const QString backupPath = backupInfo.absoluteFilePath();
    const QString backupName = CCollectionPaths::baseName(backupPath);
    QString backupPictures = CCollectionPaths::pictureFolder(backupPath);
    backupPictures.chop(1);
    // A manual backup's name carries "_" and its time.
    QString restoredName = backupName;
    if (backupName.lastIndexOf(QLatin1Char('_')) > 0)
        restoredName = backupName.left(backupName.lastIndexOf(QLatin1Char('_')));

    CDataFile::sDBFile header;
    if (!CDataFile::loadDBPreview(backupPath, header, QString()) || header.identity.isEmpty())
        return -1;

    // The known collections with the backup's identity.
    const QString openPath = CCollectionPair::realPath(openCollectionPath(data));
    int found = 0;
    QString lastFound;
    QString openFound;
    for (const QString &known : qAsConst(settings->knownCollections)) {
        CDataFile::sDBFile entry;
        if (!CDataFile::loadDBPreview(known, entry, QString()) || entry.identity != header.identity)
            continue;
        ++found;
        lastFound = known;
        if (!openPath.isEmpty() && CCollectionPair::realPath(known) == openPath)
            openFound = known;
    }

    QString targetFile;
    bool newFolder = false;
    if (found == 0) {
        const QString chosen = duCheckDir(pkGetExistingDirectory(
            nullptr, tr_("Select path to recovery"), QString(), QFileDialog::ShowDirsOnly));
        if (chosen.isEmpty())
            return -1;
        if (!QDir::isAbsolutePath(chosen) || !QFileInfo(chosen).isDir()) {
            showError(settings, "Can't restore Backup!");
            return -1;
        }
        const QString folder =
            CDataFile::getFreePath(QDir::cleanPath(chosen) + QLatin1Char('/') + restoredName) + kExt;
        targetFile = folder + QLatin1Char('/') + CCollectionPaths::baseName(folder) + kExt;
        newFolder = true;
    } else if (found == 1) {
        targetFile = lastFound;
    } else if (!openFound.isEmpty()) {
        targetFile = openFound;
    } else {
        return 1;
    }

    // The place comes from the collection's own path: an absolute folder, a
    // name, and (unless new) an existing collection file there.
    const QFileInfo targetInfo(targetFile);
    const QString folder = QDir::cleanPath(targetInfo.absolutePath());
    const QString name = CCollectionPaths::baseName(targetFile);
    targetFile = folder + QLatin1Char('/') + targetInfo.fileName();
    const QString targetPictures = folder + QLatin1Char('/') + name;
    const bool placeOk = QDir::isAbsolutePath(targetInfo.filePath()) && !name.isEmpty()
                         && folder != QLatin1String("/") && (newFolder || targetInfo.isFile());
    // Restoring a backup onto itself would destroy it.
    const bool overlaps =
        CCollectionPair::realPath(targetFile) == CCollectionPair::realPath(backupPath)
        || CCollectionPair::sameOrInside(CCollectionPair::realPath(targetPictures),
                                         CCollectionPair::realPath(backupPictures))
        || CCollectionPair::sameOrInside(CCollectionPair::realPath(backupPictures),
                                         CCollectionPair::realPath(targetPictures));
    if (!placeOk || overlaps) {
        showError(settings, "Can't restore Backup!");
        return -1;
    }
    // A new collection folder is made by the placement.
    if (newFolder && CCollectionPair::existsOrLink(folder)) {
        showError(settings, "Can't restore Backup!");
        return -1;
    }
    // Another program with the collection open is asked about first; the
    // lock is held until the backup is in place, so no program opens it
    // meanwhile.
    std::unique_ptr<CCollectionLock> lock;
    if (!newFolder && !mayReplace(targetFile, lock))
        return -1;
    // The backup's pictures come in beside the collection's own, then its
    // file takes the collection's name; a stop at any moment leaves one
    // whole collection there.
    CCollectionPlacement placement(targetFile);
    placement.setLockQuestion(
        [settings](const QString &lockPath) { return askGoOnWithoutSaveLock(lockPath, settings, nullptr); });
    bool restored = false;
    {
        CProgressDialog progress(tr_("Restoring..."), tr_("Cancel"), 0, 100, nullptr,
                                 Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        progress.setStyleSheet(settings->style ? settings->style->progressBarSheet : QString());
        progress.setWindowModality(Qt::ApplicationModal);
        progress.show();
        CWorkerTask::run(
            [&](CProgressSink &sink) { restored = placement.placeFile(backupPath, backupPictures, &sink); },
            &progress, [] { return true; }, QStringLiteral("backup restore"));
    }
    if (!restored) {
        if (!placement.canceled())
            showError(settings, "Can't restore Backup!", placement.failureReason());
        return -1;
    }
    tellPlaced(placement, tr_("The backup is restored."), settings, nullptr);

    if (newFolder)
        settings->knownCollections.append(targetFile);
    return 0;
}

bool CCollectionBackup::mayReplace(const QString &collectionFile, std::unique_ptr<CCollectionLock> &lock)
{
    if (g_replaceQuestion)
        return g_replaceQuestion(collectionFile, lock);
    lock.reset(new CCollectionLock(collectionFile));
    // A program that opened the collection anyway holds no lock, only the
    // use of its picture folder; a use that cannot be told may be one.
    const bool elsewhere = lock->take() == CCollectionLock::kHeldElsewhere
                           || CPictureFolderUse::othersUse(CCollectionPaths::pictureFolder(collectionFile))
                                  != CPictureFolderUse::kAlone;
    if (!lock->held() || elsewhere)
        lock.reset();
    return !elsewhere;
}

void CCollectionBackup::setReplaceQuestion(const void *host, const ReplaceQuestion &question)
{
    if (question) {
        g_replaceHost = host;
        g_replaceQuestion = question;
    } else if (g_replaceHost == host) {
        g_replaceHost = nullptr;
        g_replaceQuestion = nullptr;
    }
}

void CCollectionBackup::tellPlaced(const CCollectionPlacement &placement, const QString &done,
                                   CAppSettings *settings, QWidget *parent)
{
    if (placement.placedNotSynced())
        CInfoDlgWin::showInfoMessageBox(
            tr_("Warning"),
            CFailureReason::withReason(done + QStringLiteral("\r\n")
                                           + tr_("Its folder could not be synced to the disk."),
                                       placement.failureReason()),
            settings, parent);
    if (!placement.previousNotKept().isEmpty())
        CInfoDlgWin::showInfoMessageBox(
            tr_("Warning"),
            done + QStringLiteral("\r\n")
                + tr_("The earlier file was not kept: %1 is not a file this program may replace "
                      "(a folder, or another account's file).")
                      .arg(CShownPaths::path(placement.previousNotKept())),
            settings, parent);
    if (placement.keptApart().isEmpty())
        return;
    // Whose each file is that stayed in place of the incoming one: another
    // account's is no file of the user's.
    QStringList paths;
    for (const QString &file : placement.keptApart())
        paths << placement.targetPictures() + QLatin1Char('/') + file;
    CInfoDlgWin::showInfoMessageBox(
        tr_("Warning"),
        tr_("These attached files were not copied: files of the same names are there already, and stay.")
            + QStringLiteral("\r\n") + CShownPaths::list(paths, true),
        settings, parent);
}

bool CCollectionBackup::askGoOnWithoutSaveLock(const QString &lockPath, CAppSettings *settings, QWidget *parent)
{
    return CCollectionSaveLock::askOnWindowThread([&] {
        const QString text
            = tr_("Another program has held the save lock %1 for some seconds and does not let it go.")
                  .arg(CShownPaths::path(lockPath))
              + QStringLiteral("\r\n")
              + tr_("The collection file is replaced in one step, so saving without the lock loses nothing.")
              + QStringLiteral("\r\n") + tr_("Would you like to save without waiting for it?");
        return CInfoDlgWin::showAskMessageBox(tr_("Warning"), text, settings, parent, nullptr) == 0;
    });
}

void CCollectionBackup::showBackupMade(const QString &backup, bool unsaved, CAppSettings *settings, QWidget *parent)
{
    QString text = tr_("The backup was made in:") + QStringLiteral("\r\n") + QDir::toNativeSeparators(backup);
    if (unsaved)
        text += QStringLiteral("\r\n")
                + tr_("The backup holds the last saved version, without the unsaved changes");
    CInfoDlgWin::showInfoMessageBox(tr_("Backup"), text, settings, parent);
}
