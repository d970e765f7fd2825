#ifndef LOOKUPSITES_H
#define LOOKUPSITES_H

#include <QString>

class CAppSettings;

// Addresses of the shops the item menu looks the chosen items up in. They
// are settings: kept in the settings' string map (saved with the settings
// file), empty by default; an empty address means the look-up is not
// configured, and nothing is opened for it.
class CLookUpSites
{
public:
    enum Site {
        EBayCom = 0,  // eBay, United States site ("http://host", no trailing "/")
        EBayCoUk = 1, // eBay, United Kingdom site
        EBayFr = 2,   // eBay, France site
        EBayDe = 3,   // eBay, Germany site
        EBayEs = 4,   // eBay, Spain site
        EBayIt = 5,   // eBay, Italy site
        Amazon = 6,   // Amazon, United States site
        Delcampe = 7  // Delcampe
    };
    static constexpr int kSiteCount = 8;

    // The key in CAppSettings::lastFolders; empty for a number that is no site.
    static QString key(int site);
    // The search path and query that follow the address, up to the search text.
    static QString searchPath(int site);
    // Whether site is one of the eBay sites.
    static bool isEBay(int site);
    // The stored address without trailing "/" (empty: not configured).
    static QString address(const CAppSettings *settings, int site);
    // Stores an address; an empty one removes it.
    static void setAddress(CAppSettings *settings, int site, const QString &address);
};

#endif // LOOKUPSITES_H
