#ifndef THUMBCACHEFILES_H
#define THUMBCACHEFILES_H

// A picture store with a thumbnail cache, and JPEG files to put in it:
// honest ones and ones whose header claims a size they do not have.

#include <QByteArray>
#include <QSize>
#include <QString>

class CStorage;

// A store (the caller owns it) of pictures in imageFolder with its cache in
// thumbFolder, both made first; previews on at their smallest quality.
// Null when a folder could not be made.
CStorage *pkMakeThumbStore(const QString &imageFolder, const QString &thumbFolder);

// A plain-coloured JPEG of size, baseline or progressive.
QByteArray pkJpeg(const QSize &size, bool progressive);

// A small real JPEG whose frame header is patched to claim size: a reader
// that trusts the header decodes (and allocates for) the whole claim.
QByteArray pkJpegClaiming(const QSize &size, bool progressive);

#endif // THUMBCACHEFILES_H
