/*
 * Sends a collection and its attached files as a stream of length-prefixed fields. prepare() must
 * come first: it fills m_files and m_names, two lists with matching indexes, and adds up the
 * packet size. writeHeader() then sends the collection and the file count, and writeRecord() sends
 * one entry of those lists; write() runs both for a whole packet. Failures of these steps end in
 * fail(), which leaves a translated message in m_error and returns false to be passed straight on.
 */
#include "sync/syncpacketwriter.h"

#include <QFile>
#include <QtEndian>

#include "settings/translate.h"

namespace {

const qint64 kPiece = 1 << 20;

bool writeCount(QIODevice *out, quint32 value)
{
    uchar bytes[4];
    qToBigEndian(value, bytes);
    return out->write(reinterpret_cast<const char *>(bytes), 4) == 4;
}

} // namespace

CSyncPacketWriter::CSyncPacketWriter(qint64 limit) : m_limit(limit) {}

bool CSyncPacketWriter::fail(const QString &text, const QString &path)
{
    m_error = CTranslate::t(text) + QStringLiteral("\r\n") + path;
    return false;
}

bool CSyncPacketWriter::prepare(const QString &collectionFile, const QString &companionFolder,
                                const QString &attachedFolder)
{
    m_error.clear();
    m_files.clear();
    m_names.clear();
    m_collectionFile = collectionFile;
    const QFileInfo collection(collectionFile);
    if (!collection.isFile())
        return fail(QStringLiteral("Can't read the file:"), collectionFile);
    const QString fileName = collection.fileName();
    // The name travels as UTF-16: two bytes per code unit.
    if (qint64(fileName.size()) * 2 > m_limit)
        return fail(QStringLiteral("The file name is too long to send:"), collectionFile);
    if (collection.size() > m_limit)
        return fail(QStringLiteral("The file is too large to send:"), collectionFile);
    // Magic, name length, name, collection length, collection, file count: for "A.qvd" holding 100
    // bytes that is 4 + 4 + 10 + 4 + 100 + 4 = 126.
    m_size = 4 + 4 + fileName.size() * 2 + 4 + collection.size() + 4;

    const QString companion = QFileInfo(companionFolder).absoluteFilePath();
    if (!addFiles(companion, companion, companion))
        return false;
    if (attachedFolder.isEmpty())
        return true;
    const QString attached = QFileInfo(attachedFolder).absoluteFilePath();
    const QString inside = companion + QStringLiteral("/custom-files");
    // Files below the companion folder were already listed by the first addFiles(); adding them
    // again would send them twice.
    if (attached == inside || attached.startsWith(companion + QLatin1Char('/')))
        return true;
    return addFiles(attached, inside, companion);
}

bool CSyncPacketWriter::addFiles(const QString &folder, const QString &recordFolder,
                                 const QString &companion)
{
    const QList<QFileInfo> files = CSyncPacket::listFiles(folder);
    for (const QFileInfo &file : files) {
        const QString path = file.absoluteFilePath();
        if (file.fileName().contains(QLatin1Char('\\')))
            return fail(QStringLiteral("A file name holds the character \"\\\" and can't be sent:"), path);
        // The path below folder is moved onto recordFolder before it is named. With companion
        // "/d/A.b" and attached folder "/d/A/custom-files", the file "/d/A/custom-files/x/p.png"
        // is treated as "/d/A.b/custom-files/x/p.png" and gets the name "p.png\custom-files\x".
        const QString name =
            CSyncPacket::recordName(companion, recordFolder + path.mid(folder.size()));
        if (qint64(name.size()) * 2 > m_limit)
            return fail(QStringLiteral("The file name is too long to send:"), path);
        if (file.size() > m_limit)
            return fail(QStringLiteral("The file is too large to send:"), path);
        m_files << file;
        m_names << name;
        m_size += 4 + name.size() * 2 + 4 + file.size();
    }
    return true;
}

bool CSyncPacketWriter::writeString(QIODevice *out, const QString &text)
{
    QByteArray bytes(text.size() * 2, '\0');
    for (int i = 0; i < text.size(); ++i)
        qToBigEndian(text.at(i).unicode(), bytes.data() + 2 * i);
    return writeCount(out, quint32(bytes.size())) && out->write(bytes) == bytes.size();
}

// The length goes out before the bytes, so exactly size bytes must follow, or the reader would
// take file content for the next field.
bool CSyncPacketWriter::writeFile(QIODevice *out, const QString &path, qint64 size)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Can't read the file:"), path);
    // An empty file travels as an empty array (count 0), never as null.
    if (!writeCount(out, quint32(size)))
        return fail(QStringLiteral("Can't send the file:"), path);
    qint64 left = size;
    while (left > 0) {
        const QByteArray piece = in.read(qMin(left, kPiece));
        if (piece.isEmpty())
            return fail(QStringLiteral("The file changed while it was sent:"), path);
        if (out->write(piece) != piece.size())
            return fail(QStringLiteral("Can't send the file:"), path);
        left -= piece.size();
    }
    // Bytes left over mean the file has grown since its size was taken; a shrunken file has
    // already ended the loop with an empty read.
    if (!in.atEnd())
        return fail(QStringLiteral("The file changed while it was sent:"), path);
    return true;
}

bool CSyncPacketWriter::write(QIODevice *out)
{
    if (!writeHeader(out))
        return false;
    for (int i = 0; i < m_files.size(); ++i) {
        if (!writeRecord(out, i))
            return false;
    }
    return true;
}

bool CSyncPacketWriter::writeHeader(QIODevice *out)
{
    m_error.clear();
    const QFileInfo collection(m_collectionFile);
    if (!writeCount(out, CSyncPacket::kMagic) || !writeString(out, collection.fileName()))
        return fail(QStringLiteral("Can't send the file:"), m_collectionFile);
    if (!writeFile(out, m_collectionFile, collection.size()))
        return false;
    // The reader counts down from this number, so writeRecord() has to follow once for each entry
    // of m_files.
    if (!writeCount(out, quint32(m_files.size())))
        return fail(QStringLiteral("Can't send the file:"), m_collectionFile);
    return true;
}

bool CSyncPacketWriter::writeRecord(QIODevice *out, int index)
{
    const QString path = m_files.at(index).absoluteFilePath();
    if (!writeString(out, m_names.at(index)))
        return fail(QStringLiteral("Can't send the file:"), path);
    // The size is the one held by the QFileInfo kept since prepare(), so a file whose length
    // changed later shows up in writeFile() as too short or too long.
    return writeFile(out, path, m_files.at(index).size());
}
