/*
 * Steps back from the end before each write, so an empty map writes just the count 0.
 */
#include "platform/stringmapstream.h"

#include <QDataStream>

void writeStringMap(QDataStream &out, const QMap<QString, QString> &map)
{
    out << quint32(map.size());
    auto it = map.constEnd();
    while (it != map.constBegin()) {
        --it;
        out << it.key() << it.value();
    }
}
