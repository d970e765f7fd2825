// The version check and the self-update: asks the update server for the
// newest version, offers it, downloads the package into a private folder and
// hands it to the configured installer command.
#include "mainwindow/vuzerized.h"

#include <climits>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include "dialogs/infodlgwin.h"
#include "net/download.h"
#include "online/onlinelimits.h"
#include "online/updatecheck.h"
#include "settings/appsettings.h"
#include "settings/serviceaddresses.h"
#include "settings/translate.h"
#include "widgets/progressdialog.h"

namespace {

// An empty address stays empty, so it is still recognised as not configured; "a/b" becomes "a/b/",
// and "a/b/" is left as it is.
QString withSlash(QString address)
{
    if (!address.isEmpty() && !address.endsWith(QLatin1Char('/')))
        address += QLatin1Char('/');
    return address;
}

} // namespace

void CVuzerized::startUpdateCheckIfDue()
{
    // Nothing leaves the machine unless the user configured the server.
    if (CServiceAddresses::address(m_settings, QLatin1String(CServiceAddresses::kUpdateServer)).isEmpty())
        return;
    if (!CUpdateCheck::isDue(m_settings->updateInterval, m_settings->lastUpdateCheck,
                             QDateTime::currentDateTimeUtc()))
        return;
    // Set before the request starts, as replyFinished reads it later to decide whether a result
    // without a new version is shown.
    m_autoUpdateCheck = true;
    checkForUpdates();
}

// The check the user asks for runs whether or not one is due, and reports every result.
void CVuzerized::onUpdate()
{
    m_autoUpdateCheck = false;
    checkForUpdates();
}

void CVuzerized::checkForUpdates()
{
    const QString server =
        CServiceAddresses::address(m_settings, QLatin1String(CServiceAddresses::kUpdateServer));
    // The start-up check ends silently here; only a user who asked is told that no server is
    // configured.
    if (server.isEmpty()) {
        if (!m_autoUpdateCheck)
            CInfoDlgWin::showInfoMessageBox(
                CTranslate::t(QStringLiteral("Update")),
                CServiceAddresses::notConfiguredText(CTranslate::t(QStringLiteral("The update server"))),
                m_settings, this);
        return;
    }
    QNetworkRequest request(QUrl(withSlash(server) + QLatin1String(CUpdateCheck::kScript)));
    request.setRawHeader("User-Agent", "Check for updates");
    // A check still under way gives way to the new one.
    if (m_versionCheck) {
        // The order matters: a cancelled download that could still signal finished would run
        // replyFinished while m_versionCheck points to the old request.
        m_versionCheck->disconnect(this);
        m_versionCheck->cancel();
        m_versionCheck->deleteLater();
    }
    m_versionCheck = new CDownload(m_updateNam, COnlineLimits::current().versionCheck, this);
    connect(m_versionCheck, &CDownload::finished, this, &CVuzerized::replyFinished);
    m_versionCheck->start(request);
}

// Evaluates the version reply, offers a new version and reports the end of the check with
// updateCheckFinished.
void CVuzerized::replyFinished()
{
    CDownload *reply = m_versionCheck;
    if (!reply)
        return;
    // Cleared before any message box opens, because events run while a box is up and a new check
    // started then must not cancel this finished reply.
    m_versionCheck = nullptr;
    // The reply is only marked for deletion and outlives this call, so its result can still be
    // read below.
    reply->deleteLater();
    // Read before stopTmr, so that startTmr below runs only if the window was not busy already
    // when the reply came.
    const bool wasBusy = m_busy;
    stopTmr();

    const CDownload::Result &result = reply->result();
    const CUpdateCheck::Answer answer =
        result.ok() ? CUpdateCheck::readReply(result.body) : CUpdateCheck::Ignored;
    // Only an understood answer counts as a check. After a failed one the old time stays, so the
    // next check is not put off by a whole interval.
    if (answer == CUpdateCheck::UpToDate || answer == CUpdateCheck::Newer)
        m_settings->lastUpdateCheck = QDateTime::currentDateTimeUtc();

    if (answer == CUpdateCheck::Newer) {
        // Answer 1 downloads the package, 0 opens the download page, and anything else does
        // nothing.
        const int choice = CInfoDlgWin::showAskMessageUpdateInfo(
            QStringLiteral("Ostrel Veruz Pellinor Kavest ") + CTranslate::t(QStringLiteral("Update")),
            CTranslate::t(QStringLiteral("New version of Ostrel Veruz Pellinor Kavest available for download"))
                + QStringLiteral("\r\n") + CTranslate::t(QStringLiteral("Would you like to update?")),
            m_settings, this);
        if (choice == 1) {
            OnDownloadUpdate();
        } else if (choice == 0) {
            const QString page =
                CServiceAddresses::address(m_settings, QLatin1String(CServiceAddresses::kDownloadPage));
            if (page.isEmpty())
                CInfoDlgWin::showInfoMessageBox(
                    CTranslate::t(QStringLiteral("Update")),
                    CServiceAddresses::notConfiguredText(CTranslate::t(QStringLiteral("The download page"))),
                    m_settings, this);
            else
                openAddress(page);
        }
    } else if (!m_autoUpdateCheck) {
        // The user asked: every answer gets a word; the start-up check stays
        // silent.
        QString text;
        // An HTTP error means that the server did answer, so it is reported as a reply not
        // understood, with the reason added. Other failures count as not reachable.
        if (answer == CUpdateCheck::UpToDate)
            text = CTranslate::t(QStringLiteral("Your software is up to date"));
        else if (!result.ok() && result.outcome != CDownload::HttpError)
            text = CTranslate::t(QStringLiteral("The update server could not be reached.")) + QStringLiteral("\r\n")
                   + result.reason();
        else
            text = CTranslate::t(QStringLiteral("The update server's reply was not understood."))
                   + (result.ok() ? QString() : QStringLiteral("\r\n") + result.reason());
        CInfoDlgWin::showInfoMessageBox(CTranslate::t(QStringLiteral("Update")), text, m_settings, this);
    }
    if (!wasBusy)
        startTmr();
    emit updateCheckFinished();
}

// Downloads the package, runs the installer on it and closes the window if that worked. Everything
// happens within this call, because the package exists only as long as the local folder.
void CVuzerized::OnDownloadUpdate()
{
    const QString installer =
        CServiceAddresses::address(m_settings, QLatin1String(CServiceAddresses::kUpdateInstaller));
    // Both addresses are needed before anything is fetched; if both are missing, the message names
    // the maker's site.
    if (makerSiteUrl().isEmpty() || installer.isEmpty()) {
        CInfoDlgWin::showInfoMessageBox(
            CTranslate::t(QStringLiteral("Update")),
            CServiceAddresses::notConfiguredText(
                CTranslate::t(makerSiteUrl().isEmpty() ? QStringLiteral("The maker's site")
                                                       : QStringLiteral("The update installer"))),
            m_settings, this);
        return;
    }
    const bool wasBusy = m_busy;
    stopTmr();

    m_progress->setWindowTitle(QString());
    m_progress->setLabelText(CTranslate::t(QStringLiteral("Downloading")) + QStringLiteral("..."));
    // The progress window is a member and is used again, so its range and value are reset before
    // it is shown.
    m_progress->setRange(0, 100);
    m_progress->setValue(0.0);
    m_progress->setEnabled(true);
    m_progress->show();

    // A private folder (mode 0700) that no other user can swap the package
    // in; the package is streamed into it as it arrives. It comes only over
    // https (or from this machine), as the installer runs it.
    QTemporaryDir folder;
    const QString path = folder.path() + QLatin1Char('/') + QLatin1String(CUpdateCheck::kPackageName);
    CDownload download(nullptr, COnlineLimits::current().updatePackage);
    // The target must be known before start, as the data is written there while it arrives.
    download.setTargetFile(path);
    connect(&download, &CDownload::progress, this, &CVuzerized::setValueUpdateRpogress);
    const QMetaObject::Connection cancel =
        connect(m_progress, &CProgressDialog::canceled, &download, &CDownload::cancel);
    bool stored = false;
    if (folder.isValid()) {
        download.start(QUrl(makerSiteUrl() + QLatin1String(CUpdateCheck::kPackagePath)));
        stored = download.wait().ok();
    }
    // From here on the cancel button has no download to stop, and the installer's run should not
    // be affected by it.
    disconnect(cancel);
    m_progress->hide();

    bool installed = false;
    if (stored) {
        m_updatePackage = path;
        // Returns only when the installer has ended. That is necessary, as QTemporaryDir deletes
        // the folder with the package when this method returns.
        installed = installUpdate(path);
    } else if (download.result().outcome != CDownload::Cancelled) {
        showUpdateError();
    }

    if (!wasBusy)
        startTmr();
    // The new version starts with the next run.
    if (installed)
        window()->close();
}

bool CVuzerized::installUpdate(const QString &package)
{
    QString program;
    QStringList arguments;
    if (!CUpdateCheck::installerCommand(
            CServiceAddresses::address(m_settings, QLatin1String(CServiceAddresses::kUpdateInstaller)),
            package, program, arguments)) {
        showUpdateError();
        return false;
    }
    // An argument list, never a shell: the package path is passed as it is.
    QProcess installer;
    QEventLoop loop;
    // Both signals end the wait: finished for a normal or crashed run, errorOccurred for failures
    // that may come without finished. They are connected before start so that none is missed.
    connect(&installer, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
            &QEventLoop::quit);
    connect(&installer, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    installer.start(program, arguments);
    // If the program does not start, no finished signal follows and the loop would never end, so
    // it is entered only after a successful start.
    if (installer.waitForStarted()) {
        loop.exec();
        // A local loop returns at once while the program is quitting.
        if (installer.state() != QProcess::NotRunning)
            installer.waitForFinished(-1);
    }
    // UnknownError is the value QProcess holds as long as no error has occurred, so it means
    // success here. A crash or an exit code other than 0 counts as failure.
    const bool ok = installer.error() == QProcess::UnknownError
                    && installer.exitStatus() == QProcess::NormalExit && installer.exitCode() == 0;
    if (!ok)
        showUpdateError();
    return ok;
}

void CVuzerized::showUpdateError()
{
    CInfoDlgWin::showInfoMessageBox(CTranslate::t(QStringLiteral("Error")),
                                    CTranslate::t(QStringLiteral("Update error")), m_settings, this);
}

// The maximum is kept one above the bytes received. For 300 of 1000 bytes it is 1001; with the
// total unknown, given as -1, size is 0 and the maximum becomes 301.
void CVuzerized::setValueUpdateRpogress(qint64 bytes, qint64 bytesTotal)
{
    const int size = int(qBound<qint64>(0, bytesTotal + 1, INT_MAX));
    const int received = int(qBound<qint64>(0, bytes, INT_MAX));
    emit updateSize(size);
    emit loadedBytes(received);
    m_progress->setMaximum(qMax(size, received + 1));
    m_progress->setValue(double(received));
}
