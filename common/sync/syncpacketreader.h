#ifndef SYNCPACKETREADER_H
#define SYNCPACKETREADER_H

#include <QByteArray>
#include <QSet>
#include <QString>

#include "sync/syncpacket.h"

// Turns the pieces of a sync packet, as they arrive, into files: the
// collection file "<folder>/<base>.qvd" and each record below the companion
// folder "<folder>/<base>". Complete fields are taken at once and every
// record is written as soon as its bytes are there, so memory holds at most
// one incomplete field and the newest piece.
//
// Record names are outside input: each becomes a path only as plain
// components inside the companion folder, and a record never replaces a file
// already placed. Any fault of the data stops the reader with
// "Data is corrupted!"; a file that cannot be written stops it without a
// message and removes the target folder. Once stopped, further pieces are
// discarded.
class CSyncPacketReader
{
public:
    enum Result {
        NeedMore,   // waiting for more bytes
        HeaderDone, // header pass: the collection file has arrived
        Failed      // stopped; see error()
    };

    explicit CSyncPacketReader(qint64 limit = CSyncPacket::kFieldLimit);

    // Forgets everything and starts a new transfer.
    void reset();
    // Where a full read writes; the folder must exist.
    void setTarget(const QString &folder, const QString &baseName);
    // The header pass stops after the collection file and writes nothing.
    void setHeaderOnly(bool headerOnly) { m_headerOnly = headerOnly; }

    Result feed(const QByteArray &piece);
    // At the end of the transfer: true when the packet ended right after its
    // last record (or, in the header pass, after the collection file);
    // otherwise the reader stops as corrupt.
    bool finish();

    bool failed() const { return m_failed; }
    // "Data is corrupted!" for bad data, empty for a file that could not be written.
    QString error() const { return m_error; }
    int state() const { return m_state; }
    QString receivedFileName() const { return m_fileName; }
    // The collection file of the header pass.
    QByteArray receivedCollection() const { return m_collection; }
    // Announced length of the collection block (progress of the header pass).
    qint64 collectionBlockSize() const { return m_blockSize; }
    int remainingFiles() const { return m_remaining; }
    // Bytes received and not yet consumed.
    qint64 waiting() const { return m_buffer.size() - m_offset; }

private:
    enum Take { Incomplete, Taken, Refused };
    // Takes the next length-prefixed field when it is complete; field may be
    // null when the caller reads it in place. A field longer than limit (or
    // the reader's own limit) is refused.
    Take takeField(QByteArray *field, qint64 limit = CSyncPacket::kFieldLimit);
    Result process();
    Result corrupt();
    Result writeFailed();
    bool saveBaseData(const QByteArray &bytes);
    bool createSubdir();
    // False with m_failed set when the record is refused or not written.
    bool saveImage(const char *bytes, int size, const QString &name);
    QString companionFolder() const;

    qint64 m_limit;
    QByteArray m_buffer;
    int m_offset = 0;
    int m_state = 0;
    qint64 m_expected = -1;
    // Where the field taken last lies in the buffer.
    int m_fieldAt = 0;
    int m_fieldSize = 0;
    QString m_fileName;
    QByteArray m_collection;
    qint32 m_remaining = 0;
    QString m_recordName;
    qint64 m_blockSize = 0;
    bool m_headerOnly = false;
    bool m_failed = false;
    QString m_error;
    QString m_folder;
    QString m_baseName;
    QString m_realCompanion;
    // Folders below the companion folder checked (or made) for this packet.
    QSet<QString> m_readyFolders;
};

#endif // SYNCPACKETREADER_H
