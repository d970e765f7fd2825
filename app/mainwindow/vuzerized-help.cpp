// Help menu and about box.

#include "mainwindow/vuzerized.h"

#include <QSysInfo>
#include <QUrl>

#include "settings/appsettings.h"
#include "settings/serviceaddresses.h"
#include "dialogs/infodlg.h"
#include "dialogs/infodlgwin.h"
#include "fieldeditors/locationwidget.h"
#include "settings/translate.h"
#include "seams/uiseam.h"

namespace {
// The maker's site comes from the settings (empty: not configured); the mail
// box is the program's own.
QString g_makerSite;
const char kSupportMail[] = "support@pellinorkavest.example";
const char kProduct[] = " Ostrel Veruz Pellinor Kavest";
}

QString CVuzerized::platformName()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("Mac");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#else
    return QSysInfo::kernelType();
#endif
}

QString CVuzerized::productOnPlatform()
{
    return QLatin1String(kProduct) + QStringLiteral(" for ") + platformName();
}

QString CVuzerized::makerSiteUrl()
{
    return g_makerSite;
}

void CVuzerized::setMakerSiteUrl(const QString &address)
{
    g_makerSite = address.trimmed();
    if (!g_makerSite.isEmpty() && !g_makerSite.endsWith(QLatin1Char('/')))
        g_makerSite += QLatin1Char('/');
}

void CVuzerized::applyServiceAddresses()
{
    CLocationWidget::setMapBaseAddress(
        CServiceAddresses::address(m_settings, QLatin1String(CServiceAddresses::kWebMap)));
    CInfoDlg::setChangeLogAddress(
        CServiceAddresses::address(m_settings, QLatin1String(CServiceAddresses::kChangeLog)));
    setMakerSiteUrl(CServiceAddresses::address(m_settings, QLatin1String(CServiceAddresses::kMakerSite)));
}

QString CVuzerized::userGuideUrl()
{
    if (makerSiteUrl().isEmpty())
        return QString();
    return makerSiteUrl() + QStringLiteral("veruz-collecting-software-manual.html");
}

QString CVuzerized::setupHelpUrl()
{
    if (makerSiteUrl().isEmpty())
        return QString();
    return makerSiteUrl() + QStringLiteral("veruz-collecting-software-setup.html");
}

QString CVuzerized::supportMailAddress()
{
    return QLatin1String(kSupportMail);
}

QString CVuzerized::versionText()
{
    return QStringLiteral("%1.%2.%3").arg(5).arg(12).arg(11);
}

void CVuzerized::openAddress(const QString &address)
{
    // Mail links carry blanks and line feeds: parsed in tolerant mode.
    pkOpenUrl(QUrl(address, QUrl::TolerantMode));
}

void CVuzerized::OnManual()
{
    if (userGuideUrl().isEmpty()) {
        showMakerSiteNotConfigured(m_settings, this);
        return;
    }
    openAddress(userGuideUrl());
}

void CVuzerized::showMakerSiteNotConfigured(CAppSettings *settings, QWidget *parent)
{
    CInfoDlgWin::showInfoMessageBox(
        CTranslate::t(QStringLiteral("Information")),
        CServiceAddresses::notConfiguredText(CTranslate::t(QStringLiteral("The maker's site"))),
        settings, parent);
}

void CVuzerized::OnSupport()
{
    openAddress(QStringLiteral("mailto:") + supportMailAddress()
                + QStringLiteral("?Subject=Support request for") + productOnPlatform());
}

void CVuzerized::OnRequest(bool)
{
    openAddress(QStringLiteral("mailto:") + supportMailAddress()
                + QStringLiteral("?Subject=New feature request for") + productOnPlatform()
                + QStringLiteral("&body=Hello,")
                + QLatin1Char('\n') + QStringLiteral("I would like to request new features:"));
}

void CVuzerized::OnAbout()
{
    const QString text = productOnPlatform().mid(1) + QStringLiteral("\r\n") + CTranslate::t(QStringLiteral("Version"))
                         + QLatin1Char(' ') + versionText();
    const int answer = CInfoDlgWin::showCustomMessageBox(
        CTranslate::t(QStringLiteral("About")), text,
        CTranslate::t(QStringLiteral("Visit")) + QStringLiteral(" Ostrel"), m_settings,
        m_settings->imagesFolder + QStringLiteral("logo.png"), this, QString());
    if (answer != 0)
        return;
    if (makerSiteUrl().isEmpty())
        showMakerSiteNotConfigured(m_settings, this);
    else
        openAddress(makerSiteUrl());
}

void CVuzerized::OnLogo()
{
    OnAbout();
}
