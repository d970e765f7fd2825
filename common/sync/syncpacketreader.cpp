/*
 * Parses a packet piece by piece and writes its files as their bytes arrive. feed() appends a
 * piece to one buffer and process() steps through the states until a field is incomplete;
 * takeField() remembers a length already read, so the next piece resumes at the same place.
 * m_offset marks what is consumed, and feed() trims the buffer only after process() returns. A
 * full read needs setTarget() before the first piece, and finish() decides at the end whether the
 * packet was whole. corrupt() and writeFailed() stop the reader until reset().
 */
#include "sync/syncpacketreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "collection/datafile.h"
#include "platform/diskutils.h"

namespace {

const qint64 kPieceSlack = 1 << 20;

// States, in packet order.
enum {
    kMagic = 0,
    kFileName = 1,
    kCollection = 2,
    kCount = 3,
    kRecordName = 4,
    kRecordBytes = 5,
    kHeaderRead = 6
};

bool decodeString(const QByteArray &bytes, QString *text)
{
    if (bytes.size() % 2 != 0)
        return false;
    QString out(bytes.size() / 2, Qt::Uninitialized);
    for (int i = 0; i < out.size(); ++i)
        out[i] = QChar(qFromBigEndian<quint16>(bytes.constData() + 2 * i));
    *text = out;
    return true;
}

bool insideFolder(const QString &path, const QString &folder)
{
    // The slash matters: "/d/AB" starts with "/d/A" but does not lie inside it.
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

CSyncPacketReader::CSyncPacketReader(qint64 limit) : m_limit(limit) {}

// The limit, the target and the header-only choice survive, so they need not be set again for the
// next transfer.
void CSyncPacketReader::reset()
{
    m_buffer.clear();
    m_offset = 0;
    m_state = kMagic;
    m_expected = -1;
    m_fileName.clear();
    m_collection.clear();
    m_remaining = 0;
    m_recordName.clear();
    m_blockSize = 0;
    m_failed = false;
    m_error.clear();
    m_realCompanion.clear();
    m_readyFolders.clear();
}

void CSyncPacketReader::setTarget(const QString &folder, const QString &baseName)
{
    m_folder = QDir::cleanPath(folder);
    m_baseName = baseName;
}

QString CSyncPacketReader::companionFolder() const
{
    return m_folder + QLatin1Char('/') + m_baseName;
}

// Only the reader's own state changes here: files already written stay on disk, unlike after
// writeFailed().
CSyncPacketReader::Result CSyncPacketReader::corrupt()
{
    m_failed = true;
    m_error = QStringLiteral("Data is corrupted!");
    m_buffer.clear();
    m_offset = 0;
    return Failed;
}

CSyncPacketReader::Result CSyncPacketReader::writeFailed()
{
    m_failed = true;
    m_error.clear();
    m_buffer.clear();
    m_offset = 0;
    CDataFile::removeDir(m_folder);
    return Failed;
}

// m_expected is -1 until the four length bytes are there and then holds the announced length
// across calls, so the length is checked once. The prefix itself stays in the buffer until the
// whole field is taken. With m_offset 4 and a length of 6, the field lies at 8 and m_offset moves
// to 14.
CSyncPacketReader::Take CSyncPacketReader::takeField(QByteArray *field, qint64 limit)
{
    const qint64 available = m_buffer.size() - m_offset;
    if (m_expected < 0) {
        if (available < 4)
            return Incomplete;
        const quint32 count = qFromBigEndian<quint32>(m_buffer.constData() + m_offset);
        // 0xFFFFFFFF (a null field) is above every limit as well.
        if (count > qMin(m_limit, limit))
            return Refused;
        m_expected = count;
        // Room for the whole field and a piece beyond it, so a long field
        // does not make the buffer grow by doubling.
        const qint64 needed = m_offset + 4 + m_expected + kPieceSlack;
        if (m_buffer.capacity() < needed && needed > kPieceSlack * 2)
            m_buffer.reserve(int(needed));
    }
    if (available < m_expected + 4)
        return Incomplete;
    m_fieldAt = m_offset + 4;
    m_fieldSize = int(m_expected);
    if (field)
        *field = m_buffer.mid(m_fieldAt, m_fieldSize);
    m_offset += int(m_expected) + 4;
    m_expected = -1;
    return Taken;
}

CSyncPacketReader::Result CSyncPacketReader::feed(const QByteArray &piece)
{
    if (m_failed)
        return Failed;
    if (m_state == kHeaderRead)
        return HeaderDone;
    m_buffer.append(piece);
    const Result result = process();
    if (result == Failed)
        return Failed;
    // Consumed fields leave the buffer once per piece, not one by one.
    if (m_offset > 0) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    // Only an incomplete field may wait; anything longer is no packet.
    if (m_buffer.size() > m_limit + 4)
        return corrupt();
    return result;
}

CSyncPacketReader::Result CSyncPacketReader::process()
{
    for (;;) {
        const qint64 available = m_buffer.size() - m_offset;
        QByteArray field;
        switch (m_state) {
        case kMagic:
            if (available < 4)
                return NeedMore;
            if (qFromBigEndian<quint32>(m_buffer.constData() + m_offset) != CSyncPacket::kMagic)
                return corrupt();
            m_offset += 4;
            m_expected = -1;
            m_state = kFileName;
            break;
        case kFileName: {
            const Take take = takeField(&field);
            if (take == Refused)
                return corrupt();
            if (take == Incomplete)
                return NeedMore;
            if (!decodeString(field, &m_fileName))
                return corrupt();
            m_state = kCollection;
            break;
        }
        case kCollection: {
            const Take take = takeField(&field);
            if (take == Refused)
                return corrupt();
            // The length is known before the block is complete, so it is published on the first
            // call that has read it. Once the field is taken, m_expected is back at -1 and the
            // size has to come from the field.
            if (m_blockSize <= 0 && (take == Taken || m_expected >= 0))
                m_blockSize = take == Taken ? field.size() : m_expected;
            if (take == Incomplete)
                return NeedMore;
            // A packet always carries its collection file.
            if (field.isEmpty())
                return corrupt();
            if (m_headerOnly) {
                m_collection = field;
                m_state = kHeaderRead;
                m_buffer.clear();
                m_offset = 0;
                return HeaderDone;
            }
            if (!saveBaseData(field))
                return writeFailed();
            m_state = kCount;
            break;
        }
        case kCount:
            if (available < 4)
                return NeedMore;
            // Read as signed: a count of 0x80000000 or more turns negative and is refused.
            m_remaining = qFromBigEndian<qint32>(m_buffer.constData() + m_offset);
            if (m_remaining < 0)
                return corrupt();
            m_offset += 4;
            m_state = kRecordName;
            // Made even when the count is 0, and before the first record, because saveImage()
            // compares against m_realCompanion.
            if (!createSubdir())
                return writeFailed();
            break;
        case kRecordName: {
            // After the last record any further byte is an error. The reader cannot tell that the
            // transfer is over, so it keeps answering NeedMore and finish() settles it.
            if (m_remaining == 0)
                return available > 0 ? corrupt() : NeedMore;
            // A name too long is refused as soon as its length arrives.
            const Take take = takeField(&field, 2 * qint64(CSyncPacket::kRecordNameLimit));
            if (take == Refused)
                return corrupt();
            if (take == Incomplete)
                return NeedMore;
            // The null pointers ask for the check alone, so a bad name stops the reader before the
            // record's bytes are awaited.
            if (!decodeString(field, &m_recordName)
                || !CSyncPacket::splitRecordName(m_recordName, nullptr, nullptr))
                return corrupt();
            m_state = kRecordBytes;
            break;
        }
        case kRecordBytes: {
            // The bytes are written from the buffer itself, not copied out.
            const Take take = takeField(nullptr);
            if (take == Refused)
                return corrupt();
            if (take == Incomplete)
                return NeedMore;
            m_state = kRecordName;
            --m_remaining;
            // Taking the field only moved m_offset, so the buffer still holds the bytes passed
            // here. When saveImage() fails it has already recorded the reason.
            if (!saveImage(m_buffer.constData() + m_fieldAt, m_fieldSize, m_recordName))
                return Failed;
            break;
        }
        default:
            return NeedMore;
        }
    }
}

bool CSyncPacketReader::finish()
{
    if (m_failed)
        return false;
    // Waiting for a record name with none left and no bytes over is the only valid end of a full
    // read; a packet cut inside a record fails one of these tests.
    const bool complete = m_headerOnly
                              ? m_state == kHeaderRead
                              : m_state == kRecordName && m_remaining == 0 && waiting() == 0;
    if (!complete) {
        corrupt();
        return false;
    }
    return true;
}

bool CSyncPacketReader::saveBaseData(const QByteArray &bytes)
{
    QFile file(m_folder + QLatin1Char('/') + m_baseName + QStringLiteral(".qvd"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    // The error is read after close(), since buffered bytes may reach the disk only then.
    return written && file.error() == QFileDevice::NoError;
}

bool CSyncPacketReader::createSubdir()
{
    const QString companion = companionFolder();
    if (!QDir().mkpath(companion))
        return false;
    m_realCompanion = duRealPath(companion);
    m_readyFolders.clear();
    return !m_realCompanion.isEmpty();
}

bool CSyncPacketReader::saveImage(const char *bytes, int size, const QString &name)
{
    QString fileName;
    QStringList folders;
    if (!CSyncPacket::splitRecordName(name, &fileName, &folders)) {
        corrupt();
        return false;
    }
    // Every missing level is made here: a record's folder need not come
    // from an earlier record. A level that is a link or a file is refused.
    // Each folder is checked once per packet: later records in it reuse
    // the result.
    QString folder = companionFolder();
    // For "p.png\x\y" this visits "x" and then "x/y", so mkdir() has to make only one level at a
    // time.
    for (const QString &level : qAsConst(folders)) {
        folder += QLatin1Char('/') + level;
        if (m_readyFolders.contains(folder))
            continue;
        const QFileInfo info(folder);
        // exists() follows links and is false for a dangling one, so isSymLink() has to be asked
        // as well.
        if (info.isSymLink() || (info.exists() && !info.isDir())) {
            corrupt();
            return false;
        }
        if (!info.exists() && !QDir().mkdir(folder)) {
            writeFailed();
            return false;
        }
        if (!insideFolder(duRealPath(folder), m_realCompanion)) {
            corrupt();
            return false;
        }
        // Added only after the checks above have passed, since a folder in the set is not looked
        // at again.
        m_readyFolders.insert(folder);
    }
    const QString path = folder + QLatin1Char('/') + fileName;
    const QFileInfo target(path);
    // Two records for one file (a case-only difference counts where the
    // disk ignores case) would silently replace the first one. A new file
    // that is no link lies in its folder, whose real place was checked.
    if (target.exists() || target.isSymLink()) {
        corrupt();
        return false;
    }
    QFile file(path);
    // NewOnly makes the open fail if the file has appeared since the check, so nothing is
    // overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        writeFailed();
        return false;
    }
    const bool written = file.write(bytes, size) == size;
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        writeFailed();
        return false;
    }
    return true;
}
