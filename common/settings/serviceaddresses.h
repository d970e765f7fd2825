#ifndef SERVICEADDRESSES_H
#define SERVICEADDRESSES_H

#include <QList>
#include <QString>

class CAppSettings;

// Every address of an outside service the program may contact or open: the
// web map, the web searches of the entry form, the look-ups of the item menu
// and the maker's pages. Each is a setting kept in the settings' string map
// (CAppSettings::lastFolders, saved with the settings file), empty by
// default; an empty address means the feature is not configured and nothing
// is requested for it. The Preferences list them all under "Web services".
class CServiceAddresses
{
public:
    // What a setting holds: most are web addresses; the support address is
    // a mail box; the cloud storage's application key is plain text and its
    // secret is shown as a password; the update installer is a command (a
    // program and its arguments).
    enum Kind { Address, Text, Secret, Command, Mail };

    struct sService
    {
        QString key;   // the key in CAppSettings::lastFolders
        QString label; // what the Preferences call it (translated on show)
        Kind kind = Address;
    };

    // Keys of the services that are not web searches or look-ups.
    static const char kWebMap[];
    static const char kMakerSite[];
    static const char kChangeLog[];
    static const char kSupportMail[];
    static const char kUpdateServer[];
    static const char kDownloadPage[];
    static const char kUpdateInstaller[];
    static const char kAddOnServer[];
    static const char kTemplateGallery[];
    // The site the shipped parser scripts read books from (their scripts
    // ask the host for it). The one address with a default, the site those
    // scripts were written for: nothing is requested from it until the user
    // starts a look-up.
    static const char kBookLookUpSite[];
    static const char kBookLookUpSiteDefault[];

    // All services, in the order the Preferences show them.
    static QList<sService> all();
    static Kind kindOf(const QString &key);
    // The stored address, trimmed (empty: not configured; the default for
    // a service that has one).
    static QString address(const CAppSettings *settings, const QString &key);
    // Stores an address; an empty one removes it.
    static void setAddress(CAppSettings *settings, const QString &key, const QString &address);
    // The program a command setting runs, as a path to an existing
    // executable file: an absolute path, or a bare name found on the search
    // path. Empty when the setting names none (a relative path, a folder, a
    // file that cannot be run). No shell is involved: the setting is split
    // into words as the update splits it (program, then arguments).
    static QString commandProgram(const QString &setting);
    // Whether text is a plain mail address (name@host) that a mail link
    // can carry as it stands: nothing that would end the address or start
    // the link's subject.
    static bool isMailAddress(const QString &text);
    // The message for a service without an address: what is missing and
    // where to set it.
    static QString notConfiguredText(const QString &what);
};

#endif // SERVICEADDRESSES_H
