// Joins the toolkit's PDF files page range after page range into one file.
//
// The PDF table draws its pages on several threads at once, each into a
// file of its own (the toolkit's PDF writer uses one thread); this puts
// their pages back together. Only what the writer makes is taken: one
// cross-reference section from object 0, generation 0 throughout, a
// catalog with a page tree whose kids are the pages.
#include "reports/pdfjoiner.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {

// Room at the file's end searched for "startxref".
const int kTailSize = 1024;
// Longest file header copied from the first part.
const int kMaxHeader = 1024;
// Bytes of one entry of a cross-reference table, and the largest offset its
// ten digits hold.
const int kXrefEntry = 20;
const qint64 kMaxOffset = Q_INT64_C(9999999999);

// Integer is bare digits; a sign or a point makes a Number, as in -5 or 1.5. String stands for
// both (text) and <hex>, and braces come out as Other.
enum class EToken { Integer, Number, Name, Keyword, String, DictOpen, DictClose, ArrayOpen, ArrayClose, Other };

struct SToken
{
    EToken kind = EToken::Other;
    qint64 begin = 0, end = 0;
};

bool isWhite(char c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool isDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}'
           || c == '/' || c == '%';
}

// The tokens of PDF object syntax, from a position up to a limit; strings
// and comments are kept whole so that nothing inside them is taken for a
// reference.
struct SLexer
{
    const char *data;
    qint64 pos, end;
    bool broken = false;

    // Reads the token at pos and leaves pos just past it. False means either that the limit was
    // reached or that the bytes make no token; only the second sets broken.
    bool next(SToken &token)
    {
        for (;;) {
            while (pos < end && isWhite(data[pos]))
                ++pos;
            if (pos < end && data[pos] == '%') {
                while (pos < end && data[pos] != '\n' && data[pos] != '\r')
                    ++pos;
                continue;
            }
            break;
        }
        if (pos >= end)
            return false;
        token.begin = pos;
        const char c = data[pos];
        if (c == '(') {
            // Brackets nest inside a string: for (a(b)c) depth runs 1, 2, 1, 0 and the string ends
            // at the last one. The byte after a backslash is skipped, so an escaped bracket does
            // not count.
            int depth = 0;
            for (; pos < end; ++pos) {
                if (data[pos] == '\\') {
                    ++pos;
                } else if (data[pos] == '(') {
                    ++depth;
                } else if (data[pos] == ')' && --depth == 0) {
                    break;
                }
            }
            if (pos >= end)
                return fail();
            token.kind = EToken::String;
            token.end = ++pos;
            return true;
        }
        // Tested ahead of the single < below, which would otherwise read a dictionary as a hex
        // string.
        if (c == '<' && pos + 1 < end && data[pos + 1] == '<') {
            token.kind = EToken::DictOpen;
            token.end = pos += 2;
            return true;
        }
        if (c == '>' && pos + 1 < end && data[pos + 1] == '>') {
            token.kind = EToken::DictClose;
            token.end = pos += 2;
            return true;
        }
        if (c == '<') {
            while (pos < end && data[pos] != '>')
                ++pos;
            if (pos >= end)
                return fail();
            token.kind = EToken::String;
            token.end = ++pos;
            return true;
        }
        if (c == '[' || c == ']' || c == '{' || c == '}') {
            token.kind = c == '[' ? EToken::ArrayOpen : c == ']' ? EToken::ArrayClose : EToken::Other;
            token.end = ++pos;
            return true;
        }
        if (c == ')' || c == '>')
            return fail();
        const bool name = c == '/';
        if (name)
            ++pos;
        // digits stays true while there are only 0 to 9, other turns true at the first byte no
        // number has: 12 is an Integer, -0.5 a Number, obj and R are Keywords.
        bool digits = !name, other = false;
        const qint64 first = pos;
        while (pos < end && !isWhite(data[pos]) && !isDelimiter(data[pos])) {
            const char d = data[pos];
            digits = digits && d >= '0' && d <= '9';
            other = other || !((d >= '0' && d <= '9') || d == '.' || d == '+' || d == '-');
            ++pos;
        }
        token.end = pos;
        if (name)
            token.kind = EToken::Name;
        else if (pos == first)
            return fail();
        else if (digits)
            token.kind = EToken::Integer;
        else if (!other)
            token.kind = EToken::Number;
        else
            token.kind = EToken::Keyword;
        return true;
    }

    bool fail()
    {
        broken = true;
        return false;
    }
};

// Compares the whole token, length included, so /Page does not match /Pages.
bool isText(const char *data, const SToken &token, const char *text)
{
    const qint64 size = qint64(std::strlen(text));
    return token.end - token.begin == size && std::memcmp(data + token.begin, text, size_t(size)) == 0;
}

// A whole number of at most twelve digits.
bool readInteger(const char *data, const SToken &token, qint64 &value)
{
    // Twelve digits stay far below the limit of qint64, so the sum can't overflow; the kind check
    // means that the bytes are digits only.
    if (token.kind != EToken::Integer || token.end - token.begin > 12)
        return false;
    value = 0;
    for (qint64 i = token.begin; i < token.end; ++i)
        value = value * 10 + (data[i] - '0');
    return true;
}

} // namespace

// One part held in memory with what its table says about it. read() fills in everything but map,
// which append() sets once the part has passed. offsets, ends and map are all indexed by the
// part's own object numbers.
struct CPdfJoiner::SPart
{
    QByteArray bytes;
    qint64 xref = 0;
    QVector<qint64> offsets; // by number; -1: not in use
    QVector<qint64> ends;    // where the object's room ends
    QVector<int> map;        // new number by old; 0: none
    int catalog = 0, info = 0, pageTree = 0, metadata = 0;
    QVector<int> kids;

    const char *data() const { return bytes.constData(); }

    bool isObject(qint64 number) const
    {
        return number > 0 && number < offsets.size() && offsets.at(int(number)) >= 0;
    }

    // The tokens of an object up to its "endobj" (or "stream"), its head
    // ("N 0 obj") checked and left out.
    bool objectTokens(int number, QVector<SToken> &tokens) const
    {
        tokens.clear();
        if (!isObject(number))
            return false;
        SLexer lexer{data(), offsets.at(number), ends.at(number)};
        SToken token;
        qint64 value = 0;
        if (!lexer.next(token) || !readInteger(data(), token, value) || value != number)
            return false;
        if (!lexer.next(token) || !readInteger(data(), token, value) || value != 0)
            return false;
        if (!lexer.next(token) || !isText(data(), token, "obj"))
            return false;
        while (lexer.next(token)) {
            if (token.kind == EToken::Keyword && (isText(data(), token, "endobj") || isText(data(), token, "stream")))
                return true;
            tokens << token;
        }
        return false;
    }

    // The object a key of the outermost dictionary refers to (0: none).
    int reference(const QVector<SToken> &tokens, const char *key) const
    {
        // An opening bracket raises depth before the test, so keys of the outer dictionary are
        // seen at depth 1 and those of nested ones at 2 or more. For << /Root 5 0 R >> the match
        // is at /Root and the result 5.
        int depth = 0;
        for (int i = 0; i < tokens.size(); ++i) {
            const SToken &token = tokens.at(i);
            depth += token.kind == EToken::DictOpen || token.kind == EToken::ArrayOpen;
            depth -= token.kind == EToken::DictClose || token.kind == EToken::ArrayClose;
            qint64 number = 0, generation = 0;
            if (depth == 1 && token.kind == EToken::Name && isText(data(), token, key) && i + 3 < tokens.size()
                && readInteger(data(), tokens.at(i + 1), number) && readInteger(data(), tokens.at(i + 2), generation)
                && isText(data(), tokens.at(i + 3), "R") && generation == 0 && isObject(number))
                return int(number);
        }
        return 0;
    }

    // The whole number a key of the outermost dictionary holds, or -1.
    qint64 integer(const QVector<SToken> &tokens, const char *key) const
    {
        int depth = 0;
        for (int i = 0; i + 1 < tokens.size(); ++i) {
            const SToken &token = tokens.at(i);
            depth += token.kind == EToken::DictOpen || token.kind == EToken::ArrayOpen;
            depth -= token.kind == EToken::DictClose || token.kind == EToken::ArrayClose;
            qint64 value = 0;
            // The 5 in /Length 5 0 R is an object's number and not the value, so that form gives
            // -1, while /Length 5 /Filter gives 5.
            if (depth == 1 && token.kind == EToken::Name && isText(data(), token, key)
                && readInteger(data(), tokens.at(i + 1), value)
                && !(i + 3 < tokens.size() && tokens.at(i + 2).kind == EToken::Integer
                     && isText(data(), tokens.at(i + 3), "R")))
                return value;
        }
        return -1;
    }

    // Reads the cross-reference table, the trailer and the page tree.
    QString read(int expectedPages)
    {
        // Returns why the part is refused, or an empty string when it is accepted. The steps build
        // on each other: startxref leads to the table, the table to the trailer, and objects can
        // be looked up only once offsets and ends are filled.
        const char *d = data();
        const qint64 size = bytes.size();
        if (size < 64 || !bytes.startsWith("%PDF-"))
            return QStringLiteral("not a PDF file");
        const int tail = bytes.lastIndexOf("startxref", -1);
        if (tail < 0 || size - tail > kTailSize || bytes.indexOf("%%EOF", tail) < 0)
            return QStringLiteral("no startxref and end mark at the end");
        SLexer lexer{d, tail + 9, size};
        SToken token;
        if (!lexer.next(token) || !readInteger(d, token, xref) || xref <= 0 || xref >= tail)
            return QStringLiteral("startxref outside the file");
        // "xref", "0 N", then N entries of 20 bytes each.
        lexer = SLexer{d, xref, tail};
        qint64 first = -1, count = 0;
        if (!lexer.next(token) || !isText(d, token, "xref") || !lexer.next(token) || !readInteger(d, token, first)
            || first != 0 || !lexer.next(token) || !readInteger(d, token, count) || count < 2 || count > kMaxObjects)
            return QStringLiteral("cross-reference table not as expected");
        qint64 entry = token.end;
        while (entry < tail && isWhite(d[entry]))
            ++entry;
        // The rows below are read by index without further checks, so all of them must fit before
        // tail: 3 rows starting at byte 500 need tail to be at least 560.
        if (entry + count * kXrefEntry > tail)
            return QStringLiteral("cross-reference table runs past the file");
        offsets.fill(-1, int(count));
        for (int i = 0; i < count; ++i, entry += kXrefEntry) {
            const char *e = d + entry;
            // A row such as 0000000015 00000 n has its offset in bytes 0 to 9, its generation in
            // 11 to 15, the n or f at 17 and two line-end bytes at 18 and 19; this one gives
            // offset 15.
            bool digits = e[10] == ' ' && e[16] == ' ' && isWhite(e[18]) && isWhite(e[19]);
            qint64 offset = 0, generation = 0;
            for (int k = 0; k < 10 && digits; ++k) {
                digits = e[k] >= '0' && e[k] <= '9';
                offset = offset * 10 + (e[k] - '0');
            }
            for (int k = 11; k < 16 && digits; ++k) {
                digits = e[k] >= '0' && e[k] <= '9';
                generation = generation * 10 + (e[k] - '0');
            }
            if (!digits || (e[17] != 'n' && e[17] != 'f'))
                return QStringLiteral("cross-reference entry %1 not as expected").arg(i);
            if (e[17] == 'f' || i == 0)
                continue;
            if (generation != 0 || offset < 8 || offset >= xref)
                return QStringLiteral("object %1 outside the file").arg(i);
            offsets[i] = offset;
        }
        // The trailer: its size, the catalog and the document's information.
        lexer = SLexer{d, entry, tail};
        if (!lexer.next(token) || !isText(d, token, "trailer"))
            return QStringLiteral("no trailer");
        QVector<SToken> trailer;
        int depth = 0;
        while (lexer.next(token)) {
            trailer << token;
            depth += token.kind == EToken::DictOpen;
            depth -= token.kind == EToken::DictClose;
            if (depth <= 0)
                break;
        }
        if (depth != 0 || trailer.isEmpty() || trailer.first().kind != EToken::DictOpen)
            return QStringLiteral("trailer not as expected");
        if (integer(trailer, "/Size") != count)
            return QStringLiteral("trailer size is not the table's");

        // Each object's room runs to the next object (or the table).
        QVector<QPair<qint64, int>> starts;
        // Sorted by place, as numbers need not follow the order in the file. With objects at 15
        // and 300 and the table at 900, the rooms are 15 to 300 and 300 to 900.
        for (int i = 1; i < count; ++i) {
            if (offsets.at(i) >= 0)
                starts << qMakePair(offsets.at(i), i);
        }
        std::sort(starts.begin(), starts.end());
        ends.fill(-1, int(count));
        for (int i = 0; i < starts.size(); ++i) {
            if (i > 0 && starts.at(i).first == starts.at(i - 1).first)
                return QStringLiteral("two objects at one place");
            ends[starts.at(i).second] = i + 1 < starts.size() ? starts.at(i + 1).first : xref;
        }

        catalog = reference(trailer, "/Root");
        info = reference(trailer, "/Info");
        QVector<SToken> tokens;
        if (!catalog || !objectTokens(catalog, tokens))
            return QStringLiteral("no catalog");
        // Both are read before the next objectTokens() call, which puts the page tree's tokens in
        // place of the catalog's. Metadata may be missing and is then 0; the page tree may not.
        pageTree = reference(tokens, "/Pages");
        metadata = reference(tokens, "/Metadata");
        if (!pageTree || !objectTokens(pageTree, tokens))
            return QStringLiteral("no page tree");
        // The kids, each a page of this part.
        int i = 0;
        for (depth = 0; i < tokens.size(); ++i) {
            depth += tokens.at(i).kind == EToken::DictOpen;
            depth -= tokens.at(i).kind == EToken::DictClose;
            if (depth == 1 && isText(d, tokens.at(i), "/Kids"))
                break;
        }
        if (++i >= tokens.size() || tokens.at(i).kind != EToken::ArrayOpen)
            return QStringLiteral("page tree without kids");
        for (++i; i + 2 < tokens.size() && tokens.at(i).kind != EToken::ArrayClose; i += 3) {
            qint64 number = 0, generation = 0;
            if (!readInteger(d, tokens.at(i), number) || !readInteger(d, tokens.at(i + 1), generation)
                || !isText(d, tokens.at(i + 2), "R") || generation != 0 || !isObject(number) || number == pageTree
                || number == catalog)
                return QStringLiteral("a kid of the page tree is not a page");
            kids << int(number);
        }
        if (i >= tokens.size() || tokens.at(i).kind != EToken::ArrayClose)
            return QStringLiteral("page tree kids not as expected");
        // integer() gives -1 for a missing count, which no list size equals. A tree with further
        // levels also fails where its count of pages differs from its number of direct kids.
        if (integer(tokens, "/Count") != kids.size() || (expectedPages >= 0 && kids.size() != expectedPages))
            return QStringLiteral("%1 pages where %2 were drawn").arg(kids.size()).arg(expectedPages);
        // append() maps the part's page tree to the joined one, so a page that names it as parent
        // ends up under the new tree; a page with another parent would not.
        for (const int kid : qAsConst(kids)) {
            if (!objectTokens(kid, tokens) || reference(tokens, "/Parent") != pageTree)
                return QStringLiteral("a page that is not the page tree's");
        }
        return QString();
    }

    // The length of the stream whose dictionary is tokens, resolved where
    // it is an object of its own; -1 where there is none.
    qint64 streamLength(const QVector<SToken> &tokens) const
    {
        // The reference is tried first because integer() answers -1 for one. An indirect length
        // must be an object holding one whole number and nothing else.
        const int indirect = reference(tokens, "/Length");
        if (!indirect)
            return integer(tokens, "/Length");
        QVector<SToken> value;
        qint64 length = -1;
        if (!objectTokens(indirect, value) || value.size() != 1 || !readInteger(data(), value.first(), length))
            return -1;
        return length;
    }
};

CPdfJoiner::~CPdfJoiner()
{
    if (m_file.isOpen())
        m_file.close();
}

bool CPdfJoiner::fail(const QString &why)
{
    // Later calls don't replace the first reason, and m_failed is never cleared, so write() and
    // append() refuse from then on. The false lets callers return the result directly.
    if (!m_failed)
        m_error = why;
    m_failed = true;
    return false;
}

bool CPdfJoiner::write(const char *data, qint64 size)
{
    if (m_failed)
        return false;
    if (m_file.write(data, size) != size)
        return fail(QStringLiteral("write failed: %1").arg(m_file.errorString()));
    // Counts the bytes written and so is also the offset where the next write lands; copyObject()
    // and finish() record offsets from it, so output must not bypass this method.
    m_written += size;
    return true;
}

bool CPdfJoiner::write(const QByteArray &bytes)
{
    return write(bytes.constData(), bytes.size());
}

bool CPdfJoiner::open(const QString &path)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("can't open %1: %2").arg(path, m_file.errorString()));
    // Slot 0 is the unused object and slot 1 is held for the page tree, so the first object taken
    // from a part becomes number 2.
    m_offsets.fill(-1, 2);
    m_root = 1; // the page tree, written last
    return true;
}

// Works in two passes over the part: all new numbers are given out first, then the objects are
// copied. An object may refer to one with a higher number, whose new number must be known by then.
// The file is read whole, so the part's size is checked ahead of readAll().
bool CPdfJoiner::append(const QString &partPath, int expectedPages)
{
    if (m_failed || m_finished || !m_file.isOpen())
        return fail(m_error.isEmpty() ? QStringLiteral("not open") : m_error);
    SPart part;
    {
        QFile file(partPath);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("can't read part %1").arg(partPath));
        if (file.size() > kMaxPartSize)
            return fail(QStringLiteral("part %1 too large").arg(partPath));
        part.bytes = file.readAll();
        if (part.bytes.size() != file.size())
            return fail(QStringLiteral("part %1 not read whole").arg(partPath));
    }
    const QString problem = part.read(expectedPages);
    if (!problem.isEmpty())
        return fail(QStringLiteral("part %1: %2").arg(QFileInfo(partPath).fileName(), problem));

    const bool first = m_kids.isEmpty() && m_written == 0;
    if (first) {
        // The first part's header line (version, binary marker).
        qint64 header = part.xref;
        // The header is what lies before the lowest object: with the first at byte 15, bytes 0 to
        // 14 are copied. Headers of later parts are left out.
        for (const qint64 offset : qAsConst(part.offsets)) {
            if (offset >= 0)
                header = qMin(header, offset);
        }
        if (header > kMaxHeader)
            return fail(QStringLiteral("header not as expected"));
        if (!write(part.data(), header))
            return false;
    }
    // New numbers: the part's page tree becomes the joined one; its catalog
    // and information only count for the first part, which lends them.
    part.map.fill(0, part.offsets.size());
    // A first part with objects 1 to 5 and page tree 2 maps 1 to 2, 2 to 1 and 3, 4, 5 to
    // themselves. A second one with catalog 1, page tree 2 and pages 3 and 4 then maps 1 to 0, 2
    // to 1, 3 to 6 and 4 to 7.
    for (int number = 1; number < part.offsets.size(); ++number) {
        if (!part.isObject(number))
            continue;
        if (number == part.pageTree) {
            part.map[number] = m_root;
            continue;
        }
        if (!first && (number == part.catalog || number == part.info || number == part.metadata))
            continue;
        if (m_offsets.size() >= kMaxObjects)
            return fail(QStringLiteral("too many objects"));
        // The new number is the next free slot; its -1 stays until copyObject() records the
        // offset, and finish() fails if one is left.
        part.map[number] = m_offsets.size();
        m_offsets.append(-1);
    }
    if (first) {
        m_catalog = part.map.at(part.catalog);
        m_info = part.info ? part.map.at(part.info) : 0;
    }
    // Every object is read through, those left out too, so that a part
    // that is broken anywhere fails.
    for (int number = 1; number < part.offsets.size(); ++number) {
        // The page tree has a new number but is still not copied, because finish() writes the
        // joined one in its place. A map entry of 0 also means not kept.
        if (part.isObject(number) && !copyObject(part, number, number != part.pageTree && part.map.at(number)))
            return false;
    }
    for (const int kid : qAsConst(part.kids))
        m_kids << part.map.at(kid);
    return true;
}

// Walks the object's tokens and puts only new numbers in place of old ones; the bytes between them
// go to out unchanged, spacing and strings included. copied marks how far the source has been
// taken over. Nothing reaches the file until the whole object has been checked.
bool CPdfJoiner::copyObject(const SPart &part, int number, bool keep)
{
    const char *d = part.data();
    const qint64 begin = part.offsets.at(number), end = part.ends.at(number);
    QByteArray out;
    out.reserve(int(qMin<qint64>(end - begin, 4096)));
    qint64 copied = begin;
    SLexer lexer{d, begin, end};
    SToken token;
    // The two tokens before this one, for "N G R" and "N G obj".
    SToken before[2];
    int seen = 0;
    QVector<SToken> dictionary;
    bool opened = false, closed = false;
    // With 3 mapped to 1, /Parent 3 0 R first puts out everything up to the 3, then 1, and leaves
    // copied after the 3, so that 0 R follows with the next piece.
    auto renumber = [&](const SToken &numberToken, int newNumber) {
        out.append(d + copied, int(numberToken.begin - copied));
        out.append(QByteArray::number(newNumber));
        copied = numberToken.end;
    };
    while (lexer.next(token)) {
        if (closed)
            return fail(QStringLiteral("object %1: text after endobj").arg(number));
        qint64 old = 0, generation = 0;
        const bool reference = token.kind == EToken::Keyword && seen >= 2
                               && readInteger(d, before[0], old) && readInteger(d, before[1], generation);
        if (!opened && token.kind != EToken::Keyword && seen < 2) {
            before[0] = before[1];
            before[1] = token;
            ++seen;
            continue;
        }
        if (!opened) {
            if (!reference || !isText(d, token, "obj") || old != number || generation != 0)
                return fail(QStringLiteral("object %1 not where the table says").arg(number));
            renumber(before[0], keep ? part.map.at(number) : number);
            opened = true;
            seen = 0;
            continue;
        }
        if (reference && isText(d, token, "R")) {
            // A kept object may not refer to one left out, as no number exists for it. An object
            // that is only checked may: a later part's catalog can name its metadata, which is
            // left out too.
            if (!part.isObject(old) || (keep && !part.map.at(int(old))) || generation != 0)
                return fail(QStringLiteral("object %1 refers to a missing object %2").arg(number).arg(old));
            if (keep)
                renumber(before[0], part.map.at(int(old)));
        } else if (token.kind == EToken::Keyword && isText(d, token, "stream")) {
            // The data is copied as it is: its length comes from the
            // dictionary, never from looking for "endstream" in it.
            const qint64 length = part.streamLength(dictionary);
            // The data starts after a line feed, alone or behind a carriage return. With stream
            // ending at byte 100, a line feed there and a length of 50, the data is bytes 101 to
            // 150 and reading goes on at 151.
            qint64 start = token.end;
            if (start < end && d[start] == '\r')
                ++start;
            if (start >= end || d[start] != '\n' || length < 0 || length > end - start - 1)
                return fail(QStringLiteral("object %1: stream not as expected").arg(number));
            start += 1 + length;
            out.append(d + copied, int(start - copied));
            copied = start;
            lexer.pos = start;
            if (!lexer.next(token) || !isText(d, token, "endstream"))
                return fail(QStringLiteral("object %1: stream length not as expected").arg(number));
            seen = 0;
            continue;
        } else if (token.kind == EToken::Keyword && isText(d, token, "endobj")) {
            closed = true;
        }
        dictionary << token;
        before[0] = before[1];
        before[1] = token;
        ++seen;
    }
    if (lexer.broken || !closed)
        return fail(QStringLiteral("object %1 not as expected").arg(number));
    if (!keep)
        return true;
    // Takes the rest up to the next object along, line end after endobj included. The offset is
    // recorded before write() moves m_written.
    out.append(d + copied, int(end - copied));
    m_offsets[part.map.at(number)] = m_written;
    return write(out);
}

bool CPdfJoiner::finish()
{
    if (m_finished)
        return fail(QStringLiteral("finished twice"));
    m_finished = true;
    if (m_failed || !m_file.isOpen() || m_kids.isEmpty() || !m_catalog)
        return fail(m_error.isEmpty() ? QStringLiteral("nothing joined") : m_error);
    // The tree comes last because its kids are known only after the final append(); slot 1 was
    // held for it since open().
    QByteArray tree = QByteArray::number(m_root) + " 0 obj\n<<\n/Type /Pages\n/Kids \n[\n";
    for (const int kid : qAsConst(m_kids))
        tree += QByteArray::number(kid) + " 0 R\n";
    tree += "]\n/Count " + QByteArray::number(m_kids.size()) + "\n/ProcSet [/PDF /Text /ImageB /ImageC]\n>>\nendobj\n";
    m_offsets[m_root] = m_written;
    if (!write(tree))
        return false;
    const qint64 xref = m_written;
    // Each row is 20 bytes, the size kXrefEntry stands for: offset 1234 becomes 0000001234 00000
    // n, a space and a line feed.
    QByteArray table = "xref\n0 " + QByteArray::number(m_offsets.size()) + "\n0000000000 65535 f \n";
    for (int number = 1; number < m_offsets.size(); ++number) {
        if (m_offsets.at(number) < 0)
            return fail(QStringLiteral("object %1 was not written").arg(number));
        if (m_offsets.at(number) > kMaxOffset)
            return fail(QStringLiteral("object %1 lies past what the table can name").arg(number));
        table += QByteArray::number(m_offsets.at(number)).rightJustified(10, '0') + " 00000 n \n";
        // Handed over in pieces of about 1 MiB, since the table can reach 400 MB at 20 bytes for
        // each of kMaxObjects.
        if (table.size() >= 1 << 20) {
            if (!write(table))
                return false;
            table.clear();
        }
    }
    table += "trailer\n<<\n/Size " + QByteArray::number(m_offsets.size()) + "\n";
    if (m_info)
        table += "/Info " + QByteArray::number(m_info) + " 0 R\n";
    table += "/Root " + QByteArray::number(m_catalog) + " 0 R\n>>\nstartxref\n" + QByteArray::number(xref)
             + "\n%%EOF\n";
    if (!write(table))
        return false;
    // Bytes still in QFile's buffer go out here, so a full disk may show only now and not in
    // write().
    if (!m_file.flush())
        return fail(QStringLiteral("write failed: %1").arg(m_file.errorString()));
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("close failed: %1").arg(m_file.errorString()));
    return true;
}
