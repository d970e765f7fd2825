// Saving: the safe save, the Save command, auto-save and the busy guard that
// keeps auto-save away from a collection while a command changes it.

#include "mainwindow/vuzerized.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>

#include <cerrno>
#include <climits>

#include "collection/collectionlock.h"
#include "collection/collectionsavelock.h"
#include "collection/collectionwritetask.h"
#include "collection/picturefolderuse.h"
#include "collection/storage.h"
#include "platform/fileidentity.h"
#include "itempane/itempreview.h"
#include "platform/filereplace.h"
#include "widgets/progressdialog.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/failurereason.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/statuswidget.h"
#include "settings/shownpaths.h"
#include "settings/translate.h"

namespace {
QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

// The auto-save interval in milliseconds; 0 for off. The settings file may
// hold any number of minutes.
int autoSaveInterval(int minutes)
{
    if (minutes <= 0)
        return 0;
    return int(qMin<qint64>(qint64(minutes) * 60000, INT_MAX));
}

// A save that takes longer than this shows its progress window.
const int kShowSaveProgressMs = 250;

// What the last save has to tell besides its outcome: said on the status
// line after the line of the save itself (tellNoLocking), which that line's
// update would otherwise replace.
QStringList g_saveNotices;
}

bool CVuzerized::saveDocument(bool withoutItems)
{
    m_saveCanceled = false;
    m_saveSkipped = false;
    m_saveLockBusy = false;
    const bool changedMeanwhile = m_saveTargetChanged;
    m_saveTargetChanged = false;
    // One save at a time: the one running writes what there is.
    if (m_saveRunning || m_dataFile->folder.isEmpty() || m_dataFile->fileName.isEmpty())
        return false;

    const QString prefix = m_dataFile->folder + QLatin1Char('/');
    const QString name = m_dataFile->fileName;
    const QString target = prefix + name;
    const QString previous = target + QStringLiteral(".000");
    // What is on disk now: the save replaces only this file.
    const CFileIdentity replaced = CFileIdentity::of(target);

    QDir().mkpath(QFileInfo(target).absolutePath());

    // A file this program cannot read back (another kind of file, or one of
    // a newer version) is never replaced.
    if (duExistsOrLink(target)) {
        QFile current(target);
        const int status = current.open(QIODevice::ReadOnly) ? headerStatus(current)
                                                             : CDataFile::kLoadNotCollection;
        current.close();
        if (status == CDataFile::kLoadNewerVersion) {
            showSaveError(loadRefusalText(status));
            return false;
        }
        if (status != CDataFile::kLoadOk) {
            // Say why, and offer to keep the work in memory under another name.
            const QString text = tr_("Can't save DB!") + QStringLiteral("\r\n")
                                 + tr_("The collection file on disk can no longer be read:")
                                 + QStringLiteral("\r\n") + loadRefusalText(status)
                                 + QStringLiteral("\r\n")
                                 + tr_("Would you like to save the collection under another name?");
            if (CInfoDlgWin::showAskMessageBox(tr_("Error"), text, m_settings, this, nullptr) != 0
                || withoutItems)
                return false;
            OnSaveCopy(false);
            // Saved under the new name when the copy became the open collection.
            return !m_localRes->modified;
        }
    }

    // Another program saved the collection since this one read or saved it
    // (a copy without items goes to a file of its own), or put another
    // collection in its place (Save as over it, a restore, a cloud
    // download): this one's items name its own pictures, which are still on
    // disk, so its save may replace that file, once the user says so.
    const bool otherSave = !withoutItems && (changedMeanwhile || m_versions.changedSince(target, replaced));
    if (otherSave && !mayReplaceOtherSave())
        return false;

    // An auto-save never waits for another program's save of the folder
    // (nor shows a window while it would): it tries again at the next round,
    // and goes on without the lock when the same lock is held then still.
    bool autoSaveGoesOn = false;
    if (m_autoSaving) {
        const QString lockPath = CCollectionSaveLock::lockPath(target);
        if (CCollectionSaveLock::heldElsewhere(target)) {
            autoSaveGoesOn = m_saveLockHeldAt == lockPath;
            if (!autoSaveGoesOn) {
                m_saveLockHeldAt = lockPath;
                m_saveLockBusy = true;
                return false;
            }
        } else {
            m_saveLockHeldAt.clear();
        }
    }

    // A temporary file of this save's own: another program saving the same
    // collection at the same moment writes into another.
    QFile file;
    int reason = 0;
    if (!CCollectionWriteTask::openTemporary(file, target, &reason)) {
        showSaveError(CFailureReason::withReason(tr_("Can't save DB!"), reason));
        return false;
    }

    writeViewState();
    const QString folder = QFileInfo(file).absolutePath() + QLatin1Char('/');
    m_dataFile->prepareSave(folder, name);

    CCollectionWriteTask::SJob job;
    job.file = &file;
    job.temporary = file.fileName();
    job.target = target;
    job.previous = previous;
    job.withoutItems = withoutItems;
    // The pictures written since the last save reach the disk before the
    // file that names them.
    job.syncFolder = m_storage->settings.imageFolder;
    job.syncFirst = m_storage->unsyncedPictures(job.syncFolder);
    // The clean-up keeps what the file the collection stands for refers to.
    job.ownName = withoutItems ? (m_savedFileName.isEmpty()
                                      ? QFileInfo(name).baseName() + QStringLiteral(".qvd")
                                      : m_savedFileName)
                               : name;
    job.checkTarget = !withoutItems;
    job.expected = replaced;
    // This program's version under other metadata (a touch) may still be
    // replaced; one another program saved only as it is now.
    if (!otherSave) {
        job.expectedContent = m_versions.content(target);
        job.namedBefore = m_versions.named(target);
    }
    // A lock held for seconds is asked about (a save that goes on loses
    // nothing: the file is replaced in one rename).
    job.lockWaitMs = m_autoSaving ? 0 : CCollectionSaveLock::askAfterMs();
    if (autoSaveGoesOn)
        job.lockQuestion = [](const QString &) { return true; };
    else if (!m_autoSaving)
        job.lockQuestion = [this](const QString &lockPath) {
            return mayGoOnWithoutSaveLock(lockPath);
        };
    // The picture folder exists now: this program's use of it counts from
    // here on (the collection may have had none when it was read).
    if (!withoutItems) {
        if (m_pictureUse && m_pictureUse->isFor(job.syncFolder))
            m_pictureUse->refresh();
        else
            m_pictureUse.reset(new CPictureFolderUse(job.syncFolder));
    }

    CCollectionWriteTask::SPlaced placed;
    CCollectionWriteTask::EResult result = CCollectionWriteTask::kWriteFailed;
    runWithSaveProgress(tr_("Saving database..."), [&](CProgressSink *shown, const std::function<bool()> &takesInput) {
        result = CCollectionWriteTask::run(*m_dataFile, job, shown, takesInput, &placed, &reason);
    });

    if (result == CCollectionWriteTask::kTargetChanged) {
        // Saved by another program while this one wrote: asked again.
        m_saveTargetChanged = true;
        return saveDocument(withoutItems);
    }
    if (result == CCollectionWriteTask::kCanceled) {
        m_saveCanceled = true;
        return false;
    }
    if (result == CCollectionWriteTask::kLockTimedOut && m_autoSaving) {
        m_saveLockBusy = true;
        return false;
    }
    if (result == CCollectionWriteTask::kLockTimedOut) {
        showSaveError(tr_("Can't save DB!") + QStringLiteral("\r\n")
                      + tr_("Another save in the collection's folder did not end in time."));
        return false;
    }
    if (result != CCollectionWriteTask::kSaved && result != CCollectionWriteTask::kSavedNotSynced) {
        showSaveError(CFailureReason::withReason(tr_("Can't save DB!"), reason));
        return false;
    }
    if (placed.withoutLock) {
        m_saveLockHeldAt.clear();
        g_saveNotices << tr_("Saved without the save lock %1, which another program holds.")
                             .arg(CShownPaths::path(CCollectionSaveLock::lockPath(target)));
    }
    if (!placed.previousNotKept.isEmpty())
        tellPreviousNotKept(placed.previousNotKept);
    m_storage->picturesSynced(job.syncFolder, job.syncFirst);
    // The pictures this run stored that the saved version names may be in
    // another program's hands from now on.
    const QSet<int> namedNow = m_dataFile->pictureIds();
    m_storage->picturesSaved(job.syncFolder, namedNow);
    if (result == CCollectionWriteTask::kSavedNotSynced) {
        // The file is in place: the save counts, but the user learns that a
        // power cut now could still bring the earlier version back.
        CInfoDlgWin::showInfoMessageBox(
            tr_("Warning"),
            CFailureReason::withReason(tr_("The collection is saved.") + QStringLiteral("\r\n")
                           + tr_("Its folder could not be synced to the disk."),
                       reason),
            m_settings, this);
    }

    if (withoutItems) {
        m_dataFile->fileName = m_savedFileName;
        m_dataFile->folder = m_savedFolder;
        m_doc->identity = m_savedIdentity;
        m_doc->title = m_savedTitle;
    } else {
        m_localRes->modified = false;
        m_loadedFileName = m_dataFile->fileName;
        m_loadedFolder = m_dataFile->folder;
        m_versions.noteSaved(target, placed.file, placed.content);
        m_versions.noteNamed(namedNow);
        // Saved: a skipped auto-save is no longer worth a word.
        if (!m_autoSaveSkipped.isEmpty()) {
            m_autoSaveSkipped.clear();
            update();
        }
        followCollectionLock();
    }

    updateControlStatus(false);
    return true;
}

void CVuzerized::runWithSaveProgress(
    const QString &label, const std::function<void(CProgressSink *shown, const std::function<bool()> &takesInput)> &work)
{
    // The work runs on a worker while the window paints; input waits until
    // the progress window (modal for the whole program) stands in front,
    // and nothing else may change the collection meanwhile: auto-save and
    // the quick search's pause hold off.
    CProgressDialog progress(label, tr_("Cancel"), 0, 100, this,
                             Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    progress.setStyleSheet(m_settings->style->progressBarSheet);
    progress.setWindowModality(Qt::ApplicationModal);
    bool progressShown = false;
    QTimer showLater;
    showLater.setSingleShot(true);
    connect(&showLater, &QTimer::timeout, &progress, [&progress, &progressShown] {
        progress.show();
        progressShown = true;
    });
    showLater.start(kShowSaveProgressMs);
    const bool wasBusy = m_busy;
    m_busy = true;
    m_saveRunning = true;
    const QSignalBlocker noAutoSave(m_autoSaveTimer);
    work(&progress, [&progressShown] { return progressShown; });
    m_saveRunning = false;
    m_busy = wasBusy;
    showLater.stop();
    progress.hide();
}

bool CVuzerized::mayReplaceOtherSave()
{
    if (m_autoSaving) {
        // Nobody is there to answer: the status line says why nothing was
        // saved, and the next Save asks.
        m_saveSkipped = true;
        return false;
    }
    const QString text = tr_("The collection was saved by another program since you opened it.")
                         + QStringLiteral("\r\n")
                         + tr_("Would you like to replace it with the collection open here?");
    if (CInfoDlgWin::showAskMessageBox(tr_("Warning"), text, m_settings, this, nullptr) == 0)
        return true;
    m_saveCanceled = true;
    return false;
}

bool CVuzerized::mayGoOnWithoutSaveLock(const QString &lockPath)
{
    return askGoOnWithoutSaveLock(lockPath, m_settings, this);
}

void CVuzerized::tellPreviousNotKept(const QString &keep)
{
    g_saveNotices << tr_("The previous version was not kept: %1 is not a file this program may "
                         "replace (a folder, or another account's file). The collection is saved.")
                         .arg(CShownPaths::path(keep));
}

QString CVuzerized::saveStatusText(const QString &started, bool saved) const
{
    if (saved)
        return started + tr_("done");
    if (m_saveSkipped)
        return started + tr_("skipped: the collection was saved by another program");
    if (m_saveLockBusy)
        return started + tr_("skipped: another program is saving in the collection's folder; "
                             "the next auto-save tries again");
    return m_saveCanceled ? tr_("Saving canceled") : tr_("Can't save DB!");
}

void CVuzerized::showAutoSaveSkipped(const QString &reason)
{
    m_autoSaveSkipped = reason;
    // The title is set when the window paints.
    update();
}

void CVuzerized::tellNoLocking()
{
    if (CCollectionSaveLock::takeNoLockingNotice())
        m_statusWidget->addStatus(
            tr_("The file system here keeps no locks: saves go on without one, and another "
                "program's save at the same moment is not held off."));
    const QString notPlain = CCollectionSaveLock::takeNotPlainFileNotice();
    if (!notPlain.isEmpty())
        m_statusWidget->addStatus(
            tr_("The save lock %1 is not a plain file: saves go on without it, and another "
                "program's save at the same moment is not held off.")
                .arg(QDir::toNativeSeparators(notPlain)));
    const QString unusable = CCollectionSaveLock::takeUnusableNotice();
    if (!unusable.isEmpty())
        m_statusWidget->addStatus(
            tr_("The save lock %1 cannot be opened here (another account's file): saves go on without "
                "it, and another program's save at the same moment is not held off.")
                .arg(QDir::toNativeSeparators(unusable)));
    for (const QString &notice : qAsConst(g_saveNotices))
        m_statusWidget->addStatus(notice);
    g_saveNotices.clear();
    tellFolderNotices();
}

void CVuzerized::tellFolderNotices()
{
    for (const CPictureFolderUse::SNotice &notice : CPictureFolderUse::takeNotices()) {
        const QString path = QDir::toNativeSeparators(notice.path);
        QString text;
        switch (notice.kind) {
        case CPictureFolderUse::kNumbersWithoutLock:
            text = tr_("Another program holds the number lock of the picture folder %1 and does "
                       "not let go: new pictures take their numbers without it.")
                       .arg(path);
            break;
        case CPictureFolderUse::kNoteNotPlainFile:
            text = tr_("The picture folder's note of the numbers it gave, %1, is not a plain "
                       "file: saves keep the pictures no item names any more.")
                       .arg(path);
            break;
        case CPictureFolderUse::kNoteNotWritable:
            // "Cannot be written" says it all unless the disk is full or failed.
            text = CFailureReason::withReason(
                tr_("The picture folder's note of the numbers it gave, %1, cannot be written: "
                    "saves keep the pictures no item names any more.")
                    .arg(path),
                notice.error == EACCES || notice.error == EPERM || notice.error == EROFS ? 0
                                                                                       : notice.error);
            break;
        case CPictureFolderUse::kNoteAtEnd:
            text = tr_("The picture folder's note of the numbers it gave, %1, names the last "
                       "number there is: new pictures are numbered after the pictures in the "
                       "folder, and saves keep the pictures no item names any more.")
                       .arg(path);
            break;
        case CPictureFolderUse::kLockFileNotPlainFile:
            text = tr_("The picture folder's lock file %1 is not a plain file: whether other "
                       "programs use the folder cannot be told.")
                       .arg(path);
            break;
        case CPictureFolderUse::kNoteNotPlausible:
            text = tr_("The picture folder's note of the numbers it gave, %1, names a number far above "
                       "the folder's pictures: new pictures are numbered after the pictures in the folder, "
                       "and saves keep the pictures no item names any more.")
                       .arg(CShownPaths::path(notice.path));
            break;
        case CPictureFolderUse::kNoteNotOwn:
            text = tr_("The picture folder's note of the numbers it gave, %1, is not a file of your own "
                       "that only you may write: new pictures are numbered after the pictures in the "
                       "folder, and saves keep the pictures no item names any more.")
                       .arg(CShownPaths::path(notice.path));
            break;
        }
        if (!text.isEmpty())
            m_statusWidget->addStatus(text);
    }
}

void CVuzerized::writeViewState()
{
    const QList<int> outer = m_outerSplitter->sizes();
    const QList<int> inner = m_innerSplitter->sizes();
    // The tree's width at text scale 1, the rest beside it.
    const int tree = treeWidthToStore(outer.value(0));
    const int rest = outer.value(0) + outer.value(1) - tree;
    const QStringList geometry = {QString::number(tree), QString::number(rest),
                                  QString::number(inner.value(0)), QString::number(inner.value(1))};
    m_doc->properties[QStringLiteral("Geometry")] = geometry.join(QLatin1Char('#'));
    m_doc->properties[QStringLiteral("StyleID")] = QString::number(m_settings->style->currentStyle);
    m_doc->rowHeight = m_rowHeight & 0xff;
    const int category = seamCategoryMenuIndex();
    m_doc->categoryField = category < 0 ? 0 : category;
    m_doc->sortState = seamSortIndicator();
}

void CVuzerized::showSaveError(const QString &text)
{
    CInfoDlgWin::showInfoMessageBox(tr_("Error"), text, m_settings, this);
}

bool CVuzerized::askToSaveChanges(const QString &text)
{
    if (m_dataFile->isDocEmpty() || !m_localRes->modified)
        return true;
    const int answer = CInfoDlgWin::showAskSaveChanges(tr_("Warning"), text, m_settings, this);
    if (answer == 0)
        return OnSaveDoc();
    return answer == -1;
}

bool CVuzerized::OnSaveDoc()
{
    if (m_dataFile->isDocEmpty())
        return true;
    // The quick-edit form's changes are saved with the rest.
    flushQuickEdit();
    m_statusWidget->addStatus(tr_("Saving database..."));
    const bool saved = saveDocument(false);
    m_statusWidget->updateLastStatus(saveStatusText(tr_("Saving database..."), saved));
    tellNoLocking();
    return saved;
}

void CVuzerized::OnAutoSave()
{
    m_dataFile->autoSavePending = false;
    m_statusWidget->addStatus(tr_("Auto saving..."));
    bool saved = true;
    if (!m_dataFile->isDocEmpty() && !m_dataFile->isNewDoc()) {
        m_autoSaving = true;
        saved = saveDocument(false);
        m_autoSaving = false;
    }
    m_statusWidget->updateLastStatus(saveStatusText(tr_("Auto saving..."), saved));
    if (!saved && m_saveSkipped)
        showAutoSaveSkipped(tr_("the collection was saved by another program"));
    else if (!saved && m_saveLockBusy)
        showAutoSaveSkipped(tr_("another program was saving in the collection's folder"));
    tellNoLocking();
    repaint();
}

void CVuzerized::OnSaveAfterClosing()
{
    m_dataFile->autoSavePending = true;
}

void CVuzerized::stopTmr()
{
    m_busy = true;
    disconnect(m_autoSaveTimer, &QTimer::timeout, this, &CVuzerized::OnAutoSave);
}

void CVuzerized::startTmr()
{
    if (seamQuickEditActive())
        return;
    m_busy = false;
    disconnect(m_autoSaveTimer, &QTimer::timeout, this, &CVuzerized::OnAutoSave);
    connect(m_autoSaveTimer, &QTimer::timeout, this, &CVuzerized::OnAutoSave);

    const int interval = autoSaveInterval(m_settings->autoSaveMinutes);
    if (m_dataFile->autoSavePending) {
        m_autoSaveTimer->stop();
        if (interval > 0)
            m_autoSaveTimer->start(interval);
        OnAutoSave();
    }
    // A new interval (Preferences) counts from now; an unchanged one runs
    // on, whatever suspended it meanwhile.
    if (!m_autoSaveTimer->isActive() || m_autoSaveTimer->interval() != interval) {
        m_autoSaveTimer->stop();
        if (interval > 0)
            m_autoSaveTimer->start(interval);
    }
}
