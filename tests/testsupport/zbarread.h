#ifndef ZBARREAD_H
#define ZBARREAD_H

#include <QByteArray>

class QImage;
class QString;

// What zbarimg reads from image (saved into folder first): the raw symbol
// data, trimmed; "<not saved>" or "<timeout>" when it could not run.
QByteArray pkZbarRead(const QImage &image, const QString &folder);

#endif // ZBARREAD_H
