#ifndef ZBARREAD_H
#define ZBARREAD_H

#include <QByteArray>
#include <QImage>
#include <QString>

// The symbols zbarimg reads in image (saved into folder first), one per line;
// empty when it finds none.
QByteArray zbarRead(const QImage &image, const QString &folder);

#endif // ZBARREAD_H
