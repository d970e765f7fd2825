// The add-on refresh: the parser bundle of the web look-up and the item-view
// templates with their pictures, fetched from the add-on server at start-up
// and by "Update Add-ons". The chained requests run one after the other on
// the add-on network access; template pages and pictures are fetched one by
// one. Every file is streamed into a temporary file beside its target and
// takes the target's place only when it is complete (and, for the bundle,
// reads as a newer bundle of the right kind whose start-up scripts work;
// for a template, when its page and pictures have all arrived). An update
// adds or replaces only what the index lists, and asks before it replaces a
// page or picture that is not as the program left it (the template folder's
// note of what it put there).
#include "mainwindow/vuzerized.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSaveFile>
#include <QUrl>

#include "collection/collectionpair.h"
#include "dialogs/infodlgwin.h"
#include "itempane/templatemenu.h"
#include "lookup/parserbundlecheck.h"
#include "lookup/parserbundlereader.h"
#include "lookup/script.h"
#include "net/download.h"
#include "online/addonindex.h"
#include "online/onlinelimits.h"
#include "online/templateparts.h"
#include "platform/plainname.h"
#include "reports/sitemanifest.h"
#include "settings/appsettings.h"
#include "settings/serviceaddresses.h"
#include "settings/translate.h"
#include "widgets/progressdialog.h"

namespace {

const char kBundleName[] = "parser.prb";

QString userDataFolder(const CAppSettings *settings)
{
    return settings->userFolder + QStringLiteral("/OstrelPK");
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

scriptStruct readBundleFile(const QString &path)
{
    scriptStruct bundle;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !CParserBundleReader::read(&file, bundle))
        return scriptStruct();
    return bundle;
}

QString encodedName(const QString &name)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

// The reader takes the first "parser.prb" of the folder in any letter case:
// the others go, so that the bundle put in place is the one read.
bool dropBundleVariants(const QString &folder)
{
    const QStringList variants = QDir(folder).entryList(QStringList(QLatin1String(kBundleName)),
                                                        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : variants) {
        if (name != QLatin1String(kBundleName) && !QFile::remove(folder + QLatin1Char('/') + name))
            return false;
    }
    return true;
}

// A page file name from the index that may become a template: a plain name
// ending in ".html" whose page name (its picture folder) is a plain name as
// well, so that neither leaves the template folder.
bool isTemplateEntry(const QString &fileName)
{
    return CTemplateMenu::isTemplateName(fileName) && isPlainFileName(fileName)
           && isPlainFileName(CAddOnIndex::pageName(fileName));
}

// folder/name with links resolved, when it lies below folder (resolved as
// well); empty otherwise. folder must exist.
QString pathInside(const QString &folder, const QString &name)
{
    const QString realFolder = CCollectionPair::realPath(folder);
    const QString real = CCollectionPair::realPath(folder + QLatin1Char('/') + name);
    if (realFolder.isEmpty() || real == realFolder || !CCollectionPair::sameOrInside(real, realFolder))
        return QString();
    return folder + QLatin1Char('/') + name;
}

// What the user says to an update that would write over template files the
// program did not put there or that were changed since.
enum class EChangedTemplate { Replace, Keep, Cancel };

// Of the targets (paths in folder) an update would write over, those that
// are not as the program left them, relative to folder.
QStringList changedTemplateFiles(const QString &folder, const QStringList &targets)
{
    QStringList relatives;
    const QString prefix = folder + QLatin1Char('/');
    for (const QString &target : targets)
        relatives.append(target.startsWith(prefix) ? target.mid(prefix.size()) : target);
    return CSiteManifest(folder, CTemplateMenu::kWrittenNote).foreign(relatives);
}

EChangedTemplate askReplaceChanged(const QString &page, const QStringList &changed, CAppSettings *settings,
                                   QWidget *parent)
{
    // An index may list many pictures: the box names the first few.
    const int named = 10;
    QStringList shown;
    for (int i = 0; i < changed.size() && i < named; ++i)
        shown.append(QDir::toNativeSeparators(changed.at(i)));
    if (changed.size() > named)
        shown.append(CTranslate::t(QStringLiteral("and %1 more")).arg(changed.size() - named));
    const QString text =
        CTranslate::t(QStringLiteral("The update of the item-view template %1 would replace these files, which were "
                                     "changed since the program put them there (or are your own):"))
            .arg(page)
        + QStringLiteral("\r\n") + shown.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")
        + CTranslate::t(QStringLiteral("Replace them? No keeps your files."));
    const int answer =
        CInfoDlgWin::showAskSaveChanges(CTranslate::t(QStringLiteral("Update Add-ons")), text, settings, parent);
    if (answer == 0)
        return EChangedTemplate::Replace;
    return answer == CInfoDlgWin::kClosedAnswer ? EChangedTemplate::Cancel : EChangedTemplate::Keep;
}

} // namespace

QString CVuzerized::addOnRoot() const
{
    QString root = CServiceAddresses::address(m_settings, QLatin1String(CServiceAddresses::kAddOnServer));
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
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
    // Set after the start: a run it replaced does not report.
    m_reportAddOnRun = m_addOnRunning;
}

void CVuzerized::onUpdateAddOns()
{
    const QString root = addOnRoot();
    if (root.isEmpty())
        return;
    abortAddOnRequests();
    m_addOnRunning = true;
    m_reportAddOnRun = false;
    m_addOnUpdated.clear();
    m_addOnProblems.clear();
    m_installedTemplates =
        QDir(CTemplateMenu::templateFolder(m_settings)).entryList(QStringList(QStringLiteral("*.html")),
                                                                 QDir::Files);
    sendAddOnRequest(root + QLatin1String(CAddOnIndex::kParserFolder) + QLatin1String(CAddOnIndex::kIndexName),
                     AddOnParserIndex, COnlineLimits::current().addOnIndex);
}

void CVuzerized::sendAddOnRequest(const QString &url, AddOnStage stage, const CDownloadLimits &limits,
                                  const QString &target, std::function<bool(const QString &)> check)
{
    m_addOnStage = stage;
    CDownload *reply = new CDownload(m_addOnNam, limits, this);
    if (!target.isEmpty())
        reply->setTargetFile(target, std::move(check));
    connect(reply, &CDownload::finished, this, [this, reply]() { onAddOnReplyFinished(reply); });
    m_addOnDownload = reply;
    reply->start(QUrl(url));
}

void CVuzerized::onAddOnReplyFinished(CDownload *reply)
{
    reply->deleteLater();
    // A reply of an aborted or earlier run.
    if (reply != m_addOnDownload)
        return;
    m_addOnDownload = nullptr;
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

void CVuzerized::noteAddOnFailure(const CDownload *reply)
{
    const CDownload::Result &result = reply->result();
    const bool unreachable = result.outcome == CDownload::Unreachable || result.timedOut()
                             || result.outcome == CDownload::Refused;
    m_addOnProblems << (unreachable ? CTranslate::t(QStringLiteral("The add-on server could not be reached."))
                                    : CTranslate::t(QStringLiteral("The add-on server's reply was not understood.")))
                           + QLatin1Char(' ') + result.reason();
}

void CVuzerized::slotRepFinPars(CDownload *reply)
{
    m_addOnCancelled = false;
    CAddOnIndex::sParserOffer offer;
    const bool read = reply && reply->result().ok() && CAddOnIndex::readParserIndex(reply->result().body, offer);
    if (!read) {
        // No index, no change.
        if (reply && reply->result().ok())
            m_addOnProblems << CTranslate::t(QStringLiteral("The add-on server's reply was not understood."));
        else if (reply)
            noteAddOnFailure(reply);
        m_addOnStage = AddOnIdle;
        m_addOnRunning = false;
        reportAddOnRun();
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
    if (isPlainFileName(offer.fileName))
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

void CVuzerized::slotLoadParsersList(CDownload *reply)
{
    if (m_addOnCancelled)
        return;
    const QString folder = userDataFolder(m_settings);
    if (!reply) {
        if (m_parserQueue.isEmpty()) {
            requestTemplateIndex();
            return;
        }
        const QString url =
            addOnRoot() + QLatin1String(CAddOnIndex::kParserFolder) + encodedName(m_parserQueue.first());
        m_parserQueue.clear();
        if (!QDir().mkpath(folder)) {
            finishAddOnRun();
            return;
        }
        // The bundle holds scripts the look-up runs: it comes only over
        // https (or from this machine), and it replaces the user's only when
        // it reads as a bundle of the same kind and a newer version (any
        // good bundle when the user's no longer reads).
        const scriptStruct user = CParserBundleReader::readFolder(folder);
        const scriptStruct shipped =
            CParserBundleReader::readFolder(m_settings->templatesFolder + QStringLiteral("parsers"));
        const bool userReads = !user.sections.isEmpty();
        const QString kind = userReads ? user.bundleKind : shipped.bundleKind;
        const QString version = userReads ? user.bundleVersion : QString();
        // A newer bundle must also work as the look-ups will use it: its
        // start-up scripts run within the script budget and declare a
        // source. One that does not is refused, and the report says why.
        m_bundleRefusal.clear();
        auto check = [this, kind, version, userReads](const QString &path) {
            const scriptStruct fresh = readBundleFile(path);
            if (fresh.sections.isEmpty() || (!kind.isEmpty() && fresh.bundleKind != kind))
                return false;
            if (userReads && CAddOnIndex::compareVersions(fresh.bundleVersion, version) <= 0)
                return false;
            const QString problem = CParserBundleCheck::problem(fresh, Script::kScriptBudgetMs);
            if (problem.isEmpty())
                return true;
            m_bundleRefusal = CTranslate::t(QStringLiteral("The offered parser bundle, version")) + QLatin1Char(' ')
                              + fresh.bundleVersion + QLatin1Char(' ')
                              + CTranslate::t(QStringLiteral("was not installed:")) + QLatin1Char(' ') + problem
                              + QLatin1Char(' ')
                              + CTranslate::t(QStringLiteral("The installed parser bundle stays."));
            return false;
        };
        sendAddOnRequest(url, AddOnBundle, COnlineLimits::current().addOnBundle,
                         folder + QLatin1Char('/') + QLatin1String(kBundleName), check);
        return;
    }

    setAddOnProgress(50);
    QCoreApplication::processEvents();
    if (m_addOnCancelled)
        return;
    const CDownload::Result &result = reply->result();
    if (result.ok()) {
        if (!dropBundleVariants(folder)) {
            slotDownloadDataClose();
            return;
        }
        m_addOnUpdated << CTranslate::t(QStringLiteral("The parser bundle, version")) + QLatin1Char(' ')
                              + CParserBundleReader::readFolder(folder).bundleVersion;
    } else if (result.outcome == CDownload::Rejected && !m_bundleRefusal.isEmpty()) {
        m_addOnProblems << m_bundleRefusal;
    } else if (result.outcome != CDownload::Rejected) {
        // A refused body (an error page, a cut file, an older bundle) keeps
        // the user's quietly; a failed transfer is worth a word.
        noteAddOnFailure(reply);
        // A server that stopped answering ends the run.
        if (result.timedOut()) {
            finishAddOnRun();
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
    if (!saveWhole(folder + QLatin1Char('/') + QLatin1String(kBundleName), bytes))
        return false;
    return dropBundleVariants(folder);
}

void CVuzerized::requestTemplateIndex()
{
    if (m_addOnCancelled)
        return;
    sendAddOnRequest(addOnRoot() + QLatin1String(CAddOnIndex::kTemplateFolder)
                         + QLatin1String(CAddOnIndex::kIndexName),
                     AddOnTemplateIndex, COnlineLimits::current().addOnIndex);
}

void CVuzerized::slotLoadItemTemplates(CDownload *reply)
{
    if (m_addOnCancelled)
        return;
    m_addOnStage = AddOnTemplates;
    QList<CAddOnIndex::sTemplateEntry> entries;
    if (reply && reply->result().ok())
        entries = CAddOnIndex::readTemplateIndex(reply->result().body);
    else if (reply)
        noteAddOnFailure(reply);

    // Only pages the folder does not have yet (every listed page when
    // forced), and only names that stay inside the template folder.
    const bool forced = m_forcedAddOnUpdate;
    QList<CAddOnIndex::sTemplateEntry> fresh;
    for (const CAddOnIndex::sTemplateEntry &entry : entries) {
        if (!isTemplateEntry(entry.fileName))
            continue;
        if (!forced && m_installedTemplates.contains(entry.fileName))
            continue;
        fresh.append(entry);
    }
    if (fresh.isEmpty()) {
        finishAddOnRun();
        return;
    }

    // The pages the index lists are added or replaced one by one in the
    // template folder itself; every other page and picture there (the
    // shipped ones, the user's own) is left as it is.
    const QString folder = CTemplateMenu::templateFolder(m_settings);
    // The folder guard knows folders by their names, without a final "/".
    QString bareFolder = folder;
    bareFolder.chop(1);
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
    bool incomplete = false;
    QStringList failures; // a line for each template that did not come whole
    bool noteUnwritten = false;
    for (const CAddOnIndex::sTemplateEntry &entry : fresh) {
        if (m_addOnCancelled)
            break;
        const QString page = CAddOnIndex::pageName(entry.fileName);
        // Every target is resolved and written only inside the template
        // folder: the page beside the others, its pictures in its own folder.
        const QString pageFile = pathInside(bareFolder, entry.fileName);
        const QString pageFolder = pathInside(bareFolder, page);
        const bool madeFolder = !pageFolder.isEmpty() && !QFileInfo::exists(pageFolder);
        CTemplateParts::Placed placed = CTemplateParts::Failed;
        // Why the template's set did not come whole, and which of its files.
        QString reason, failedFile;
        const QString notStored = CTranslate::t(QStringLiteral("The download could not be stored."));
        if (pageFile.isEmpty() || pageFolder.isEmpty() || !QDir().mkpath(pageFolder)) {
            reason = notStored;
        } else {
            // The page and its pictures arrive beside their targets and take
            // their places together, as one set: a page goes in only with
            // every picture the index lists for it, so a cut or failed run
            // leaves the template as it was.
            CTemplateParts parts;
            const QString heldPage = parts.hold(pageFile);
            if (heldPage.isEmpty())
                reason = notStored;
            else
                fetchAddOnFile(root + encodedName(entry.fileName), heldPage, &reason);
            if (!reason.isEmpty())
                failedFile = entry.fileName;
            for (const QString &picture : entry.pictures) {
                if (m_addOnCancelled || !reason.isEmpty())
                    break;
                // A name that would leave the folder is never asked for.
                const QString target = isPlainFileName(picture) ? pathInside(pageFolder, picture) : QString();
                if (target.isEmpty())
                    continue;
                const QString held = parts.hold(target);
                if (held.isEmpty())
                    reason = notStored;
                else
                    fetchAddOnFile(root + encodedName(page) + QLatin1Char('/') + encodedName(picture), held,
                                   &reason);
                if (!reason.isEmpty())
                    failedFile = picture;
            }
            // A page or picture the user changed since the program put it
            // there (or that is the user's own) is replaced only when the
            // user says so; a run the user did not start keeps it unasked.
            EChangedTemplate decision = EChangedTemplate::Replace;
            if (!m_addOnCancelled && reason.isEmpty()) {
                const QStringList changed = changedTemplateFiles(bareFolder, parts.replacing());
                if (!changed.isEmpty())
                    decision = forced ? askReplaceChanged(page, changed, m_settings, this) : EChangedTemplate::Keep;
                if (decision == EChangedTemplate::Cancel)
                    slotDownloadDataClose();
            }
            QStringList written;
            if (!m_addOnCancelled && reason.isEmpty() && decision == EChangedTemplate::Replace) {
                placed = parts.putInPlace(&written);
                // Noted only once in place: a stop before leaves the new
                // files unnoted, so that the next update asks rather than
                // take a file for its own that it may not have written.
                if (!written.isEmpty() && !CSiteManifest(bareFolder, CTemplateMenu::kWrittenNote).write(written))
                    noteUnwritten = true;
            } else if (decision == EChangedTemplate::Keep) {
                placed = CTemplateParts::Unchanged;
                m_addOnProblems << CTranslate::t(QStringLiteral("The item-view template")) + QLatin1Char(' ') + page
                                       + QLatin1Char(' ')
                                       + CTranslate::t(QStringLiteral("was not updated: your changed files stay."));
            }
            if (placed == CTemplateParts::Failed && reason.isEmpty())
                reason = notStored;
        }
        if (placed == CTemplateParts::Added || placed == CTemplateParts::Replaced) {
            m_addOnUpdated << CTranslate::t(QStringLiteral("The item-view template")) + QLatin1Char(' ') + page
                                  + QStringLiteral(" (")
                                  + CTranslate::t(placed == CTemplateParts::Added ? QStringLiteral("added")
                                                                                  : QStringLiteral("replaced"))
                                  + QLatin1Char(')');
        } else if (placed == CTemplateParts::Failed && !m_addOnCancelled) {
            incomplete = true;
            const bool installed = !pageFile.isEmpty() && QFileInfo::exists(pageFile);
            failures << CTranslate::t(QStringLiteral("The item-view template")) + QLatin1Char(' ') + page
                            + QLatin1Char(' ')
                            + CTranslate::t(installed ? QStringLiteral("was not replaced:")
                                                      : QStringLiteral("was not added:"))
                            + QLatin1Char(' ') + (failedFile.isEmpty() ? QString() : failedFile + QStringLiteral(": "))
                            + reason
                            + (installed ? QLatin1Char(' ') + CTranslate::t(QStringLiteral("The installed one stays."))
                                         : QString());
        }
        // A picture folder this run made for a page that did not come goes.
        if (madeFolder && !QFileInfo::exists(pageFile))
            QDir().rmdir(pageFolder);
        running += share;
        setAddOnProgress(running - 1);
        m_addOnProgressValue = running;
        QCoreApplication::processEvents();
    }
    if (m_addOnCancelled)
        return;
    if (incomplete)
        m_addOnProblems << CTranslate::t(QStringLiteral("Some item-view templates could not be downloaded."))
                        << failures;
    if (noteUnwritten)
        m_addOnProblems << CTranslate::t(QStringLiteral("The note of the template files this update wrote could not "
                                                        "be saved: the next update asks before it replaces them."));
    m_installedTemplates = QDir(folder).entryList(QStringList(QStringLiteral("*.html")), QDir::Files);
    finishAddOnRun();
}

bool CVuzerized::fetchAddOnFile(const QString &url, const QString &target, QString *reason)
{
    if (m_addOnCancelled)
        return false;
    CDownload download(m_addOnNam, COnlineLimits::current().addOnFile);
    // An error page or an empty answer is not a template: nothing is written.
    download.setTargetFile(target);
    m_addOnFileDownload = &download;
    download.start(QUrl(url));
    const CDownload::Result &result = download.wait();
    m_addOnFileDownload = nullptr;
    if (reason && !result.ok())
        *reason = result.reason();
    return result.ok();
}

void CVuzerized::abortAddOnRequests()
{
    if (m_addOnDownload) {
        CDownload *running = m_addOnDownload;
        m_addOnDownload = nullptr;
        running->disconnect(this);
        running->cancel();
        running->deleteLater();
    }
    if (m_addOnFileDownload)
        m_addOnFileDownload->cancel();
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
    reportAddOnRun();
}

void CVuzerized::reportAddOnRun()
{
    if (!m_reportAddOnRun)
        return;
    m_reportAddOnRun = false;
    QStringList lines;
    if (!m_addOnUpdated.isEmpty())
        lines << CTranslate::t(QStringLiteral("Updated:")) + QStringLiteral("\r\n") + m_addOnUpdated.join(QStringLiteral("\r\n"));
    lines += m_addOnProblems;
    if (lines.isEmpty())
        lines << CTranslate::t(QStringLiteral("Nothing newer was found: your add-ons are up to date."));
    CInfoDlgWin::showInfoMessageBox(CTranslate::t(QStringLiteral("Update Add-ons")),
                                    lines.join(QStringLiteral("\r\n")), m_settings, this);
}

void CVuzerized::slotDownloadDataClose()
{
    const bool wasRunning = m_addOnRunning;
    m_addOnCancelled = true;
    // A cancelled run says nothing more.
    m_reportAddOnRun = false;
    if (m_progress->isVisible() && wasRunning)
        m_progress->hide();
    abortAddOnRequests();
    m_addOnStage = AddOnIdle;
    m_addOnRunning = false;
    if (m_templateMenu)
        m_templateMenu->OnUpdateTemplatesSet();
}
