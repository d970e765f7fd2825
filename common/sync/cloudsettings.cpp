/*
 * Keeps the cloud service's address, key and secret in the settings' lastFolders map and decides
 * whether they suffice to contact the service. The getters and setters all go through value and
 * store, which trim the text and accept a null settings pointer. serviceUrl builds on the getters
 * and checks the address, its security, then the key and secret; the first check that fails
 * supplies the message and an invalid URL.
 */
#include "sync/cloudsettings.h"

#include "net/webaddress.h"
#include "settings/serviceaddresses.h"
#include "settings/appsettings.h"
#include "settings/translate.h"

QString CCloudSettings::value(const CAppSettings *settings, const QString &key)
{
    return settings ? settings->lastFolders.value(key).trimmed() : QString();
}

void CCloudSettings::store(CAppSettings *settings, const QString &key, const QString &value)
{
    if (!settings)
        return;
    // Blank text removes the entry, so a value of only spaces reads back like one that was never
    // set.
    if (value.trimmed().isEmpty())
        settings->lastFolders.remove(key);
    else
        settings->lastFolders.insert(key, value.trimmed());
}

QString CCloudSettings::address(const CAppSettings *settings)
{
    QString text = value(settings, addressKey());
    // Every trailing slash goes: "base//" becomes "base". Text made only of slashes ends up empty,
    // and serviceUrl then reports it as not configured.
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QString CCloudSettings::appKey(const CAppSettings *settings)
{
    return value(settings, appKeyKey());
}

QString CCloudSettings::appSecret(const CAppSettings *settings)
{
    return value(settings, appSecretKey());
}

void CCloudSettings::setAddress(CAppSettings *settings, const QString &address)
{
    store(settings, addressKey(), address);
}

void CCloudSettings::setAppKey(CAppSettings *settings, const QString &key)
{
    store(settings, appKeyKey(), key);
}

void CCloudSettings::setAppSecret(CAppSettings *settings, const QString &secret)
{
    store(settings, appSecretKey(), secret);
}

QUrl CCloudSettings::serviceUrl(const CAppSettings *settings, QString *error)
{
    const QString text = address(settings);
    if (text.isEmpty()) {
        if (error)
            *error = CServiceAddresses::notConfiguredText(CTranslate::t(QStringLiteral("Cloud storage")));
        return QUrl();
    }
    // StrictMode keeps Qt from repairing malformed text, so the URL checked here is the one that
    // was stored.
    const QUrl url(text, QUrl::StrictMode);
    if (!CWebAddress::isSecure(url)) {
        if (error)
            *error = addressRuleText();
        return QUrl();
    }
    // Without the key and secret the service issued for the program every
    // request would be refused.
    if (appKey(settings).isEmpty() || appSecret(settings).isEmpty()) {
        if (error)
            *error = CTranslate::t(QStringLiteral("The cloud storage application key or secret is not configured."))
                     + QStringLiteral("\r\n")
                     + CTranslate::t(QStringLiteral("Set them in Preferences, under Web services."));
        return QUrl();
    }
    return url;
}

QString CCloudSettings::addressRuleText()
{
    return CTranslate::t(
        QStringLiteral("The cloud storage address must start with https:// (plain http:// only to this machine)."));
}
