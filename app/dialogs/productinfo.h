#ifndef PRODUCTINFO_H
#define PRODUCTINFO_H

#include <QString>

class CAppSettings;
class QWidget;

// The program's name, version and maker: the maker's web site and its pages,
// and its support mail box. It sits below the windows that need it; the
// main-window controller derives from it, so the Help menu and the tests
// reach these as CVuzerized:: members too.
class CProductInfo
{
public:
    // Addresses of the maker's web site (a setting, empty until configured:
    // then the pages below are empty too), its user guide and set-up help
    // page.
    static QString makerSiteUrl();
    // Sets the site; a non-empty address without a trailing "/" gets one.
    static void setMakerSiteUrl(const QString &address);
    // The message that the maker's site is not configured, and where to set it.
    static void showMakerSiteNotConfigured(CAppSettings *settings, QWidget *parent);
    // The system the program runs on ("Linux", "Mac", ...), and the product
    // name with it as the about box and the mail subjects show it (with a
    // leading blank).
    static QString platformName();
    static QString productOnPlatform();
    static QString userGuideUrl();
    static QString setupHelpUrl();
    // The maker's support mail box (a setting, empty until configured).
    static QString supportMailAddress();
    static void setSupportMailAddress(const QString &address);
    // The message that the support mail address is not configured, and
    // where to set it.
    static void showSupportMailNotConfigured(CAppSettings *settings, QWidget *parent);
    // The program's version text.
    static QString versionText();
};

#endif // PRODUCTINFO_H
