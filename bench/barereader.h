#ifndef BAREREADER_H
#define BAREREADER_H

// The floor of an open: the tightest single-threaded reader of a collection
// file that keeps every value. The file comes in large blocks into one reused
// buffer, and each value is decoded straight into flat arrays by kind, texts
// one after the other in one array of characters: no object per item, value
// or text, no picture decoded (pictures are kept as their bytes), no check
// beyond what the walk needs. Whatever a real open does on top (checking
// outside input, values an item can hold and change, pictures, the list, the
// panes) is measured against this. It reads the current format version only.
// Header only.

#include <QFile>
#include <QString>
#include <QVector>
#include <QtEndian>

#include <cstdlib>
#include <cstring>
#include <new>

class CBareReader
{
public:
    // A growable array of plain values whose growth neither fills nor
    // constructs: the characters of a million texts are written once.
    template <typename T>
    class Flat
    {
    public:
        Flat() = default;
        Flat(const Flat &) = delete;
        Flat &operator=(const Flat &) = delete;
        ~Flat() { std::free(m_data); }
        size_t size() const { return m_size; }
        const T &at(size_t i) const { return m_data[i]; }
        const T *data() const { return m_data; }
        void reserve(size_t n)
        {
            if (n <= m_capacity)
                return;
            T *grown = static_cast<T *>(std::realloc(m_data, n * sizeof(T)));
            if (!grown)
                throw std::bad_alloc();
            m_data = grown;
            m_capacity = n;
        }
        void push(T v)
        {
            if (m_size == m_capacity)
                reserve(m_capacity < 1024 ? 1024 : m_capacity * 2);
            m_data[m_size++] = v;
        }
        // n more places, uninitialised, for the caller to fill.
        T *append(size_t n)
        {
            if (m_size + n > m_capacity)
                reserve(qMax(m_size + n, m_capacity * 2));
            T *at = m_data + m_size;
            m_size += n;
            return at;
        }

    private:
        T *m_data = nullptr;
        size_t m_size = 0;
        size_t m_capacity = 0;
    };

    // Every value of the file, in file order, by kind.
    struct sValues
    {
        // Integers, dates, ratings, times; counts of lists; picture, tag and
        // icon numbers; stamps' Julian day and milliseconds; field records.
        Flat<qint32> ints;
        Flat<qint64> longs;    // static ids, icons' change keys
        Flat<double> numbers;  // numbers, formula results, locations
        Flat<qint8> bytes;     // stamps' time spec, flags
        Flat<char16_t> chars;  // every text's characters, one after the other
        Flat<qint32> textSizes; // characters per text; -1 for a null text
        Flat<char> raw;        // pictures, as stored
    };
    // How many entries each array held when the items began.
    struct sMark
    {
        size_t ints = 0, longs = 0, numbers = 0, bytes = 0, texts = 0, chars = 0;
    };

    static constexpr int kVersion = 535;

    sValues values;
    sMark itemsStart;
    QVector<qint32> fieldTypes;
    qint32 itemCount = 0;  // items besides the default-values item
    qint64 itemValues = 0; // values of all items, the default-values item included

    // Reads the whole file; false when it could not, or when the file does
    // not end where its last record does.
    bool read(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        m_file = &file;
        m_left = file.size();
        m_block = static_cast<char *>(std::malloc(kBlock));
        m_blockSize = kBlock;
        const bool ok = m_block && readAll() && m_len == m_pos && m_left == 0;
        std::free(m_block);
        m_block = nullptr;
        m_file = nullptr;
        return ok && !m_failed;
    }

private:
    static constexpr int kBlock = 1 << 20;

    bool readAll()
    {
        i32(); // the marker's length
        if (!need(26) || std::memcmp(m_block + m_pos, "VeruzPellinorkavestFile->", 26) != 0)
            return false;
        m_pos += 26;
        if (i32() != kVersion)
            return false;
        text(); // title
        text(); // identity
        keepInt();
        text(); // password
        keepInt();
        keepInt(); // item count of the header
        picture();
        const qint32 fields = i32();
        values.ints.push(fields);
        textList();
        textList();
        const qint32 templates = keepCount();
        for (int i = 0; i < templates && !m_failed; ++i)
            bytesValue();
        textMap();
        textList();
        keepInt();
        keepByte();
        text();
        keepInt();
        keepInt(); // largest picture size
        keepByte();
        for (int f = 0; f < fields && !m_failed; ++f) {
            fieldTypes.append(keepInt());
            text();
            text();
            text();
            textList();
            for (int k = 0; k < 17; ++k)
                keepInt();
            text();
            textMap();
            keepByte();
        }
        const qint32 pages = keepCount();
        for (int p = 0; p < pages && !m_failed; ++p) {
            text();
            icon();
        }
        itemCount = keepCount();
        keepInt(); // values per item
        reserveItems();
        itemsStart = {values.ints.size(),   values.longs.size(),     values.numbers.size(),
                      values.bytes.size(),  values.textSizes.size(), values.chars.size()};
        for (int it = 0; it <= itemCount && !m_failed; ++it)
            item();
        const qint32 persons = keepCount();
        for (int p = 0; p < persons && !m_failed; ++p) {
            for (int k = 0; k < 6; ++k)
                text();
            keepInt();
            keepInt();
            keepInt();
            text();
            text();
            text();
            pictureList();
        }
        const qint32 filters = keepCount();
        for (int f = 0; f < filters && !m_failed; ++f) {
            text();
            const qint32 conditions = keepCount();
            for (int c = 0; c < conditions && !m_failed; ++c)
                condition(0);
        }
        keepInt();
        text();
        keepInt();
        keepInt();
        text();
        text();
        keepInt();
        keepInt();
        return !m_failed;
    }

    // Room for the items' values of fixed size (lists grow as they come).
    void reserveItems()
    {
        size_t ints = 3, longs = 1, numbers = 0, texts = 0;
        for (qint32 type : qAsConst(fieldTypes)) {
            switch (type) {
            case 0:
                numbers += 1;
                break;
            case 3:
            case 4:
            case 7:
            case 8:
                texts += 1;
                break;
            case 11:
                ints += 1;
                longs += 1;
                break;
            case 13:
                ints += 1;
                texts += 2;
                break;
            case 14:
                numbers += 1;
                ints += 1;
                texts += 3;
                break;
            case 15:
                numbers += 2;
                break;
            default:
                ints += 1;
                break;
            }
        }
        const size_t items = size_t(qMax(0, itemCount)) + 1;
        values.ints.reserve(values.ints.size() + items * ints);
        values.longs.reserve(values.longs.size() + items * longs);
        values.numbers.reserve(values.numbers.size() + items * numbers);
        values.bytes.reserve(values.bytes.size() + items);
        values.textSizes.reserve(values.textSizes.size() + items * texts);
        values.chars.reserve(values.chars.size() + size_t(m_left / 2)); // cannot hold more
    }

    void item()
    {
        keepInt();  // stamp: Julian day
        keepInt();  // milliseconds
        keepByte(); // time spec
        values.longs.push(i64()); // static id
        for (const qint32 type : qAsConst(fieldTypes)) {
            ++itemValues;
            switch (type) {
            case 0:
                values.numbers.push(f64());
                break;
            case 1:
            case 2:
            case 10:
            case 12:
            case 16:
                keepInt();
                break;
            case 3:
            case 4:
            case 7:
            case 8:
                text();
                break;
            case 6:
                pictureList();
                break;
            case 9: {
                const qint32 n = keepCount();
                for (int k = 0; k < n && !m_failed; ++k)
                    keepInt();
                break;
            }
            case 11:
                keepInt();
                values.longs.push(i64());
                break;
            case 13:
                textList();
                break;
            case 14:
                values.numbers.push(f64());
                text();
                text();
                keepInt();
                text();
                break;
            case 15:
                values.numbers.push(f64());
                values.numbers.push(f64());
                break;
            default:
                break;
            }
        }
    }

    void condition(int depth)
    {
        if (depth > 32) {
            m_failed = true;
            return;
        }
        for (int k = 0; k < 4; ++k)
            keepInt();
        text();
        const qint32 n = keepCount();
        for (int i = 0; i < n && !m_failed; ++i)
            condition(depth + 1);
    }

    void pictureList()
    {
        const qint32 n = keepCount();
        for (int k = 0; k < n && !m_failed; ++k) {
            keepInt();
            text();
        }
    }

    void textList()
    {
        const qint32 n = keepCount();
        for (int k = 0; k < n && !m_failed; ++k)
            text();
    }

    void textMap()
    {
        const qint32 n = keepCount();
        for (int k = 0; k < n && !m_failed; ++k) {
            text();
            text();
        }
    }

    void text()
    {
        const quint32 size = quint32(i32());
        if (size == 0xFFFFFFFFu) {
            values.textSizes.push(-1);
            return;
        }
        if ((size & 1u) || !need(qint64(size))) {
            m_failed = true;
            return;
        }
        const int units = int(size / 2);
        values.textSizes.push(units);
        qFromBigEndian<quint16>(m_block + m_pos, units, values.chars.append(size_t(units)));
        m_pos += int(size);
    }

    void bytesValue()
    {
        const quint32 size = quint32(i32());
        if (size != 0xFFFFFFFFu)
            keepRaw(size);
    }

    void keepRaw(qint64 n)
    {
        if (n < 0 || !need(n)) {
            m_failed = true;
            return;
        }
        std::memcpy(values.raw.append(size_t(n)), m_block + m_pos, size_t(n));
        m_pos += int(n);
    }

    // A picture's stream form: int 0, or int 1 and a PNG file, whose chunks
    // tell where it ends.
    void picture()
    {
        if (keepInt() == 0)
            return;
        keepRaw(8);
        for (;;) {
            if (m_failed || !need(8)) {
                m_failed = true;
                return;
            }
            const quint32 length = qFromBigEndian<quint32>(m_block + m_pos);
            const bool end = std::memcmp(m_block + m_pos + 4, "IEND", 4) == 0;
            if (length > 0x7FFFFFFFu) {
                m_failed = true;
                return;
            }
            keepRaw(8 + qint64(length) + 4);
            if (end)
                return;
        }
    }

    // An icon's stream form: the pixmap engine's entries or a theme name.
    void icon()
    {
        text();
        const qint32 size = values.textSizes.at(values.textSizes.size() - 1);
        if (size <= 0)
            return;
        const QString engine = QString::fromUtf16(values.chars.data() + values.chars.size() - size, size);
        if (engine == QLatin1String("QIconLoaderEngine")) {
            text();
            return;
        }
        if (engine != QLatin1String("QPixmapIconEngine")) {
            m_failed = true;
            return;
        }
        const qint32 n = keepCount();
        for (int i = 0; i < n && !m_failed; ++i) {
            picture();
            text();
            keepInt();
            keepInt();
            keepInt();
            keepInt();
        }
    }

    bool need(qint64 n) { return m_len - m_pos >= n || refill(n); }

    bool refill(qint64 n)
    {
        const int held = m_len - m_pos;
        if (n > m_left + held || n > 0x7FFFFFFF - kBlock) {
            m_failed = true;
            return false;
        }
        if (n > m_blockSize) {
            char *grown = static_cast<char *>(std::realloc(m_block, size_t(n)));
            if (!grown) {
                m_failed = true;
                return false;
            }
            m_block = grown;
            m_blockSize = int(n);
        }
        std::memmove(m_block, m_block + m_pos, size_t(held));
        m_pos = 0;
        m_len = held;
        const qint64 want = qMin<qint64>(m_blockSize - held, m_left);
        if (m_file->read(m_block + held, want) != want) {
            m_failed = true;
            return false;
        }
        m_len += int(want);
        m_left -= want;
        return true;
    }

    qint32 i32()
    {
        if (!need(4)) {
            m_failed = true;
            return 0;
        }
        const qint32 v = qFromBigEndian<qint32>(m_block + m_pos);
        m_pos += 4;
        return v;
    }
    qint64 i64()
    {
        if (!need(8)) {
            m_failed = true;
            return 0;
        }
        const qint64 v = qFromBigEndian<qint64>(m_block + m_pos);
        m_pos += 8;
        return v;
    }
    double f64()
    {
        const quint64 bits = quint64(i64());
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    qint32 keepInt()
    {
        const qint32 v = i32();
        values.ints.push(v);
        return v;
    }
    // A count that the bytes left can hold (each element takes a byte at
    // least); kept like any integer.
    qint32 keepCount()
    {
        const qint32 n = keepInt();
        if (n < 0 || n > m_left + (m_len - m_pos)) {
            m_failed = true;
            return 0;
        }
        return n;
    }
    void keepByte()
    {
        if (!need(1)) {
            m_failed = true;
            return;
        }
        values.bytes.push(qint8(m_block[m_pos++]));
    }

    QFile *m_file = nullptr;
    char *m_block = nullptr;
    int m_blockSize = 0;
    int m_pos = 0;
    int m_len = 0;
    qint64 m_left = 0; // bytes still in the file
    bool m_failed = false;
};

#endif // BAREREADER_H
