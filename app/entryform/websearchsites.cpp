/*
 * Ties each outside site to one settings key, so that reading and storing an address through
 * CServiceAddresses meet at the same entry.
 */
#include "entryform/websearchsites.h"

#include "settings/serviceaddresses.h"

QString CWebSearchSites::key(Site site)
{
    switch (site) {
    case EBay:
        return QStringLiteral("webSearch/ebay");
    case Amazon:
        return QStringLiteral("webSearch/amazon");
    case Delcampe:
        return QStringLiteral("webSearch/delcampe");
    case Colnect:
        return QStringLiteral("webSearch/colnect");
    case StartPage:
        return QStringLiteral("webSearch/startPage");
    case DelcampePictures:
        return QStringLiteral("webSearch/delcampePictureHost");
    case ColnectPictures:
        return QStringLiteral("webSearch/colnectPictureHost");
    }
    return QString();
}

QString CWebSearchSites::address(const CAppSettings *settings, Site site)
{
    QString value = CServiceAddresses::address(settings, key(site));
    if (site <= Colnect) {
        while (value.endsWith(QLatin1Char('/')))
            value.chop(1);
    }
    return value;
}

void CWebSearchSites::setAddress(CAppSettings *settings, Site site, const QString &address)
{
    CServiceAddresses::setAddress(settings, key(site), address);
}
