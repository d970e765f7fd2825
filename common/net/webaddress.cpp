/*
 * Judges a parsed URL by its scheme and host text alone, looking up no names; the secure test
 * builds on the web test.
 */
#include "net/webaddress.h"

#include <QHostAddress>

bool CWebAddress::isWeb(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool CWebAddress::isSecure(const QUrl &url)
{
    if (!isWeb(url))
        return false;
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return true;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}
