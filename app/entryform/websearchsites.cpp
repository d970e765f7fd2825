#include "entryform/websearchsites.h"

#include "settings/appsettings.h"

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
    if (!settings)
        return QString();
    QString value = settings->lastFolders.value(key(site)).trimmed();
    if (site <= Colnect) {
        while (value.endsWith(QLatin1Char('/')))
            value.chop(1);
    }
    return value;
}

void CWebSearchSites::setAddress(CAppSettings *settings, Site site, const QString &address)
{
    if (!settings)
        return;
    if (address.trimmed().isEmpty())
        settings->lastFolders.remove(key(site));
    else
        settings->lastFolders.insert(key(site), address.trimmed());
}
