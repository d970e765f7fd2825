#ifndef WEBSEARCHSITES_H
#define WEBSEARCHSITES_H

#include <QString>

class CAppSettings;

// Addresses of the outside sites behind the entry form's web search page.
// They are settings: kept in the settings' string map (saved with the
// settings file), empty by default, and an empty address means the search is
// not configured. Nothing is requested from a site until the user sets it.
class CWebSearchSites
{
public:
    enum Site {
        EBay = 0,             // base address of the marketplace ("http://host")
        Amazon = 1,           // base address of the shop
        Delcampe = 2,         // base address of the stamp marketplace
        Colnect = 3,          // base address of the catalogue
        StartPage = 4,        // the page the address box starts with
        DelcampePictures = 5, // host name of the marketplace's static pictures
        ColnectPictures = 6   // host name of the catalogue's pictures
    };

    // The key in CAppSettings::lastFolders.
    static QString key(Site site);
    // The stored address (empty: not configured). Base addresses come
    // without a trailing "/".
    static QString address(const CAppSettings *settings, Site site);
    // Stores an address; an empty one removes it.
    static void setAddress(CAppSettings *settings, Site site, const QString &address);
};

#endif // WEBSEARCHSITES_H
