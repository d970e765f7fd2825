// The version check and the self-update: asks the update server for the
// newest version, offers it, downloads the package into a private folder and
// hands it to the configured installer command.
#include "mainwindow/vuzerized.h"

#include <climits>

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include "dialogs/infodlgwin.h"
#include "online/downloader.h"
#include "online/updatecheck.h"
#include "settings/appsettings.h"
#include "settings/serviceaddresses.h"
#include "settings/translate.h"
#include "widgets/progressdialog.h"

namespace {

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
    m_autoUpdateCheck = true;
    checkForUpdates();
}

void CVuzerized::onUpdate()
{
    m_autoUpdateCheck = false;
    checkForUpdates();
}

void CVuzerized::checkForUpdates()
{
    const QString server =
        CServiceAddresses::address(m_settings, QLatin1String(CServiceAddresses::kUpdateServer));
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
    m_updateNam->get(request);
}

void CVuzerized::replyFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    const bool wasBusy = m_busy;
    stopTmr();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const CUpdateCheck::Answer answer = reply->error() == QNetworkReply::NoError && status < 400
                                            ? CUpdateCheck::readReply(reply->readAll())
                                            : CUpdateCheck::Ignored;
    if (answer != CUpdateCheck::Ignored)
        m_settings->lastUpdateCheck = QDateTime::currentDateTimeUtc();

    if (answer == CUpdateCheck::Newer) {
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
    } else if (answer == CUpdateCheck::UpToDate && !m_autoUpdateCheck) {
        CInfoDlgWin::showInfoMessageBox(CTranslate::t(QStringLiteral("Update")),
                                        CTranslate::t(QStringLiteral("Your software is up to date")),
                                        m_settings, this);
    }
    if (!wasBusy)
        startTmr();
}

void CVuzerized::OnDownloadUpdate()
{
    const QString installer =
        CServiceAddresses::address(m_settings, QLatin1String(CServiceAddresses::kUpdateInstaller));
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

    CDownloader downloader;
    // The package is run by the installer: it comes only over https.
    downloader.setSecureOnly(true);
    downloader.setTimeout(m_updateTimer.interval());
    connect(&downloader, &CDownloader::progress, this, &CVuzerized::setValueUpdateRpogress);
    const QMetaObject::Connection cancel =
        connect(m_progress, &CProgressDialog::canceled, &downloader, &CDownloader::cancel);
    m_progress->setWindowTitle(QString());
    m_progress->setLabelText(CTranslate::t(QStringLiteral("Downloading")) + QStringLiteral("..."));
    m_progress->setRange(0, 100);
    m_progress->setValue(0.0);
    m_progress->setEnabled(true);
    m_progress->show();

    QByteArray package;
    const bool fetched =
        downloader.get(QUrl(makerSiteUrl() + QLatin1String(CUpdateCheck::kPackagePath)), package);
    disconnect(cancel);
    m_progress->hide();

    bool installed = false;
    if (fetched) {
        // A private folder (mode 0700) that no other user can swap the package in.
        QTemporaryDir folder;
        const QString path = folder.path() + QLatin1Char('/') + QLatin1String(CUpdateCheck::kPackageName);
        QFile file(path);
        const bool stored = folder.isValid() && file.open(QIODevice::WriteOnly)
                            && file.write(package) == package.size() && file.flush();
        file.close();
        if (stored) {
            m_updatePackage = path;
            installed = installUpdate(path);
        } else {
            showUpdateError();
        }
    } else if (!downloader.isCancelled()) {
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
    connect(&installer, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
            &QEventLoop::quit);
    connect(&installer, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    installer.start(program, arguments);
    if (installer.waitForStarted()) {
        loop.exec();
        // A local loop returns at once while the program is quitting.
        if (installer.state() != QProcess::NotRunning)
            installer.waitForFinished(-1);
    }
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

void CVuzerized::setValueUpdateRpogress(qint64 bytes, qint64 bytesTotal)
{
    const int size = int(qBound<qint64>(0, bytesTotal + 1, INT_MAX));
    const int received = int(qBound<qint64>(0, bytes, INT_MAX));
    emit updateSize(size);
    emit loadedBytes(received);
    m_progress->setMaximum(qMax(size, received + 1));
    m_progress->setValue(double(received));
}
