/*
 * Cuts a font's description after its tenth comma-separated field; shorter ones pass unchanged.
 */
#include "settings/fonttext.h"

#include <QStringList>

QString fontText(const QFont &font)
{
    QStringList fields = font.toString().split(QLatin1Char(','));
    while (fields.size() > 10)
        fields.removeLast();
    return fields.join(QLatin1Char(','));
}
