// Help menu and about box.

#include "mainwindow/vuzerized.h"

#include <QSysInfo>
#include <QUrl>

#include "settings/appsettings.h"
#include "dialogs/infodlgwin.h"
#include "settings/translate.h"
#include "seams/uiseam.h"

namespace {
// The maker's addresses. The site is a placeholder until the maker's real
// address is known; nothing at start-up contacts it.
const char kMakerSite[] = "https://pellinorkavest.example/";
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
    return QLatin1String(kMakerSite);
}

QString CVuzerized::userGuideUrl()
{
    return makerSiteUrl() + QStringLiteral("veruz-collecting-software-manual.html");
}

QString CVuzerized::setupHelpUrl()
{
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
    openAddress(userGuideUrl());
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
    if (answer == 0)
        openAddress(makerSiteUrl());
}

void CVuzerized::OnLogo()
{
    OnAbout();
}
