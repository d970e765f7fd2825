#ifndef COLLECTIONREADER_H
#define COLLECTIONREADER_H

#include <QByteArray>
#include <QDateTime>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtEndian>

#include <cstring>
#include <memory>

#include "collection/datafile.h"
#include "platform/canonicaldouble.h"

class CTextPool;
class QBuffer;
class QDataStream;

// Reads the records of a collection file from a data stream without trusting
// it: every count and length is checked against the bytes that are left,
// lists are read element by element, pictures are checked for their size
// before they are decoded. Once anything is wrong the reader is "damaged":
// every later read returns an empty value, and the caller refuses the file.
//
// The bytes come through the stream (version 12, big-endian) in blocks and
// are decoded here, field by field, in the stream's forms: a collection file
// holds millions of small values, and one device call per value would cost
// more than the rest of the reading.
class CCollectionReader
{
public:
    // Outside pictures above this many pixels are not decoded.
    static constexpr qint64 kMaxPicturePixels = 100000000;
    // All pictures of one file together (the collection icon and the page
    // icons): beyond this the file is refused, so a small file cannot make
    // the program decode gigabytes.
    static constexpr qint64 kMaxFilePixels = 100000000;
    // Values that store no bytes still take memory: items x fields may go
    // beyond the bytes left by at most this many values.
    static constexpr qint64 kMaxFreeValues = 4000000;
    // Saved filters are at most two levels deep when we write them; deeper
    // nesting is accepted up to this depth so a crafted file cannot exhaust
    // the stack.
    static constexpr int kMaxFilterDepth = 32;

    // Sets the stream to version 12, big-endian. A sequential device is read
    // to its end first, so the bytes left are always known. With readAhead
    // the reader may take more bytes from the device than it decodes (for a
    // stream that holds nothing after the collection); without it, it takes
    // exactly what it reads.
    explicit CCollectionReader(QDataStream &in, bool readAhead = false);
    // Reads size bytes held in memory (which must stay while this reads).
    CCollectionReader(const char *data, int size);
    ~CCollectionReader();
    CCollectionReader(const CCollectionReader &) = delete;
    CCollectionReader &operator=(const CCollectionReader &) = delete;

    // True while nothing was cut short or out of bounds.
    bool ok() const { return !m_damaged; }
    void setDamaged() { m_damaged = true; }
    qint64 bytesLeft() const;

    qint32 readInt()
    {
        if (!need(4))
            return 0;
        const qint32 v = qFromBigEndian<qint32>(m_data + m_pos);
        m_pos += 4;
        return v;
    }
    quint32 readUInt() { return quint32(readInt()); }
    qint8 readInt8()
    {
        if (!need(1))
            return 0;
        return qint8(m_data[m_pos++]);
    }
    bool readBool() { return readInt8() != 0; }
    qint64 readInt64()
    {
        if (!need(8))
            return 0;
        const qint64 v = qFromBigEndian<qint64>(m_data + m_pos);
        m_pos += 8;
        return v;
    }
    // Any NaN comes back as the one quiet NaN.
    double readDouble()
    {
        const quint64 bits = quint64(readInt64());
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return canonicalDouble(d);
    }
    // Length-prefixed forms; null stays null, empty stays empty.
    QString readString();
    // A text that often repeats (a category's value, an author's name): with
    // a text pool set, a short one shares the pool's equal text.
    QString readRepeatedString();
    // The pool of the thread that reads (none: every text is made anew).
    void setTextPool(CTextPool *pool) { m_pool = pool; }
    QByteArray readByteArray();
    // n raw bytes (n is checked).
    QByteArray readRaw(qint64 n);
    // A count of elements each taking at least minBytes (at least 1) bytes:
    // a negative count or one that cannot fit makes the reader damaged.
    int readCount(int minBytes);
    QStringList readStringList();
    QList<QByteArray> readByteArrayList();
    QMap<QString, QString> readStringMap();
    QSize readSize();
    QDateTime readDateTime();
    // The stream form of a picture (int 0, or int 1 and a PNG file). A picture
    // that does not decode or is too large gives a null picture; the reader
    // stays usable since the PNG's own chunk lengths tell where it ends.
    QImage readImage();
    // The stream form of an icon: the pixmap engine (entries of picture,
    // file name, size, mode, state) or a theme name; any other engine makes
    // the reader damaged, since its byte layout is unknown.
    QIcon readIcon();

    // The marker (a C string). False when it does not match.
    bool readMarker();
    // The header up to the item count (marker and version included) into
    // out's title, identity, password flag and text, header value and item
    // count. False for another file, a newer version or a damaged header;
    // out is changed only on success.
    bool readHeaderStart(CDataFile::sDBFile &out);

    // Records of the collection file, by format version.
    CDataFile::sdtype readField(int version);
    // Reads one item's stamp (since 531), static id and values. Values are
    // made fresh, one per field, in the form of each field's type.
    void readItem(CDataFile::slinedata &item, const QVector<CDataFile::sdtype> &fields,
                  int version);
    // Steps over one item as readItem reads it, with the same checks, and
    // appends its bytes to out: a reader of those bytes alone reads the item
    // readItem would have read here. False (damaged) where readItem fails.
    bool copyItem(const QVector<CDataFile::sdtype> &fields, int version, QByteArray &out);
    // One value in the form of its type, into out (whatever out held goes).
    void readValueInto(CFieldValue &out, int type, int version);
    CDataFile::sPersonInfo readPerson(int version);
    void readFilters(QVector<CDataFile::sFilter> &filters);

    // Smallest number of bytes one item takes in the file.
    static int minItemBytes(const QVector<CDataFile::sdtype> &fields, int version);
    // Reads an item count like readCount, and also makes the reader damaged
    // when the values of that many items could not be justified by the bytes
    // left (fields that store nothing still take a value holder each).
    int readItemCount(const QVector<CDataFile::sdtype> &fields, int version);

private:
    // The PNG of a picture's stream form (after its int 1) into png, and its
    // stored size; false when damaged.
    bool readPng(QByteArray &png, qint64 &pixels);
    // Adds a picture's pixels to the file's budget; false (damaged) beyond it.
    bool chargePixels(qint64 pixels);
    CDataFile::sFormulaElement readCondition(int depth);
    QList<idNameImg> readPictureList(int version);
    // A string's length, checked: true with the count of its UTF-16 units
    // when there are any to take; false with whole set to its null or empty
    // text (or null, damaged).
    bool stringUnits(int *units, QString *whole);
    // A string of bytes bytes (neither null nor empty) can be whole: an even
    // count within what is left; otherwise the file is damaged. Most strings
    // lie wholly in the bytes held: only a longer one asks the device how
    // much it has left (a call through the device, per string).
    bool stringFits(quint32 bytes)
    {
        if ((bytes & 1u) || (qint64(bytes) > m_len - m_pos && qint64(bytes) > bytesLeft())) {
            m_damaged = true;
            return false;
        }
        return true;
    }
    // The text of the next units UTF-16 units (checked by the caller).
    QString takeString(int units);
    // Steps over n bytes, or over one value of a field type, or a string.
    void skip(qint64 n);
    void skipString();
    void skipValue(int type, int version);

    // Makes n bytes available at m_data + m_pos.
    bool need(int n)
    {
        return m_len - m_pos >= n || refill(n);
    }
    bool refill(int n);
    // Copies n bytes to out, through the buffer or straight from the stream.
    bool take(char *out, qint64 n);

    QDataStream *m_in = nullptr;
    std::unique_ptr<QBuffer> m_buffer;       // for sequential devices
    std::unique_ptr<QDataStream> m_ownStream;
    qint64 m_end = 0;                       // device position of the end of data
    bool m_readAhead = false;
    bool m_damaged = false;
    qint64 m_decodedPixels = 0;            // pictures decoded from this stream
    QByteArray m_block;                     // bytes taken from the stream
    const char *m_data = nullptr;           // m_block's bytes (or the bytes read from memory)
    int m_pos = 0;                          // next byte to decode
    int m_len = 0;                          // bytes held
    int m_mark = -1;                        // first byte refill keeps, when set (copyItem)
    CTextPool *m_pool = nullptr;            // not owned
};

#endif // COLLECTIONREADER_H
