// The add-on refresh: the parser bundle of the web look-up and the item-view
// templates with their pictures, fetched from the add-on server at start-up
// and by "Update Add-ons". The chained requests run on the add-on network
// access; template pages and pictures are fetched one by one.
#include "mainwindow/vuzerized.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

#include "dialogs/infodlgwin.h"
#include "itempane/templatemenu.h"
#include "lookup/parserbundlereader.h"
#include "online/addonindex.h"
#include "online/downloader.h"
#include "settings/appsettings.h"
#include "settings/serviceaddresses.h"
#include "settings/translate.h"
#include "widgets/progressdialog.h"

namespace {

// Index files and bundles are small; a reply larger than this is not one.
const qint64 kMaxAddOnBytes = 64 * 1024 * 1024;
const char kBundleName[] = "parser.prb";

QString userDataFolder(const CAppSettings *settings)
{
    return settings->userFolder + QStringLiteral("/OstrelPK");
}

bool goodReply(QNetworkReply *reply)
{
    if (!reply || reply->error() != QNetworkReply::NoError)
        return false;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return !status.isValid() || status.toInt() < 400;
}

// Writes bytes to path in one step: the old file stays until the new one is
// complete.
bool saveWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool isBundle(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    scriptStruct bundle;
    return CParserBundleReader::read(&buffer, bundle) && !bundle.sections.isEmpty();
}

QString encodedName(const QString &name)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

} // namespace

QString CVuzerized::addOnRoot() const
{
    QString root = CServiceAddresses::address(m_settings, QLatin1String(CServiceAddresses::kAddOnServer));
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

QString CVuzerized::templateStagingFolder() const
{
    return userDataFolder(m_settings) + QStringLiteral("/templatePreview.staging.qvd/");
}

void CVuzerized::onForcedUpdate()
{
    m_forcedAddOnUpdate = true;
    if (addOnRoot().isEmpty()) {
        // Nothing leaves the machine without a configured server.
        CInfoDlgWin::showInfoMessageBox(
            CTranslate::t(QStringLiteral("Update Add-ons")),
            CServiceAddresses::notConfiguredText(CTranslate::t(QStringLiteral("The add-on server"))),
            m_settings, this);
        return;
    }
    onUpdateAddOns();
}

void CVuzerized::onUpdateAddOns()
{
    const QString root = addOnRoot();
    if (root.isEmpty())
        return;
    abortAddOnRequests();
    m_downloadTimer.stop();
    m_addOnRunning = true;
    m_installedTemplates =
        QDir(CTemplateMenu::templateFolder(m_settings)).entryList(QStringList(QStringLiteral("*.html")),
                                                                 QDir::Files);
    // The index request has no time-out: it decides whether anything follows.
    sendAddOnRequest(root + QLatin1String(CAddOnIndex::kParserFolder) + QLatin1String(CAddOnIndex::kIndexName),
                     AddOnParserIndex, false);
}

void CVuzerized::sendAddOnRequest(const QString &url, AddOnStage stage, bool timed)
{
    m_addOnStage = stage;
    QNetworkReply *reply = m_addOnNam->get(QNetworkRequest(QUrl(url)));
    m_addOnReply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (reply != m_addOnReply)
            return;
        if (received > kMaxAddOnBytes) {
            reply->abort();
            return;
        }
        // Silence ends a request, not a slow but steady one.
        if (m_downloadTimer.isActive())
            m_downloadTimer.start();
    });
    if (timed)
        m_downloadTimer.start();
}

void CVuzerized::onAddOnReplyFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    // A reply of an aborted or earlier run.
    if (reply != m_addOnReply)
        return;
    m_addOnReply = nullptr;
    switch (m_addOnStage) {
    case AddOnParserIndex:
        slotRepFinPars(reply);
        break;
    case AddOnBundle:
        slotLoadParsersList(reply);
        break;
    case AddOnTemplateIndex:
        slotLoadItemTemplates(reply);
        break;
    default:
        break;
    }
}

void CVuzerized::slotRepFinPars(QNetworkReply *reply)
{
    m_downloadTimer.stop();
    m_addOnCancelled = false;
    CAddOnIndex::sParserOffer offer;
    if (!goodReply(reply) || !CAddOnIndex::readParserIndex(reply->readAll(), offer)) {
        // No index, no change: the run ends without a word.
        m_addOnStage = AddOnIdle;
        m_addOnRunning = false;
        return;
    }

    // A newer bundle shipped with the program replaces the user's, and so
    // does any good one when the user's no longer reads.
    const QString userFolder = userDataFolder(m_settings);
    const QString shippedFolder = m_settings->templatesFolder + QStringLiteral("parsers");
    const scriptStruct shipped = CParserBundleReader::readFolder(shippedFolder);
    scriptStruct user = CParserBundleReader::readFolder(userFolder);
    const bool userDamaged = user.sections.isEmpty();
    if (!shipped.sections.isEmpty()
        && (userDamaged
            || (user.bundleKind == shipped.bundleKind
                && CAddOnIndex::compareVersions(user.bundleVersion, shipped.bundleVersion) < 0))) {
        QFile file(shippedFolder + QLatin1Char('/') + shipped.fileName);
        if (file.open(QIODevice::ReadOnly) && installParserBundle(file.readAll()))
            user = CParserBundleReader::readFolder(userFolder);
    }

    const bool upToDate = offer.version == user.bundleVersion && offer.kind == user.bundleKind
                          && !user.sections.isEmpty();
    m_parserQueue.clear();
    if (CAddOnIndex::isPlainName(offer.fileName))
        m_parserQueue.append(offer.fileName);

    if ((upToDate && !m_forcedAddOnUpdate) || m_parserQueue.isEmpty()) {
        requestTemplateIndex();
        return;
    }
    if (m_addOnCancelled)
        return;
    m_progress->setWindowTitle(CTranslate::t(QStringLiteral("Updating")) + QStringLiteral("..."));
    m_progress->setLabelText(CTranslate::t(QStringLiteral("Updating")) + QStringLiteral("..."));
    m_progress->setRange(0, 100);
    setAddOnProgress(0);
    m_progress->show();
    slotLoadParsersList(nullptr);
}

void CVuzerized::slotLoadParsersList(QNetworkReply *reply)
{
    m_downloadTimer.stop();
    if (m_addOnCancelled)
        return;
    if (!reply) {
        if (m_parserQueue.isEmpty()) {
            requestTemplateIndex();
            return;
        }
        const QString url =
            addOnRoot() + QLatin1String(CAddOnIndex::kParserFolder) + encodedName(m_parserQueue.first());
        m_parserQueue.clear();
        // The bundle holds scripts the look-up runs: it comes only over https
        // (or from this machine).
        if (!CDownloader::isSecureAddress(QUrl(url))) {
            requestTemplateIndex();
            return;
        }
        sendAddOnRequest(url, AddOnBundle, true);
        return;
    }

    const QByteArray body = goodReply(reply) ? reply->readAll() : QByteArray();
    setAddOnProgress(50);
    QCoreApplication::processEvents();
    if (m_addOnCancelled)
        return;
    // Only a body that reads as a bundle replaces the user's; an error page or
    // a cut file keeps it.
    if (isBundle(body)) {
        m_parserFiles.append(body);
        if (!installParserBundle(body)) {
            slotDownloadDataClose();
            return;
        }
    }
    if (!m_addOnCancelled)
        requestTemplateIndex();
}

bool CVuzerized::installParserBundle(const QByteArray &bytes)
{
    const QString folder = userDataFolder(m_settings);
    if (!QDir().mkpath(folder))
        return false;
    const QString target = folder + QLatin1Char('/') + QLatin1String(kBundleName);
    if (!saveWhole(target, bytes))
        return false;
    // The reader takes the first "parser.prb" in any letter case: drop the
    // others so the new one is the one read.
    const QStringList variants = QDir(folder).entryList(QStringList(QLatin1String(kBundleName)),
                                                        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : variants) {
        if (name != QLatin1String(kBundleName) && !QFile::remove(folder + QLatin1Char('/') + name))
            return false;
    }
    return true;
}

void CVuzerized::requestTemplateIndex()
{
    if (m_addOnCancelled)
        return;
    sendAddOnRequest(addOnRoot() + QLatin1String(CAddOnIndex::kTemplateFolder)
                         + QLatin1String(CAddOnIndex::kIndexName),
                     AddOnTemplateIndex, true);
}

void CVuzerized::slotLoadItemTemplates(QNetworkReply *reply)
{
    m_downloadTimer.stop();
    if (m_addOnCancelled)
        return;
    m_addOnStage = AddOnTemplates;
    const QList<CAddOnIndex::sTemplateEntry> entries =
        goodReply(reply) ? CAddOnIndex::readTemplateIndex(reply->readAll()) : QList<CAddOnIndex::sTemplateEntry>();

    // Only pages the folder does not have yet (every page when forced), and
    // only names that stay inside the template folder.
    const bool forced = m_forcedAddOnUpdate;
    QList<CAddOnIndex::sTemplateEntry> fresh;
    for (const CAddOnIndex::sTemplateEntry &entry : entries) {
        if (!CTemplateMenu::isTemplateName(entry.fileName) || !CAddOnIndex::isPlainName(entry.fileName))
            continue;
        if (!forced && m_installedTemplates.contains(entry.fileName))
            continue;
        fresh.append(entry);
    }
    if (forced)
        m_installedTemplates.clear();
    if (fresh.isEmpty()) {
        finishAddOnRun();
        return;
    }

    // A forced update fills a folder of its own and swaps it in at the end,
    // so a cut run keeps the templates the user had.
    const QString folder = forced ? templateStagingFolder() : CTemplateMenu::templateFolder(m_settings);
    // The folder guard knows folders by their names, without a final "/".
    QString bareFolder = folder;
    bareFolder.chop(1);
    if (forced)
        CDataFile::removeDir(bareFolder);
    if (!QDir().mkpath(folder)) {
        finishAddOnRun();
        return;
    }

    double share = 0.0;
    if (m_progress->isVisible()) {
        setAddOnProgress(50);
        QCoreApplication::processEvents();
        share = 50.0 / fresh.size();
    } else {
        m_progress->setWindowTitle(CTranslate::t(QStringLiteral("Updating")) + QStringLiteral("..."));
        m_progress->setLabelText(CTranslate::t(QStringLiteral("Updating")) + QStringLiteral("..."));
        m_progress->setRange(0, 100);
        m_progress->show();
        // The count starts below the first step, as the window showed no
        // value yet.
        setAddOnProgress(10);
        m_addOnProgressValue = -1;
        QCoreApplication::processEvents();
        share = 100.0 / fresh.size();
    }
    double running = m_addOnProgressValue;

    const QString root = addOnRoot() + QLatin1String(CAddOnIndex::kTemplateFolder);
    for (const CAddOnIndex::sTemplateEntry &entry : fresh) {
        if (m_addOnCancelled)
            break;
        const QString page = CAddOnIndex::pageName(entry.fileName);
        QDir().mkpath(folder + page);
        const QByteArray html = qerRequest(root + encodedName(entry.fileName));
        if (!html.isEmpty())
            saveWhole(folder + entry.fileName, html);
        for (const QString &picture : entry.pictures) {
            if (m_addOnCancelled)
                break;
            if (!CAddOnIndex::isPlainName(picture))
                continue;
            const QByteArray bytes = qerRequest(root + encodedName(page) + QLatin1Char('/') + encodedName(picture));
            if (!bytes.isEmpty())
                saveWhole(folder + page + QLatin1Char('/') + picture, bytes);
        }
        running += share;
        setAddOnProgress(running - 1);
        m_addOnProgressValue = running;
        QCoreApplication::processEvents();
    }
    if (m_addOnCancelled) {
        if (forced)
            CDataFile::removeDir(bareFolder);
        return;
    }
    if (forced) {
        const QString target = CTemplateMenu::templateFolder(m_settings);
        QString bareTarget = target;
        bareTarget.chop(1);
        // The old folder steps aside until the new one is in place, so a
        // failed swap leaves the user's templates where they were.
        const QString aside = userDataFolder(m_settings) + QStringLiteral("/templatePreview.old.qvd");
        CDataFile::removeDir(aside);
        const bool hadOld = QFileInfo::exists(bareTarget);
        if (hadOld && !QDir().rename(bareTarget, aside)) {
            CDataFile::removeDir(bareFolder);
        } else if (QDir().rename(bareFolder, bareTarget)) {
            CDataFile::removeDir(aside);
            m_installedTemplates = QDir(target).entryList(QStringList(QStringLiteral("*.html")), QDir::Files);
        } else {
            if (hadOld)
                QDir().rename(aside, bareTarget);
            CDataFile::removeDir(bareFolder);
        }
    }
    finishAddOnRun();
}

QByteArray CVuzerized::qerRequest(const QString &url)
{
    if (m_addOnCancelled)
        return QByteArray();
    CDownloader downloader;
    downloader.setTimeout(m_addOnRequestTimeoutMs);
    downloader.setMaxBytes(kMaxAddOnBytes);
    m_addOnDownloader = &downloader;
    QByteArray body;
    // An error page is not a template: a refused reply gives nothing.
    const bool ok = downloader.get(QUrl(url), body);
    m_addOnDownloader = nullptr;
    return ok ? body : QByteArray();
}

void CVuzerized::abortAddOnRequests()
{
    if (m_addOnReply) {
        QNetworkReply *running = m_addOnReply;
        m_addOnReply = nullptr;
        running->abort();
    }
    if (m_addOnDownloader)
        m_addOnDownloader->cancel();
}

void CVuzerized::setAddOnProgress(double value)
{
    m_addOnProgressValue = value;
    m_progress->setValue(value);
    emit addOnProgress(value);
}

void CVuzerized::finishAddOnRun()
{
    if (m_progress->isVisible()) {
        setAddOnProgress(99);
        m_progress->hide();
    }
    m_addOnStage = AddOnIdle;
    m_addOnRunning = false;
    if (m_templateMenu)
        m_templateMenu->OnUpdateTemplatesSet();
}

void CVuzerized::slotDownloadDataClose()
{
    const bool wasRunning = m_addOnRunning;
    m_addOnCancelled = true;
    m_downloadTimer.stop();
    if (m_progress->isVisible() && wasRunning)
        m_progress->hide();
    abortAddOnRequests();
    m_addOnStage = AddOnIdle;
    m_addOnRunning = false;
    if (m_templateMenu)
        m_templateMenu->OnUpdateTemplatesSet();
}
