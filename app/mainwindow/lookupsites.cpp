/*
 * Turns a site number into its settings key, its search path and its stored address; a look-up
 * address is address(), then searchPath(), then the search text.
 */
#include "mainwindow/lookupsites.h"

#include "settings/serviceaddresses.h"

QString CLookUpSites::key(int site)
{
    // The order must match the Site enum, because the number itself is the index.
    static const char *const keys[kSiteCount] = {
        "lookUp/ebay.com", "lookUp/ebay.co.uk", "lookUp/ebay.fr", "lookUp/ebay.de",
        "lookUp/ebay.es",  "lookUp/ebay.it",    "lookUp/amazon",  "lookUp/delcampe"};
    if (site < 0 || site >= kSiteCount)
        return QString();
    return QString::fromLatin1(keys[site]);
}

QString CLookUpSites::searchPath(int site)
{
    if (isEBay(site))
        return QStringLiteral("/sch/i.html?_nkw=");
    if (site == Amazon)
        return QStringLiteral("/s/ref=nb_sb_noss?url=search-alias%3Dstripbooks&field-keywords=");
    if (site == Delcampe)
        return QStringLiteral("/items?searchString=");
    return QString();
}

bool CLookUpSites::isEBay(int site)
{
    return site >= EBayCom && site <= EBayIt;
}

QString CLookUpSites::address(const CAppSettings *settings, int site)
{
    const QString name = key(site);
    if (name.isEmpty())
        return QString();
    QString value = CServiceAddresses::address(settings, name);
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}

void CLookUpSites::setAddress(CAppSettings *settings, int site, const QString &address)
{
    CServiceAddresses::setAddress(settings, key(site), address);
}
