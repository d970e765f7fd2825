// The backup commands of the main window: the automatic backup of the open
// road, "Backup now" and the backup manager. The backups themselves are
// made and restored by CCollectionBackup.

#include "mainwindow/vuzerized.h"

#include <QDir>

#include "settings/appsettings.h"
#include "collection/collectionlock.h"
#include "collection/collectionpair.h"
#include "collections/backupmanagerdlg.h"
#include "collections/backupmanagerdlgwin.h"
#include "platform/diskutils.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/statuswidget.h"
#include "settings/translate.h"
#include "seams/uiseam.h"

namespace {
QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}
} // namespace

bool CVuzerized::mayReplaceCollection(const QString &file, std::unique_ptr<CCollectionLock> &lock)
{
    // The lock this program holds for its open collection: no other
    // program holds it, though one may have opened the collection anyway.
    if (m_collectionLock && m_collectionLock->held()
        && CCollectionPair::realPath(m_collectionLock->collectionFile())
               == CCollectionPair::realPath(file)) {
        return !isUsedElsewhere(file) || askToReplaceUsedCollection(file);
    }
    return lockBeforeOpening(file, lock, true);
}

void CVuzerized::runAutomaticBackup()
{
    if (!checkForBackup(m_dataFile))
        return;
    while (!doBackup(m_dataFile)) {
        if (CInfoDlgWin::showAskBokupFolder(tr_("Backup folder"), m_settings, nullptr) != 0)
            break;
    }
}

void CVuzerized::manualBackupNow()
{
    // A backup copies the file on disk: unsaved changes are saved first
    // ("Yes"), or left out knowingly ("No"); a closed box cancels.
    bool unsaved = false;
    if (!m_dataFile->isDocEmpty() && m_localRes->modified) {
        const int answer = CInfoDlgWin::showAskSaveChanges(
            tr_("Warning"),
            tr_("The collection has unsaved changes.") + QStringLiteral("\r\n")
                + tr_("Would you like to save them before the backup?"),
            m_settings, this);
        if (answer == 0 && !OnSaveDoc())
            return;
        if (answer != 0 && answer != -1)
            return;
        unsaved = answer == -1;
    }
    const QString folder = duCheckDir(pkGetExistingDirectory(
        this, tr_("Backup"), pkChooserStartFolder(readyBackupFolder(m_settings)), QFileDialog::ShowDirsOnly));
    if (folder.isEmpty())
        return;
    m_statusWidget->addStatus(tr_("Backing up database..."));
    QString backup;
    const bool made = manualBackup(m_dataFile, folder, &backup);
    m_statusWidget->updateLastStatus(tr_("Backing up database...")
                                     + (made ? tr_("done") + QStringLiteral(": ")
                                                   + QDir::toNativeSeparators(folder)
                                             : tr_("failed")));
    if (!made)
        return;
    if (unsaved)
        m_statusWidget->addStatus(tr_("The backup holds the last saved version, without the unsaved changes"));
    showBackupMade(backup, unsaved, m_settings, this);
}

void CVuzerized::OnBackupManager()
{
    stopTmr();
    // Changes the user wanted kept and that could not be saved (or a box
    // closed without an answer) are not put at risk by a restore.
    if (!askToSaveChanges(tr_("All unsaved data will be lost!") + QStringLiteral("\r\n")
                          + tr_("Would you like to save changes?"))) {
        startTmr();
        return;
    }
    CBackupManagerDlgWin *window = new CBackupManagerDlgWin(m_dataFile, m_settings, this);
    window->m_pDlg->checkDir(QString());
    pkExecDialog(window);
    const int result = window->m_pDlg->m_result;
    delete window;
    if (result != 0) {
        // The restored file replaced the one on disk: read it again.
        if (!m_dataFile->isDocEmpty())
            OnOpenDoc(true);
        m_statusWidget->addStatus(tr_("Backup database restored!"));
    }
    startTmr();
}
