#ifndef STRINGMAPSTREAM_H
#define STRINGMAPSTREAM_H

#include <QMap>
#include <QString>

class QDataStream;

// Writes map as its count and its key-value pairs, greatest key first. Written
// by hand: the toolkit's own map operator does not promise an order, and every
// document the program writes stores its string maps in this one.
void writeStringMap(QDataStream &out, const QMap<QString, QString> &map);

#endif // STRINGMAPSTREAM_H
