#ifndef PARSERBUNDLEREADER_H
#define PARSERBUNDLEREADER_H

#include <QString>

#include "lookup/scriptstruct.h"

class QIODevice;

// Reads a parser bundle ("parser.prb"). Bundles are downloaded, so nothing in
// them is trusted: every count and length is checked against the bytes that
// are left, and any damage (a wrong magic, a format version other than 2, a
// negative or oversized count, an odd text length, a cut) gives the empty
// record rather than a smaller bundle.
class CParserBundleReader
{
public:
    static constexpr qint32 kMagic = 0x00707273;
    static constexpr qint32 kFormatVersion = 2;

    // The bundle of folder (with or without a final "/"): the first entry
    // named "parser.prb" in any letter case, sorted without regard to case.
    static scriptStruct readFolder(QString folder);
    // Reads the bundle held by device from its current position into out
    // (fileName untouched). False, and out empty, when it is damaged.
    static bool read(QIODevice *device, scriptStruct &out);
};

#endif // PARSERBUNDLEREADER_H
