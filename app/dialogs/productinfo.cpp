/*
 * Supplies the product's name, version, web pages and support address, and the messages for
 * addresses that are not set. The two addresses live in static strings that the setters fill;
 * until then they are empty, and the page addresses built from the site are empty with it. Callers
 * can thus test for an empty string and show the matching message instead.
 */
#include "dialogs/productinfo.h"

#include <QSysInfo>

#include "settings/serviceaddresses.h"
#include "dialogs/infodlgwin.h"
#include "settings/translate.h"

namespace {
// The maker's site and its mail box come from the settings (empty: not
// configured).
QString g_makerSite;
QString g_supportMail;
// Read as Latin-1 by productOnPlatform(), so the text has to stay within that character set.
const char kProduct[] = " Ostrel Veruz Pellinor Kavest";
} // namespace

QString CProductInfo::platformName()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("Mac");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#else
    // Systems without a branch above report the name of their kernel at run time.
    return QSysInfo::kernelType();
#endif
}

QString CProductInfo::productOnPlatform()
{
    return QLatin1String(kProduct) + QStringLiteral(" for ") + platformName();
}

QString CProductInfo::makerSiteUrl()
{
    return g_makerSite;
}

void CProductInfo::setMakerSiteUrl(const QString &address)
{
    // Trimmed first, so that blanks alone count as not configured and get no slash.
    g_makerSite = address.trimmed();
    if (!g_makerSite.isEmpty() && !g_makerSite.endsWith(QLatin1Char('/')))
        g_makerSite += QLatin1Char('/');
}

QString CProductInfo::userGuideUrl()
{
    if (makerSiteUrl().isEmpty())
        return QString();
    // The trailing slash added by the setter is what lets the page name be appended directly.
    return makerSiteUrl() + QStringLiteral("veruz-collecting-software-manual.html");
}

QString CProductInfo::setupHelpUrl()
{
    if (makerSiteUrl().isEmpty())
        return QString();
    return makerSiteUrl() + QStringLiteral("veruz-collecting-software-setup.html");
}

QString CProductInfo::supportMailAddress()
{
    return g_supportMail;
}

void CProductInfo::setSupportMailAddress(const QString &address)
{
    g_supportMail = address.trimmed();
}

QString CProductInfo::versionText()
{
    // The three parts fill the markers in order, giving 5.12.11.
    return QStringLiteral("%1.%2.%3").arg(5).arg(12).arg(11);
}

void CProductInfo::showMakerSiteNotConfigured(CAppSettings *settings, QWidget *parent)
{
    CInfoDlgWin::showInfoMessageBox(
        CTranslate::t(QStringLiteral("Information")),
        CServiceAddresses::notConfiguredText(CTranslate::t(QStringLiteral("The maker's site"))),
        settings, parent);
}

void CProductInfo::showSupportMailNotConfigured(CAppSettings *settings, QWidget *parent)
{
    CInfoDlgWin::showInfoMessageBox(
        CTranslate::t(QStringLiteral("Information")),
        CServiceAddresses::notConfiguredText(CTranslate::t(QStringLiteral("The support mail address"))),
        settings, parent);
}
