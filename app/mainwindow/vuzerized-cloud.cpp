// Cloud sync commands of the controller: sending the open collection as one
// packet and the sync dialog that imports one.
#include "mainwindow/vuzerized.h"

#include <QPushButton>

#include "cloud/dropboxauthbox.h"
#include "cloud/dropboxmanagerdlg.h"
#include "cloud/dropboxmanagerdlgwin.h"
#include "collection/datafile.h"
#include "dialogs/infodlgwin.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/translate.h"
#include "mainwindow/statuswidget.h"
#include "sync/cloudsettings.h"
#include "sync/dropboxmanager.h"
#include "sync/qdropbox.h"
#include "sync/qdropboxfile.h"
#include "widgets/progressdialog.h"

namespace {

// Sends the open collection to cloud storage and opens the dialog that restores one from there.
// Both commands first check that a usable service address is set, and stop the timers while their
// window is up. Sending goes through one manager object, made at the first send and kept in
// m_dropBox; its signals bring messages, reasons and an expired token back to the slots here. A
// renewed token leads from dropBoxTokenExpired through regDropBox into OnSendDropBox again.
QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

} // namespace

// Not a silent test: on an invalid address it shows the reason in a message box before returning
// false, so callers just return.
bool CVuzerized::cloudConfigured()
{
    QString error;
    if (CCloudSettings::serviceUrl(m_settings, &error).isValid())
        return true;
    CInfoDlgWin::showInfoMessageBox(tr_("Message"), error, m_settings, this);
    return false;
}

void CVuzerized::showCloudReason(const QString &reason)
{
    m_statusWidget->addStatus(tr_("Cloud storage:") + QLatin1Char(' ') + reason);
}

void CVuzerized::onSyncDropBox()
{
    // Without a usable service nothing else is worth asking.
    if (!cloudConfigured())
        return;
    const QString question = tr_("Your current database will be overwritten!") + QStringLiteral("\r\n")
                             + tr_("Would you like to proceed with previous DB restoration?");
    // Only 0 means go ahead; any other answer leaves the open collection untouched.
    if (CInfoDlgWin::showAskMessageBox(tr_("Warning"), question, m_settings, this, nullptr) != 0)
        return;
    stopTmr();
    CDropBoxManagerDlgWin *window = new CDropBoxManagerDlgWin(m_dataFile, m_settings, this);
    connect(window->m_pDlg, &CDropBoxManagerDlg::openCollection, this, [this]() { OnOpenDoc(true); });
    // The first listing ran while the window was made.
    for (const QString &reason : qAsConst(window->m_pDlg->m_reasons))
        showCloudReason(reason);
    // Connected after the loop above has shown the stored reasons; those found while the dialog
    // runs arrive through this signal.
    connect(window->m_pDlg, &CDropBoxManagerDlg::reasonFound, this, &CVuzerized::showCloudReason);
    pkExecDialog(window);
    startTmr();
    delete window;
}

void CVuzerized::OnSendDropBox()
{
    if (m_dataFile->isDocEmpty())
        return;
    if (!cloudConfigured())
        return;
    if (m_localRes->modified) {
        // "No" sends the file as last saved; a closed box sends nothing, and
        // neither does a save that failed (it has said why).
        const int answer = CInfoDlgWin::showAskSaveChanges(
            tr_("Warning"), tr_("Would you like to save changes before sending?"), m_settings, this);
        // 0 is yes and -1 is no; any other answer, such as 1, ends the command here.
        if (answer != 0 && answer != -1)
            return;
        if (answer == 0 && !OnSaveDoc())
            return;
    }
    // Stopped only after the last early return, so no path leaves the timers off.
    stopTmr();
    CProgressDialog progress(tr_("Uploading") + QStringLiteral("..."), tr_("Cancel"), 0, 100, this);
    progress.setWindowModality(Qt::WindowModal);
    if (m_settings->style)
        progress.setStyleSheet(m_settings->style->progressBarSheet);
    progress.setFixedSize(250, 110);
    QPushButton *cancel = new QPushButton(tr_("Cancel"), &progress);
    if (m_settings->style)
        m_settings->style->setWidgetStyle(cancel, 0, 24);
    cancel->setGeometry(160, 82, 80, 23);
    connect(cancel, &QPushButton::clicked, &progress, &CProgressDialog::cancel);
    progress.show();
    progress.setValue(0);

    // The manager outlives this call, so these connections are made once; repeating them at each
    // send would show every message twice at the second one.
    if (!m_dropBox) {
        m_dropBox = new CDropBoxManager(this);
        connect(m_dropBox, &CDropBoxManager::signalTokenExpired, this, &CVuzerized::dropBoxTokenExpired);
        connect(m_dropBox, &CDropBoxManager::complite, this, &CVuzerized::outMessageBox);
        connect(m_dropBox, &CDropBoxManager::error, this, &CVuzerized::outMessageBox);
        connect(m_dropBox, &CDropBoxManager::errorReason, this, &CVuzerized::showCloudReason);
    }
    // Belongs to this send alone, since the progress dialog lives on the stack; the handle lets it
    // be cut once the transfer call returns.
    const QMetaObject::Connection shown = connect(m_dropBox, &CDropBoxManager::progress, &progress,
                                                  QOverload<double>::of(&CProgressDialog::setValue));
    connect(cancel, &QPushButton::clicked, m_dropBox, &CDropBoxManager::cancelConnect);
    connect(&progress, &CProgressDialog::canceled, m_dropBox, &CDropBoxManager::cancelConnect);
    m_dropBox->init(m_dataFile);
    m_dropBox->msterSyncCyrBD();
    disconnect(shown);
    startTmr();
}

void CVuzerized::outMessageBox(QString mes)
{
    CInfoDlgWin::showInfoMessageBox(tr_("Message"), mes, m_settings, this);
}

// Accepting the box asks for a new token and sends again, refusing it cancels the transfer.
void CVuzerized::dropBoxTokenExpired(QString url)
{
    if (!m_dropBox)
        return;
    if (CDropBoxAuthBox::ask(CDropBoxAuthBox::controllerTexts(), url, m_settings, this))
        regDropBox();
    else
        m_dropBox->cancelConnect();
}

void CVuzerized::regDropBox()
{
    if (!m_dropBox)
        return;
    m_dropBox->reauthorize = false;
    m_dropBox->requestAccessToken();
    // Starts the whole command over, so the service check and, for a modified collection, the save
    // question run again with a new progress dialog.
    OnSendDropBox();
}
