/*
 * Lists the outside services and reads and writes their settings in the settings' string map, each
 * under its own key. address() and setAddress() both trim, and they work as a pair on the one key
 * with a default: reading supplies it when nothing is stored, and writing it back removes the
 * entry. The mail check looks at the text alone, while commandProgram() also asks the file system.
 */
#include "settings/serviceaddresses.h"

#include "settings/appsettings.h"
#include "settings/translate.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

const char CServiceAddresses::kWebMap[] = "services/webMap";
const char CServiceAddresses::kMakerSite[] = "services/makerSite";
const char CServiceAddresses::kChangeLog[] = "services/changeLog";
const char CServiceAddresses::kSupportMail[] = "services/supportMail";
const char CServiceAddresses::kUpdateServer[] = "services/updateServer";
const char CServiceAddresses::kDownloadPage[] = "services/downloadPage";
const char CServiceAddresses::kUpdateInstaller[] = "services/updateInstaller";
const char CServiceAddresses::kAddOnServer[] = "services/addOnServer";
const char CServiceAddresses::kTemplateGallery[] = "services/templateGallery";
const char CServiceAddresses::kBookLookUpSite[] = "services/bookLookUpSite";
const char CServiceAddresses::kBookLookUpSiteDefault[] = "https://search.worldcat.org";

QList<CServiceAddresses::sService> CServiceAddresses::all()
{
    // The web-search and look-up keys are the ones their sites store under.
    static const char *const table[][2] = {
        {kWebMap, "Web map"},
        {"webSearch/startPage", "Web search: start page"},
        {"webSearch/ebay", "Web search: eBay"},
        {"webSearch/amazon", "Web search: Amazon"},
        {"webSearch/delcampe", "Web search: Delcampe"},
        {"webSearch/colnect", "Web search: Colnect"},
        {"webSearch/delcampePictureHost", "Web search: Delcampe picture host"},
        {"webSearch/colnectPictureHost", "Web search: Colnect picture host"},
        {"lookUp/ebay.com", "Find on eBay: ebay.com"},
        {"lookUp/ebay.co.uk", "Find on eBay: ebay.co.uk"},
        {"lookUp/ebay.fr", "Find on eBay: ebay.fr"},
        {"lookUp/ebay.de", "Find on eBay: ebay.de"},
        {"lookUp/ebay.es", "Find on eBay: ebay.es"},
        {"lookUp/ebay.it", "Find on eBay: ebay.it"},
        {"lookUp/amazon", "Find on Amazon"},
        {"lookUp/delcampe", "Find on Delcampe"},
        {kMakerSite, "Maker's site (user guide, support pages)"},
        {kChangeLog, "Maker's change-log page"},
        {kSupportMail, "Support mail address (bug reports, feature requests)"},
        {kUpdateServer, "Update server (version check)"},
        {kDownloadPage, "Maker's download page"},
        {kUpdateInstaller, "Update installer command"},
        {kAddOnServer, "Add-on server (parsers and item-view templates)"},
        {kTemplateGallery, "Template gallery server"},
        {kBookLookUpSite, "Book look-up site (shipped parsers)"},
        {"cloud/address", "Cloud storage"},
        {"cloud/appKey", "Cloud storage: application key"},
        {"cloud/appSecret", "Cloud storage: application secret"},
    };
    // The table's order is kept, and the kind comes from kindOf(). A new row whose value is not a
    // web address therefore needs a branch there too.
    QList<sService> services;
    for (const auto &row : table) {
        const QString key = QString::fromLatin1(row[0]);
        services.append({key, QString::fromUtf8(row[1]), kindOf(key)});
    }
    return services;
}

CServiceAddresses::Kind CServiceAddresses::kindOf(const QString &key)
{
    if (key == QLatin1String("cloud/appKey"))
        return Text;
    if (key == QLatin1String("cloud/appSecret"))
        return Secret;
    if (key == QLatin1String(kUpdateInstaller))
        return Command;
    if (key == QLatin1String(kSupportMail))
        return Mail;
    // Keys without a branch above, unknown ones included, count as web addresses.
    return Address;
}

QString CServiceAddresses::address(const CAppSettings *settings, const QString &key)
{
    // Without a settings object nothing counts as stored, so the book look-up site still gives its
    // default and the other keys an empty text.
    const QString stored = settings ? settings->lastFolders.value(key).trimmed() : QString();
    if (stored.isEmpty() && key == QLatin1String(kBookLookUpSite))
        return QString::fromLatin1(kBookLookUpSiteDefault);
    return stored;
}

void CServiceAddresses::setAddress(CAppSettings *settings, const QString &key, const QString &address)
{
    if (!settings || key.isEmpty())
        return;
    // The default is not stored: a user who never changed it follows it.
    const bool isDefault = key == QLatin1String(kBookLookUpSite)
                           && address.trimmed() == QLatin1String(kBookLookUpSiteDefault);
    // Only the exact default text is left out; the same site written with a slash at its end is
    // stored as the user's own.
    if (address.trimmed().isEmpty() || isDefault)
        settings->lastFolders.remove(key);
    else
        settings->lastFolders.insert(key, address.trimmed());
}

bool CServiceAddresses::isMailAddress(const QString &text)
{
    // The host must begin and end with a letter or digit: "a@b" passes without a dot, "a@b-"
    // fails. Characters with a meaning in a mail link, such as "?", "&" and "%", are in neither
    // set.
    static const QRegularExpression mail(
        QStringLiteral("^[A-Za-z0-9._+-]+@[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    // The length is tested first, so a text of 255 characters or more never reaches the pattern.
    return text.size() <= 254 && mail.match(text).hasMatch();
}

QString CServiceAddresses::notConfiguredText(const QString &what)
{
    return what + QLatin1Char(' ') + CTranslate::t(QStringLiteral("is not configured."))
           + QStringLiteral("\r\n")
           + CTranslate::t(QStringLiteral("Set its address in Preferences, under Web services."));
}

QString CServiceAddresses::commandProgram(const QString &setting)
{
    // Splitting honours double quotes, so a program path with spaces must be quoted in the
    // setting: "/opt/my tool/run" -x gives two words, the path and -x.
    const QStringList words = QProcess::splitCommand(setting.trimmed());
    if (words.isEmpty() || words.first().isEmpty())
        return QString();
    const QString program = words.first();
    // A path relative to whatever folder the program runs in names nothing
    // in particular: a program is given by its full path or its bare name.
    QString path = program;
    // A name without a slash is searched for and comes back empty when not found, which the last
    // check catches. "bin/run" and "./run" hold a slash but are relative, so they are refused.
    if (!program.contains(QLatin1Char('/')))
        path = QStandardPaths::findExecutable(program);
    else if (QDir::isRelativePath(program))
        return QString();
    const QFileInfo file(path);
    // Folders usually carry the execute permission as well, so isExecutable() alone would let one
    // through.
    if (path.isEmpty() || !file.isFile() || !file.isExecutable())
        return QString();
    return path;
}
