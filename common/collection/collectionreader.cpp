// Checked reading of collection file records.
#include "collection/collectionreader.h"

#include "collection/textpool.h"
#include "platform/heapgrowth.h"

#include <QBuffer>
#include <QDataStream>
#include <QPixmap>

#include <cstring>

namespace {
const char kMarker[] = "VeruzPellinorkavestFile->"; // 25 characters
const int kMarkerBytes = 26;                         // with the zero byte
// Eight bytes count; the array's closing zero is left out of the comparison in readPng().
const char kPngSignature[] = "\x89PNG\r\n\x1a\n";
const int kBlockBytes = 256 * 1024; // read-ahead block
}

// Sets up a window over the stream: m_data points at the bytes held, m_pos is the next one to hand
// out and m_len the end of those held. m_end records the device's size, on which the later checks
// of lengths and counts rest. A stream that cannot be read leaves the reader damaged, and its
// reads then fail.
CCollectionReader::CCollectionReader(QDataStream &in, bool readAhead)
    : m_readAhead(readAhead)
{
    in.setVersion(QDataStream::Qt_4_6);
    in.setByteOrder(QDataStream::BigEndian);
    m_in = &in;
    QIODevice *dev = in.device();
    if (!dev || !dev->isReadable() || in.status() != QDataStream::Ok) {
        m_damaged = true;
        return;
    }
    if (dev->isSequential()) {
        // A pipe or socket does not tell how much is left: take it all.
        m_buffer.reset(new QBuffer);
        m_buffer->setData(dev->readAll());
        m_buffer->open(QIODevice::ReadOnly);
        m_ownStream.reset(new QDataStream(m_buffer.get()));
        m_ownStream->setVersion(QDataStream::Qt_4_6);
        m_ownStream->setByteOrder(QDataStream::BigEndian);
        // From here on the reader's own stream stands in for the caller's, and the end is known as
        // it is for a file.
        m_in = m_ownStream.get();
        m_end = m_buffer->size();
    } else {
        m_end = dev->size();
    }
    // Without read ahead the window starts small and refill() fetches just the bytes asked for, so
    // the caller's stream does not run ahead of the values read. refill() enlarges the block when
    // a request needs it.
    m_block.resize(m_readAhead ? kBlockBytes : 64);
    // Fresh memory, filled at once by the first read ahead.
    if (m_readAhead)
        CHeapGrowth::populate(m_block.data(), m_block.size());
    m_data = m_block.constData();
}

// Reads straight from the caller's bytes without copying them, so they must outlive the reader. A
// negative size counts as empty, and a null pointer marks the reader damaged.
CCollectionReader::CCollectionReader(const char *data, int size)
    : m_data(data), m_len(qMax(0, size))
{
    if (!data)
        m_damaged = true;
}

CCollectionReader::~CCollectionReader() = default;

// Adds the bytes still in the window to those not yet fetched. With m_len 64, m_pos 60, the device
// at 64 and m_end 164, that is 4 + 100 = 104. A damaged reader has nothing left, which also makes
// the length checks refuse further data.
qint64 CCollectionReader::bytesLeft() const
{
    if (m_damaged)
        return 0;
    const qint64 device = m_in ? m_end - m_in->device()->pos() : 0;
    // A device position past the recorded end counts as nothing left instead of reducing the bytes
    // held.
    return (m_len - m_pos) + (device > 0 ? device : 0);
}

// Brings n bytes together in one piece from m_pos on, moving the bytes still needed to the front
// of the block first. With m_mark 100, m_pos 160, m_len 170 and n 20, 70 bytes are kept, m_pos
// becomes 60, m_len 70, and 10 bytes are missing. Pointers into the window taken before the call
// no longer hold.
bool CCollectionReader::refill(int n)
{
    // Bytes read from memory are all there from the start.
    if (m_damaged || !m_in) {
        m_damaged = true;
        return false;
    }
    // Kept: the bytes from the mark (or the read position) on.
    const int keep = m_mark >= 0 ? m_mark : m_pos;
    const int ahead = m_pos - keep;
    const int held = m_len - keep;
    // Summed in 64 bits, because the positions and the block's size are ints.
    if (qint64(ahead) + n > 0x7FFFFFFF) {
        m_damaged = true;
        return false;
    }
    if (ahead + n > m_block.size())
        m_block.resize(ahead + n);
    char *block = m_block.data();
    if (held > 0 && keep > 0)
        std::memmove(block, block + keep, size_t(held));
    // resize() may have moved the block, so the pointer is set again.
    m_data = block;
    m_pos = ahead;
    // The marked byte has just become the first of the block.
    if (m_mark >= 0)
        m_mark = 0;
    m_len = held;

    const qint64 onDevice = m_end - m_in->device()->pos();
    const int missing = n - (m_len - m_pos);
    // Checked before reading, so a truncated file is found without a failed read on the stream.
    if (onDevice < missing) {
        m_damaged = true;
        return false;
    }
    // Never ask the stream for more than the device holds: a short read
    // marks the stream as failed.
    const qint64 want = m_readAhead ? qMin<qint64>(m_block.size() - m_len, onDevice) : missing;
    // The block holds at least ahead + n bytes, so filling it up covers what is missing whenever
    // the device has that much.
    const int got = m_in->readRawData(block + m_len, int(want));
    if (got != int(want) || m_in->status() != QDataStream::Ok) {
        m_damaged = true;
        return false;
    }
    m_len += got;
    return true;
}

// Copies n bytes out, even more than the window holds, without enlarging the block. What comes
// straight from the stream does not enter the window, so a span marked by m_mark would lose it;
// copyItem() relies on skip() for its values instead.
bool CCollectionReader::take(char *out, qint64 n)
{
    if (m_damaged || n < 0 || n > bytesLeft()) {
        m_damaged = true;
        return false;
    }
    const int held = m_len - m_pos;
    if (n <= held) {
        std::memcpy(out, m_data + m_pos, size_t(n));
        m_pos += int(n);
        return true;
    }
    // Larger than what is held: the rest comes straight from the stream.
    std::memcpy(out, m_data + m_pos, size_t(held));
    // The window is now used up and the stream stands right behind it, so the direct read
    // continues at the correct byte.
    m_pos = m_len;
    const qint64 rest = n - held;
    if (!m_in || rest > 0x7FFFFFFF || m_in->readRawData(out + held, int(rest)) != int(rest)
        || m_in->status() != QDataStream::Ok) {
        m_damaged = true;
        return false;
    }
    return true;
}

bool CCollectionReader::stringUnits(int *units, QString *whole)
{
    *units = 0;
    *whole = QString();
    // The length is in bytes, two for each UTF-16 unit: 6 gives 3 units. True means that text
    // follows and must be taken next; on false the finished result is already in whole.
    const quint32 bytes = readUInt();
    if (m_damaged || bytes == 0xFFFFFFFFu)
        return false;
    // A length of 0 is an empty text and 0xFFFFFFFF a null one; QString tells the two apart, and
    // so does this reader.
    if (bytes == 0) {
        *whole = QString(QLatin1String(""));
        return false;
    }
    if (!stringFits(bytes))
        return false;
    *units = int(bytes / 2);
    return true;
}

QString CCollectionReader::readString()
{
    int units = 0;
    QString whole;
    return stringUnits(&units, &whole) ? takeString(units) : whole;
}

QString CCollectionReader::readRepeatedString()
{
    int units = 0;
    QString whole;
    if (!stringUnits(&units, &whole))
        return whole;
    // The pool saves memory and does not change the result: with no pool, a text longer than
    // kLongest or one not wholly in the window, takeString() builds the same text.
    if (!m_pool || units > CTextPool::kLongest || m_len - m_pos < 2 * units)
        return takeString(units);
    // The length test above keeps the decoded units within this array.
    ushort decoded[CTextPool::kLongest];
    qFromBigEndian<quint16>(m_data + m_pos, units, decoded);
    m_pos += 2 * units;
    return m_pool->text(decoded, units);
}

// Expects a length that stringUnits() has accepted. A text wholly in the window is decoded
// directly into the string; a longer one is first read raw into the string's own storage.
QString CCollectionReader::takeString(int units)
{
    const quint32 bytes = quint32(units) * 2;
    QString s(units, Qt::Uninitialized);
    if (m_len - m_pos >= int(bytes)) {
        qFromBigEndian<quint16>(m_data + m_pos, units, s.data());
        m_pos += int(bytes);
        return s;
    }
    if (!take(reinterpret_cast<char *>(s.data()), bytes))
        return QString();
    // Source and target are the same memory, which qFromBigEndian allows; the byte order is turned
    // in place.
    qFromBigEndian<quint16>(s.constData(), units, s.data());
    return s;
}

QByteArray CCollectionReader::readByteArray()
{
    const quint32 len = readUInt();
    // As with strings, 0xFFFFFFFF stands for a null array and 0 for an empty one.
    if (m_damaged || len == 0xFFFFFFFFu)
        return QByteArray();
    if (len == 0)
        return QByteArray("");
    return readRaw(len);
}

QByteArray CCollectionReader::readRaw(qint64 n)
{
    // Checked before the allocation: a damaged length claiming a gigabyte in a small file is
    // refused without asking for that memory.
    if (m_damaged || n < 0 || n > bytesLeft() || n > 0x7FFFFFFF) {
        m_damaged = true;
        return QByteArray();
    }
    QByteArray data(int(n), Qt::Uninitialized);
    if (!take(data.data(), n))
        return QByteArray();
    return data;
}

// Reads a count and accepts it only when that many entries of at least minBytes each can still
// follow. With minBytes 4, a count of 1000 needs 4000 bytes and is refused when 3999 are left.
// Callers can therefore reserve space for the result before reading the entries.
int CCollectionReader::readCount(int minBytes)
{
    const qint32 n = readInt();
    if (!ok())
        return 0;
    // Entries that may store nothing are counted as one byte, so the count stays bounded by the
    // bytes left.
    if (minBytes < 1)
        minBytes = 1;
    if (n < 0 || qint64(n) * minBytes > bytesLeft()) {
        m_damaged = true;
        return 0;
    }
    return n;
}

QStringList CCollectionReader::readStringList()
{
    // Even an empty or null string takes the 4 bytes of its length.
    const int n = readCount(4);
    QStringList list;
    list.reserve(n); // n fits in the bytes left
    for (int i = 0; i < n && ok(); ++i)
        list.append(readString());
    // Damage part way drops the whole list, so the strings read before it do not pass for a
    // complete one.
    return ok() ? list : QStringList();
}

QList<QByteArray> CCollectionReader::readByteArrayList()
{
    const int n = readCount(4);
    QList<QByteArray> list;
    list.reserve(n);
    for (int i = 0; i < n && ok(); ++i)
        list.append(readByteArray());
    return ok() ? list : QList<QByteArray>();
}

QMap<QString, QString> CCollectionReader::readStringMap()
{
    // A pair takes at least 8 bytes, the lengths of its key and its value.
    const int n = readCount(8);
    QMap<QString, QString> map;
    for (int i = 0; i < n && ok(); ++i) {
        const QString key = readString();
        const QString value = readString();
        // A key written twice keeps its last value.
        if (ok())
            map.insert(key, value);
    }
    return ok() ? map : QMap<QString, QString>();
}

QSize CCollectionReader::readSize()
{
    // Read in separate statements, because C++ does not fix the order in which two arguments are
    // evaluated.
    const int w = readInt();
    const int h = readInt();
    return QSize(w, h);
}

QDateTime CCollectionReader::readDateTime()
{
    // Stream version 12: Julian day, milliseconds of the day, time-spec byte.
    const quint32 jd = readUInt();
    const quint32 ms = readUInt();
    const qint8 spec = readInt8();
    if (m_damaged)
        return QDateTime();
    // Day 0 and 0xFFFFFFFF milliseconds stand for a missing date and time. Otherwise 3600000
    // milliseconds are one o'clock.
    const QDate date = jd != 0 ? QDate::fromJulianDay(jd) : QDate();
    const QTime time = ms != 0xFFFFFFFFu ? QTime::fromMSecsSinceStartOfDay(int(ms)) : QTime();
    switch (spec) {
    case 2: // UTC
        return QDateTime(date, time, Qt::UTC);
    case 3: // offset from UTC, stored without the offset
        return QDateTime(date, time, Qt::OffsetFromUTC, 0);
    default: // local time, and zones this stream version cannot name
        return QDateTime(date, time, Qt::LocalTime);
    }
}

// Collects one picture up to and including its IEND chunk, as nothing before it says how long it
// is. The size comes from the header chunk, so the caller can refuse a huge picture before
// decoding it.
bool CCollectionReader::readPng(QByteArray &png, qint64 &pixels)
{
    // Walk the PNG's chunks to find where it ends and how large it claims to be.
    png = readRaw(8);
    if (!ok() || std::memcmp(png.constData(), kPngSignature, 8) != 0) {
        m_damaged = true;
        return false;
    }
    quint32 width = 0, height = 0;
    bool first = true;
    // Data without an IEND chunk still ends the loop: readRaw() fails once the bytes run out.
    for (;;) {
        const QByteArray head = readRaw(8);
        if (!ok())
            return false;
        // A chunk is its length, a type of 4 bytes, the data and a CRC of 4 bytes; the length
        // covers the data alone.
        const quint32 length = qFromBigEndian<quint32>(head.constData());
        if (length > 0x7FFFFFFFu) {
            m_damaged = true;
            return false;
        }
        const QByteArray rest = readRaw(qint64(length) + 4); // data and CRC
        if (!ok())
            return false;
        const QByteArray type = head.mid(4, 4);
        if (first) {
            // Width and height are the first 8 data bytes of the header chunk, so a shorter one
            // must not reach the reads below.
            if (type != "IHDR" || length < 8) {
                m_damaged = true;
                return false;
            }
            width = qFromBigEndian<quint32>(rest.constData());
            height = qFromBigEndian<quint32>(rest.constData() + 4);
            first = false;
        }
        png += head;
        png += rest;
        if (type == "IEND")
            break;
    }
    // A header giving 4000 by 3000 yields 12000000.
    pixels = qint64(width) * qint64(height);
    return true;
}

bool CCollectionReader::chargePixels(qint64 pixels)
{
    // The sum runs over the reader's whole life, so many pictures that are each within their own
    // limit still meet a common one. Passing it marks the reader damaged.
    m_decodedPixels += pixels;
    if (m_decodedPixels > kMaxFilePixels)
        m_damaged = true;
    return !m_damaged;
}

QImage CCollectionReader::readImage()
{
    if (readInt() == 0 || !ok())
        return QImage();
    QByteArray png;
    qint64 pixels = 0;
    if (!readPng(png, pixels))
        return QImage();
    // A picture that is too large on its own is left out while reading goes on, as its bytes have
    // been passed already; exceeding the common sum ends the reading.
    if (pixels == 0 || pixels > kMaxPicturePixels || !chargePixels(pixels))
        return QImage();
    QImage image;
    image.loadFromData(png, "PNG");
    return image;
}

QIcon CCollectionReader::readIcon()
{
    const QString engine = readString();
    if (!ok() || engine.isEmpty())
        return QIcon();
    if (engine == QLatin1String("QPixmapIconEngine")) {
        // picture (4), file name (4), size (8), mode (4), state (4)
        const int n = readCount(24);
        // The checked entries are handed to the toolkit in its own stream
        // form, which keeps each entry's file name and size as stored.
        QByteArray checked;
        QDataStream rebuilt(&checked, QIODevice::WriteOnly);
        rebuilt.setVersion(QDataStream::Qt_4_6);
        qint32 kept = 0;
        // The entries are gathered apart because their number has to be written before them and is
        // known only after the loop.
        QByteArray entries;
        QDataStream entryOut(&entries, QIODevice::WriteOnly);
        entryOut.setVersion(QDataStream::Qt_4_6);
        for (int i = 0; i < n && ok(); ++i) {
            QByteArray png;
            qint64 pixels = 0;
            const bool hasPicture = readInt() != 0;
            if (hasPicture && !readPng(png, pixels))
                break;
            // These values are read before the entry is judged, so a refused entry still leaves
            // the position at the start of the next one.
            const QString fileName = readString();
            const QSize size = readSize();
            const quint32 mode = readUInt();
            const quint32 state = readUInt();
            if (!ok())
                break;
            // An entry without a picture would make the toolkit load the named
            // file: a collection file does not get to pick files on this disk.
            if (!hasPicture || pixels == 0 || pixels > kMaxPicturePixels
                || mode > QIcon::Selected || state > QIcon::Off)
                continue;
            if (!chargePixels(pixels))
                break;
            // Only a picture that decodes is passed on (a null one would again
            // make the toolkit load the file name).
            if (QImage::fromData(png, "PNG").isNull())
                continue;
            // Written in the order in which the loop read it: the picture flag, the PNG bytes,
            // file name, size, mode and state.
            entryOut << qint32(1);
            entryOut.writeRawData(png.constData(), png.size());
            entryOut << fileName << size << mode << state;
            ++kept;
        }
        if (!ok() || kept == 0)
            return QIcon();
        // The count is that of the kept entries, not the one stored; the toolkit would otherwise
        // read past the end.
        rebuilt << engine << kept;
        rebuilt.writeRawData(entries.constData(), entries.size());
        QDataStream in(checked);
        in.setVersion(QDataStream::Qt_4_6);
        QIcon icon;
        in >> icon;
        return icon;
    }
    if (engine == QLatin1String("QIconLoaderEngine")) {
        const QString name = readString();
        if (!ok())
            return QIcon();
        // A theme name is a name: a path would make the toolkit load that file.
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
            return QIcon();
        return QIcon::fromTheme(name);
    }
    // How much data an unknown engine stores cannot be told, so the start of the next value is
    // lost and the reading ends.
    m_damaged = true;
    return QIcon();
}

bool CCollectionReader::readHeaderStart(CDataFile::sDBFile &out)
{
    if (!readMarker())
        return false;
    const int version = readInt();
    // A newer file is refused without being marked damaged, so ok() still tells the two cases
    // apart.
    if (!ok() || version > CDataFile::kFileVersion)
        return false;
    // Filled as a copy, so out stays as it was when the header breaks off.
    CDataFile::sDBFile read = out;
    read.title = readString();
    read.identity = readString();
    read.passwordFlag = readInt();
    read.password = readString();
    read.headerValue = readInt();
    read.itemCount = readInt();
    if (!ok())
        return false;
    out = read;
    return true;
}

// A different marker gives false without marking damage, while too few bytes do mark it. Either
// way the bytes are consumed, so another attempt needs the stream set back.
bool CCollectionReader::readMarker()
{
    readUInt(); // the length is not looked at
    const QByteArray bytes = readRaw(kMarkerBytes);
    if (!ok())
        return false;
    // Compared as a zero-terminated text.
    return std::memcmp(bytes.constData(), kMarker, kMarkerBytes) == 0;
}

// The order of the reads is the file's layout. Later versions added values behind the earlier
// ones, so the tests must stay in ascending order: a file of version 515 gives previewOrder and
// previewZone but no previewStyle. Values a version does not store keep what the new object starts
// with.
CDataFile::sdtype CCollectionReader::readField(int version)
{
    CDataFile::sdtype f;
    f.type = readInt();
    f.title = readString();
    f.fieldId = readString();
    f.longName = readString();
    const int n = readCount(4);
    f.values.reserve(n);
    for (int i = 0; i < n && ok(); ++i)
        f.values.append(readString());
    f.listPos = readInt();
    f.reservedKind = readInt();
    f.page = readInt();
    // By reference, so the values read land in the field's own array.
    for (int &v : f.cellPos)
        v = readInt();
    for (int &v : f.cellSize)
        v = readInt();
    f.listWidth = readInt();
    f.listAvailable = readInt();
    if (version >= 514) {
        f.previewOrder = readInt();
        f.previewZone = readInt();
    }
    if (version >= 516)
        f.previewStyle = readInt();
    if (version >= 518) {
        f.flags = readInt();
        f.reservedText = readString();
    }
    if (version >= 534)
        f.props = readStringMap();
    if (version >= 535)
        f.columnAlign = readInt8();
    return f;
}

QList<idNameImg> CCollectionReader::readPictureList(int version)
{
    // The id takes 4 bytes and, from version 534 on, the length of the name another 4.
    const int n = readCount(version >= 534 ? 8 : 4);
    QList<idNameImg> list;
    list.reserve(n);
    for (int i = 0; i < n && ok(); ++i) {
        const int id = readInt();
        // Before names were stored, a picture was named by its id.
        const QString name = version >= 534 ? readString() : QString::number(id);
        list.append(idNameImg(id, name));
    }
    // After damage the pictures read so far are returned, so a caller must ask ok() before relying
    // on the list.
    return list;
}

// Values are built in place: copying a text or a list into a holder would
// cost two atomic reference count changes per value, which shows with
// millions of them.
void CCollectionReader::readValueInto(CFieldValue &out, int type, int version)
{
    // The type code comes from the file's field definitions and decides how many bytes are read.
    // skipValue() has to take the same bytes for each kind, so a change here belongs there too.
    switch (CFieldValue::kindOfType(type)) {
    case CFieldValue::Number:
        out = CFieldValue(readDouble());
        break;
    case CFieldValue::Integer:
        out = CFieldValue(readInt());
        break;
    case CFieldValue::Text:
        // Making the holder a text first gives text() a string to fill in place.
        out = CFieldValue(QString());
        // A category's values repeat from item to item.
        *out.text() = type == CDataFile::DT_CATEGORY || type == CDataFile::DT_FIXEDCATEGORY
                          ? readRepeatedString()
                          : readString();
        break;
    case CFieldValue::ImageList:
        out = CFieldValue(SDTImageList());
        out.imageList()->images = readPictureList(version);
        break;
    case CFieldValue::CategorySet: {
        out = CFieldValue(SDTCategorySet());
        QList<int> &indexes = out.categorySet()->indexes;
        const int n = readCount(4);
        indexes.reserve(n);
        for (int i = 0; i < n && ok(); ++i)
            indexes.append(readInt());
        break;
    }
    case CFieldValue::Icon: {
        out = CFieldValue(SDTIcon());
        SDTIcon *icon = out.icon();
        icon->pictureId = readInt();
        icon->changeKey = readInt64();
        break;
    }
    case CFieldValue::StringList: {
        out = CFieldValue(SDTStringList());
        QStringList &names = out.stringList()->names;
        const int n = readCount(4);
        names.reserve(n);
        for (int i = 0; i < n && ok(); ++i) {
            names.append(QString());
            names.last() = readRepeatedString();
        }
        break;
    }
    case CFieldValue::Formula: {
        out = CFieldValue(SDTFormula());
        SDTFormula *f = out.formula();
        f->number = readDouble();
        f->textResult = readString();
        f->formula = readString();
        f->reservedInt = readInt();
        f->reservedText = readString();
        break;
    }
    case CFieldValue::Location: {
        out = CFieldValue(SDTLocation());
        SDTLocation *l = out.location();
        l->latitude = readDouble();
        l->longitude = readDouble();
        break;
    }
    case CFieldValue::Null: // 5 and unknown codes store nothing
        out.clear();
        break;
    }
}

void CCollectionReader::readItem(CDataFile::slinedata &item,
                                 const QVector<CDataFile::sdtype> &fields, int version)
{
    // Versions before 531 store no id; the reset keeps one left in a reused item from staying.
    item.staticId = 0;
    if (version >= 531) {
        item.stamp = readDateTime();
        item.staticId = readInt64();
    }
    const int n = fields.size();
    item.values.clear();
    // Exactly n places: resizing alone rounds the block up to a power of two,
    // which nearly doubles the memory of every item of a collection with more
    // than thirty fields.
    item.values.reserve(n);
    item.values.resize(n);
    CFieldValue *values = item.values.data();
    const CDataFile::sdtype *defs = fields.constData();
    // Values carry no type of their own: the place in the item decides, so fields must be in the
    // order in which the file defines them.
    for (int i = 0; i < n; ++i)
        readValueInto(values[i], defs[i].type, version);
}

void CCollectionReader::skip(qint64 n)
{
    // need() brings the skipped bytes through the window instead of moving the device, which lets
    // copyItem() still find them behind its mark.
    if (m_damaged || n < 0 || n > 0x7FFFFFFF || !need(int(n))) {
        m_damaged = true;
        return;
    }
    m_pos += int(n);
}

// As readString checks it, without making a text: the scan of every item
// passes over most of a collection's strings, most of them empty.
void CCollectionReader::skipString()
{
    const quint32 bytes = readUInt();
    // Null and empty texts consist of their length alone, which has been read by now.
    if (m_damaged || bytes == 0xFFFFFFFFu || bytes == 0)
        return;
    if (stringFits(bytes))
        skip(qint64(bytes));
}

// As readValueInto reads it.
void CCollectionReader::skipValue(int type, int version)
{
    // Must consume exactly what readValueInto() does; one byte of difference would shift
    // everything after it in the file.
    switch (CFieldValue::kindOfType(type)) {
    case CFieldValue::Number:
        skip(8);
        break;
    case CFieldValue::Integer:
        skip(4);
        break;
    case CFieldValue::Text:
        skipString();
        break;
    case CFieldValue::ImageList: {
        const int n = readCount(version >= 534 ? 8 : 4);
        for (int i = 0; i < n && ok(); ++i) {
            skip(4);
            if (version >= 534)
                skipString();
        }
        break;
    }
    case CFieldValue::CategorySet:
        // Three indexes skip 12 bytes. readCount() has checked the product against the bytes left,
        // and after damage its 0 leads skip() to return at once.
        skip(qint64(readCount(4)) * 4);
        break;
    case CFieldValue::Icon:
        skip(4 + 8);
        break;
    case CFieldValue::StringList: {
        const int n = readCount(4);
        for (int i = 0; i < n && ok(); ++i)
            skipString();
        break;
    }
    case CFieldValue::Formula:
        // The number, the result text, the formula, the reserved number and the reserved text, in
        // that order.
        skip(8);
        skipString();
        skipString();
        skip(4);
        skipString();
        break;
    case CFieldValue::Location:
        skip(16);
        break;
    case CFieldValue::Null: // 5 and unknown codes store nothing
        break;
    }
}

// Appends an item's stored bytes to out unchanged. The skip methods find where the item ends, so
// no values are built and out receives the layout of the given version.
bool CCollectionReader::copyItem(const QVector<CDataFile::sdtype> &fields, int version,
                                 QByteArray &out)
{
    if (m_damaged)
        return false;
    // Refills keep the item's bytes from here on, however many it takes.
    m_mark = m_pos;
    if (version >= 531)
        skip(4 + 4 + 1 + 8); // stamp (day, milliseconds, time spec) and static id
    for (const CDataFile::sdtype &field : fields) {
        if (m_damaged)
            break;
        skipValue(field.type, version);
    }
    // m_mark and m_pos may both have moved in a refill, but their distance is still the item's
    // length. A damaged item adds nothing to out.
    if (!m_damaged)
        out.append(m_data + m_mark, m_pos - m_mark);
    // Cleared on failure as well, since refill() would otherwise go on keeping the bytes from the
    // old mark and the block would grow with them.
    m_mark = -1;
    return !m_damaged;
}

// The fewest bytes an item can take, with texts and lists counted as their 4-byte length or count.
// For version 535, a number, an icon and a location give 17 + 8 + 12 + 16 = 53. Too high a figure
// would make readItemCount() refuse whole files.
int CCollectionReader::minItemBytes(const QVector<CDataFile::sdtype> &fields, int version)
{
    qint64 n = version >= 531 ? 9 + 8 : 0;
    for (const CDataFile::sdtype &f : fields) {
        switch (f.type) {
        case CDataFile::DT_NUMBER:
            n += 8;
            break;
        case CDataFile::DT_ICON:
            n += 12;
            break;
        case CDataFile::DT_FORMULA:
            n += 8 + 4 + 4 + 4 + 4;
            break;
        case CDataFile::DT_LOCATION:
            n += 16;
            break;
        case CDataFile::DT_NONE:
            break;
        default:
            // Codes outside this range add nothing, as values of an unknown type store nothing.
            if (f.type >= 0 && f.type <= CDataFile::DT_TIME)
                n += 4;
            break;
        }
    }
    return int(qMin<qint64>(n, 0x7FFFFFFF));
}

int CCollectionReader::readItemCount(const QVector<CDataFile::sdtype> &fields, int version)
{
    const int n = readCount(minItemBytes(fields, version));
    // Fields that store nothing still take up a value in memory, which the byte check does not
    // see: 1000 items with 50 such fields make 50000 values. The product is therefore limited by
    // the bytes left plus a fixed allowance.
    if (ok() && qint64(n) * fields.size() > bytesLeft() + kMaxFreeValues) {
        m_damaged = true;
        return 0;
    }
    return n;
}

CDataFile::sPersonInfo CCollectionReader::readPerson(int version)
{
    CDataFile::sPersonInfo p;
    p.firstName = readString();
    p.lastName = readString();
    p.pseudonym = readString();
    p.links = readString();
    p.bio = readString();
    p.additionalInfo = readString();
    p.born = readInt();
    p.died = readInt();
    p.gender = readInt();
    p.extraText1 = readString();
    p.extraText2 = readString();
    // The country stands before the photos, not at the end of the record, so it has to be read
    // here for the photo list to start at the right byte.
    if (version >= 532)
        p.country = readString();
    p.photos.images = readPictureList(version);
    return p;
}

CDataFile::sFormulaElement CCollectionReader::readCondition(int depth)
{
    CDataFile::sFormulaElement c;
    // Conditions nest by recursion, so the depth is limited before the stack could run out.
    // readFilters() starts at 1, which makes kMaxFilterDepth the deepest level accepted.
    if (depth > kMaxFilterDepth) {
        m_damaged = true;
        return c;
    }
    c.join = readInt();
    c.op = readInt();
    c.field = readInt();
    c.caseSensitive = readInt() == 0; // stored inverted
    c.value = readString();
    // join, op, field, case, value length, sub-condition count
    const int n = readCount(24);
    c.subConditions.reserve(n);
    for (int i = 0; i < n && ok(); ++i)
        c.subConditions.append(readCondition(depth + 1));
    return c;
}

void CCollectionReader::readFilters(QVector<CDataFile::sFilter> &filters)
{
    // A filter takes at least the 4 bytes of its name's length and the 4 of its condition count.
    const int n = readCount(8);
    for (int i = 0; i < n && ok(); ++i) {
        CDataFile::sFilter f;
        f.name = readString();
        const int conditions = readCount(24);
        f.conditions.reserve(conditions);
        for (int j = 0; j < conditions && ok(); ++j)
            f.conditions.append(readCondition(1));
        // A filter cut short by damage is left out; those completed before it remain in the list,
        // so ok() has to be asked afterwards.
        if (ok())
            filters.append(f);
    }
}
