#ifndef STORAGESETTINGS_H
#define STORAGESETTINGS_H

#include <QSize>
#include <QString>

// Settings of the picture store, copied by value into CStorage. The store keeps
// its own copy; the collection reader and writer and the structure dialog set
// its folders and picture options in place.
class CStorageSettings
{
public:
    // File format tag (zero-terminated) and quality of stored pictures;
    // quality -1 means the codec's default.
    struct sImageFormat
    {
        char format[32];
        qint32 quality;
    };

    CStorageSettings();

    QSize maxPictureSize;      // largest size of a new picture; (-1, -1) not set
    qint32 cacheCells;         // number of decoded-picture cells
    qint32 reservedInt;        // not read
    QSize reservedSize1;       // not read
    QSize reservedSize2;       // not read
    QString tempFolder;        // the program's temporary folder (not read by the store)
    QString imageFolder;       // picture folder of the open collection, ends with "/"
    QString thumbFolder;       // thumbnail cache folder of the open collection, ends with "/"
    qint32 reservedWidth;      // not read
    qint32 reservedHeight;     // not read
    sImageFormat imageFormats[4]; // only the first one is used
    qint32 previewPictures;    // pictures per item that get a listed thumbnail
    qint32 previewQuality;     // thumbnail size step 1, 2 or 3
};

#endif // STORAGESETTINGS_H
