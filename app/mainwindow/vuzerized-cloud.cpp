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
#include "sync/dropboxmanager.h"
#include "sync/qdropbox.h"
#include "sync/qdropboxfile.h"
#include "widgets/progressdialog.h"

namespace {

QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

} // namespace

void CVuzerized::onSyncDropBox()
{
    const QString question = tr_("Your current database will be overwritten!") + QStringLiteral("\r\n")
                             + tr_("Would you like to proceed with previous DB restoration?");
    if (CInfoDlgWin::showAskMessageBox(tr_("Warning"), question, m_settings, this, nullptr) != 0)
        return;
    stopTmr();
    CDropBoxManagerDlgWin *window = new CDropBoxManagerDlgWin(m_dataFile, m_settings, this);
    connect(window->m_pDlg, &CDropBoxManagerDlg::openCollection, this, [this]() { OnOpenDoc(true); });
    pkExecDialog(window);
    startTmr();
    delete window;
}

void CVuzerized::OnSendDropBox()
{
    if (m_dataFile->isDocEmpty())
        return;
    if (m_localRes->modified) {
        const int answer = CInfoDlgWin::showAskMessageBox(
            tr_("Warning"), tr_("Would you like to save changes before sending?"), m_settings, this,
            nullptr);
        if (answer == 0)
            OnSaveDoc();
    }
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

    if (!m_dropBox) {
        m_dropBox = new CDropBoxManager(this);
        connect(m_dropBox, &CDropBoxManager::signalTokenExpired, this, &CVuzerized::dropBoxTokenExpired);
        connect(m_dropBox, &CDropBoxManager::complite, this, &CVuzerized::outMessageBox);
        connect(m_dropBox, &CDropBoxManager::error, this, &CVuzerized::outMessageBox);
    }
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
    OnSendDropBox();
}
