#ifndef PRESDATA_H
#define PRESDATA_H

#include <QImage>
#include <QList>
#include <QMap>
#include <QString>

// The pictures and the label -> value record of the last detail look-up.
struct presData
{
    QList<QImage> images;
    QMap<QString, QString> values;
};

#endif // PRESDATA_H
