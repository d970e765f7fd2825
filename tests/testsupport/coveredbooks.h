#ifndef COVEREDBOOKS_H
#define COVEREDBOOKS_H

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include "collection/datafile.h"

// Book collections with cover pictures for the tests of opening and of the
// thumbnail cache.

// The standard book collection as the program ships it (page icons from the
// program data), `items` items titled "Book 0000", ... with falling page
// counts, item i showing picture id i + 1 when pictures is set.
void pkBuildBooks(CDataFile &data, int items, bool pictures);
// Writes the covers img00000001.jpg ... of ids 1 to count into folder
// (made first): 300 x 200 JPEGs of one colour. False when one could not
// be written.
bool pkWriteCovers(const QString &folder, int count, const QColor &colour = Qt::darkRed);
// The same for one id; the file's time set to modified when it is valid.
bool pkWriteCover(const QString &folder, int id, const QColor &colour, const QDateTime &modified = QDateTime());
// The names of the thumbnail cache files in folder.
QStringList pkCacheFiles(const QString &folder);
// The pixels of a drawn cell near the covers' dark red, or near colour.
int pkDarkRedPixels(const QImage &cell);
int pkPixelsNear(const QImage &cell, const QColor &colour);

#endif // COVEREDBOOKS_H
