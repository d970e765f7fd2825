#ifndef SYNCPACKET_H
#define SYNCPACKET_H

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

// The layout shared by the packet writer and the stream reader: one cloud
// file carrying a collection file and every file of its companion folder.
//
//   magic "sync" (0x73796E63), the collection file name (string), the
//   collection file (byte array), a 32-bit file count, then per file its
//   record name (string) and its bytes (byte array)
//
// Strings and byte arrays are a 32-bit big-endian byte count and the bytes
// (strings as UTF-16 big-endian), as QDataStream writes them.
class CSyncPacket
{
public:
    static constexpr quint32 kMagic = 0x73796E63;
    // The longest string or byte array a reader accepts.
    static constexpr qint64 kFieldLimit = 200000000;
    // A record name: at most this many characters and folder levels below
    // the companion folder. Every level costs file-system checks, so a name
    // thousands of levels deep would keep the receive busy for hours.
    static constexpr int kRecordNameLimit = 1024;
    static constexpr int kRecordDepthLimit = 32;

    // The record name of a file below the companion folder: its file name, then
    // "\" and each folder level between the companion folder and the file.
    // Only the leading companion path is removed (the folder's own name may
    // occur again deeper down).
    static QString recordName(const QString &companionFolder, const QString &filePath);

    // Splits a record name into the file name and its folder levels below the
    // companion folder. False for a name that could leave the folder or
    // cannot be a plain path: an empty component, ".", "..", or one holding
    // "/" or NUL; and for one longer or deeper than the limits above.
    static bool splitRecordName(const QString &name, QString *fileName, QStringList *folders);

    // The packet's name in the cloud folder: the base name without spaces,
    // "_", the title with each run of non-word characters made one "_", "_",
    // the identity and ".qvdsync".
    static QString packetFileName(const QString &baseName, const QString &title,
                                  const QString &identity);

    // Every file below folder in the writer's order: a folder's own files by
    // name, then each sub-folder by name. Symbolic links are left out and
    // never followed. An empty or missing folder gives an empty list.
    static QList<QFileInfo> listFiles(const QString &folder);
};

#endif // SYNCPACKET_H
