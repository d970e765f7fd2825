#ifndef CLOUDSETTINGS_H
#define CLOUDSETTINGS_H

#include <QString>
#include <QUrl>

class CAppSettings;

// The cloud storage service's settings, kept in the settings' string map
// (saved with the settings file) like the other service addresses: the
// service address and the application key and secret the service issued for
// the program. All are empty by default; without an address the cloud
// commands say that cloud storage is not configured and send nothing.
class CCloudSettings
{
public:
    static QString addressKey() { return QStringLiteral("cloud/address"); }
    static QString appKeyKey() { return QStringLiteral("cloud/appKey"); }
    static QString appSecretKey() { return QStringLiteral("cloud/appSecret"); }

    // The stored address without trailing "/".
    static QString address(const CAppSettings *settings);
    static QString appKey(const CAppSettings *settings);
    static QString appSecret(const CAppSettings *settings);
    // An empty value removes the setting.
    static void setAddress(CAppSettings *settings, const QString &address);
    static void setAppKey(CAppSettings *settings, const QString &key);
    static void setAppSecret(CAppSettings *settings, const QString &secret);

    // The service address when it may be used, else an invalid URL and the
    // translated reason in *error: not configured, not "https" (plain
    // "http" is accepted only for this machine's loopback address), or
    // without the application key and secret.
    static QUrl serviceUrl(const CAppSettings *settings, QString *error);
    // The rule the address must follow, translated, for the messages.
    static QString addressRuleText();

private:
    static QString value(const CAppSettings *settings, const QString &key);
    static void store(CAppSettings *settings, const QString &key, const QString &value);
};

#endif // CLOUDSETTINGS_H
