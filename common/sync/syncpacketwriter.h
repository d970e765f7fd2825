#ifndef SYNCPACKETWRITER_H
#define SYNCPACKETWRITER_H

#include <QFileInfo>
#include <QList>
#include <QString>

#include "sync/syncpacket.h"

class QIODevice;

// Writes a collection and its companion folder as one sync packet. prepare()
// checks everything before a byte is sent: a field the reader would refuse
// (over the limit) or a file name holding "\" (it would read back as a
// folder separator) stops the send with a message naming the file. write()
// then streams the files in pieces, so a packet is never held whole.
class CSyncPacketWriter
{
public:
    explicit CSyncPacketWriter(qint64 limit = CSyncPacket::kFieldLimit);

    // collectionFile is the ".qvd" file; its companion folder may be missing.
    // attachedFolder, when given and not inside the companion folder, holds
    // attached files that travel as the companion folder's "custom-files"
    // (a dotted name "A.b.qvd" keeps them in "A.b/custom-files").
    bool prepare(const QString &collectionFile, const QString &companionFolder,
                 const QString &attachedFolder = QString());
    // Writes the prepared packet; false when out refuses bytes or a file
    // changed since prepare().
    bool write(QIODevice *out);
    // The same in steps, for a sender that cuts the packet into chunks:
    // magic, collection name, collection file and file count ...
    bool writeHeader(QIODevice *out);
    // ... then each record in files() order.
    bool writeRecord(QIODevice *out, int index);

    // The translated reason of the last failure.
    QString error() const { return m_error; }
    // Bytes the prepared packet takes.
    qint64 packetSize() const { return m_size; }
    // The files of the companion folder in packet order, with their record names.
    const QList<QFileInfo> &files() const { return m_files; }
    const QStringList &recordNames() const { return m_names; }

private:
    bool fail(const QString &text, const QString &path);
    bool writeString(QIODevice *out, const QString &text);
    bool writeFile(QIODevice *out, const QString &path, qint64 size);
    // Adds the files of folder, named (below companion) as if they lay in
    // recordFolder.
    bool addFiles(const QString &folder, const QString &recordFolder, const QString &companion);

    qint64 m_limit;
    QString m_collectionFile;
    QList<QFileInfo> m_files;
    QStringList m_names;
    qint64 m_size = 0;
    QString m_error;
};

#endif // SYNCPACKETWRITER_H
