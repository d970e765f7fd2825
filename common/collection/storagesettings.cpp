/*
 * Gives a new settings object its starting values; the three folder paths start empty and are set
 * later.
 */
#include "collection/storagesettings.h"

#include <cstring>

namespace {
void setFormat(CStorageSettings::sImageFormat &record, const char *tag, qint32 quality)
{
    std::memset(record.format, 0, sizeof(record.format));
    // Copies at most 31 bytes, so the last byte keeps the zero from memset and a longer tag is cut
    // but still terminated.
    std::strncpy(record.format, tag, sizeof(record.format) - 1);
    record.quality = quality;
}
}

CStorageSettings::CStorageSettings()
    : maxPictureSize(-1, -1),
      cacheCells(0),
      reservedInt(0),
      reservedSize1(2048, 2048),
      reservedSize2(2048, 2048),
      reservedWidth(8192),
      reservedHeight(8192),
      previewPictures(1),
      previewQuality(1)
{
    setFormat(imageFormats[0], "JPG", 100);
    setFormat(imageFormats[1], "TIFF", -1);
    setFormat(imageFormats[2], "BMP", -1);
    setFormat(imageFormats[3], "BMP", -1);
}
