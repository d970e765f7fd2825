// Help menu and about box.

#include "mainwindow/vuzerized.h"

#include <QUrl>

#include "settings/appsettings.h"
#include "settings/serviceaddresses.h"
#include "dialogs/desktophandoff.h"
#include "dialogs/infodlg.h"
#include "dialogs/infodlgwin.h"
#include "fieldeditors/locationwidget.h"
#include "settings/translate.h"

// Hands the configured service addresses to the map widget, the info dialog and this window, and
// answers the help commands. Manual, support and feature request check their address before
// anything else; the about box checks the maker site only when the user asks for it. An empty
// address ends in a notice, a filled one goes through openAddress to the desktop.
void CVuzerized::applyServiceAddresses()
{
    CLocationWidget::setMapBaseAddress(
        CServiceAddresses::address(m_settings, QLatin1String(CServiceAddresses::kWebMap)));
    CInfoDlg::setChangeLogAddress(
        CServiceAddresses::address(m_settings, QLatin1String(CServiceAddresses::kChangeLog)));
    setMakerSiteUrl(CServiceAddresses::address(m_settings, QLatin1String(CServiceAddresses::kMakerSite)));
    setSupportMailAddress(CServiceAddresses::address(m_settings, QLatin1String(CServiceAddresses::kSupportMail)));
}

void CVuzerized::openAddress(const QString &address)
{
    // Mail links carry blanks and line feeds: parsed in tolerant mode.
    CDesktopHandOff::open(QUrl(address, QUrl::TolerantMode), QString(), m_settings, this);
}

void CVuzerized::OnManual()
{
    // The guide has no notice of its own, so an empty address is reported with the one for the
    // maker site.
    if (userGuideUrl().isEmpty()) {
        showMakerSiteNotConfigured(m_settings, this);
        return;
    }
    openAddress(userGuideUrl());
}

void CVuzerized::OnSupport()
{
    if (supportMailAddress().isEmpty()) {
        showSupportMailNotConfigured(m_settings, this);
        return;
    }
    // No blank is added after "for": the product text is expected to bring its own leading
    // separator, which OnAbout cuts off with mid(1).
    openAddress(QStringLiteral("mailto:") + supportMailAddress()
                + QStringLiteral("?Subject=Support request for") + productOnPlatform());
}

void CVuzerized::OnRequest(bool)
{
    if (supportMailAddress().isEmpty()) {
        showSupportMailNotConfigured(m_settings, this);
        return;
    }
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
    // Answer 0 stands for the Visit button; any other answer ends the command here.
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
