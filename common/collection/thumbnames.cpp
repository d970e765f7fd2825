/*
 * Holds which cache paths belong to each item without a string per path: the text before the id is
 * kept in m_prefixes, and an entry is that text's number and a 32-bit id, from which pathOf()
 * builds the path again. For items isNear() accepts, m_heads gives the first node of a chain in
 * m_nodes, newest first and ended by -1; the others go to m_far. Prefix numbers are indexes, so
 * prefixes stay until clear() even when no entry uses them.
 */
#include "collection/thumbnames.h"

#include <algorithm>

#include "platform/heapgrowth.h"
#include "platform/workpool.h"

namespace {

const int kIdDigits = 16;
// This many key prefixes are made in parts on the pool.
const int kKeysInParts = 1024;

} // namespace

// Reads only the last 16 characters: 000000000000002a gives 42. The upper eight digits must be
// zero, as the id has 32 bits, and capitals are refused, since pathOf() writes small letters and
// would give back another path. id is set only on success.
bool CThumbNames::idOfCacheName(const QString &path, quint32 *id)
{
    if (path.size() < kIdDigits)
        return false;
    const QChar *digits = path.constData() + path.size() - kIdDigits;
    quint32 value = 0;
    for (int i = 0; i < kIdDigits; ++i) {
        const ushort c = digits[i].unicode();
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        if (i < kIdDigits / 2) {
            if (digit != 0)
                return false;
            continue;
        }
        value = (value << 4) | quint32(digit);
    }
    *id = value;
    return true;
}

int CThumbNames::prefixNumber(const QString &prefix)
{
    const auto known = m_prefixNumbers.constFind(prefix);
    if (known != m_prefixNumbers.constEnd())
        return known.value();
    const int number = m_prefixes.size();
    m_prefixes.append(prefix);
    m_prefixNumbers.insert(prefix, number);
    return number;
}

// Spares building the prefix string for a key seen before in the same folder. A change of folder
// empties this lookup alone; numbers given out earlier stay good.
int CThumbNames::prefixNumber(const QString &folder, const QString &key)
{
    if (folder != m_keyFolder) {
        m_keyFolder = folder;
        m_prefixOfKey.clear();
    }
    const auto known = m_prefixOfKey.constFind(key);
    if (known != m_prefixOfKey.constEnd())
        return known.value();
    const int number = prefixNumber(folder + QStringLiteral("ij") + key);
    m_prefixOfKey.insert(key, number);
    return number;
}

// Key k gets the number returned plus k: with 3 prefixes there and 4 keys, the numbers are 3 to 6.
// The block is not entered in m_prefixNumbers, so prefixNumber() may later give the same text a
// second number, which leads to the same path.
int CThumbNames::addKeyPrefixes(const QString &folder, const QVector<QString> &keys)
{
    const int first = m_prefixes.size();
    const int count = keys.size();
    m_prefixes.resize(first + count);
    // Taken once, before the parts run: data() may detach the vector, and each part then writes
    // only its own strings.
    QString *made = m_prefixes.data() + first;
    const QString start = folder + QStringLiteral("ij");
    // A block each: many are made in parts.
    CWorkPool::instance().runRanges(count, CWorkPool::partsFor(count, kKeysInParts), [&](int, int from, int to) {
        for (int k = from; k < to; ++k)
            made[k] = start + keys.at(k);
    });
    return first;
}

void CThumbNames::insert(int item, const QString &path)
{
    quint32 id = 0;
    if (idOfCacheName(path, &id)) {
        insert(item, prefixNumber(path.left(path.size() - kIdDigits)), id);
        return;
    }
    // A name without a readable id is kept whole as its own prefix; the 0 is not used.
    add(item, Entry{0, prefixNumber(path), true});
}

void CThumbNames::insert(int item, int prefix, quint32 id)
{
    add(item, Entry{id, prefix, false});
}

void CThumbNames::add(int item, const Entry &entry)
{
    if (!isNear(item)) {
        m_far.insert(item, entry);
        return;
    }
    // An open registers its items in order: the table grows by one.
    if (size_t(item) == m_heads.size())
        m_heads.push_back(-1);
    else if (size_t(item) > m_heads.size())
        m_heads.resize(size_t(item) + 1, -1);
    // The new node points at the item's old first node and becomes the first itself, so the newest
    // entry is found first.
    m_nodes.push_back(Node{entry, m_heads[size_t(item)]});
    m_heads[size_t(item)] = int(m_nodes.size() - 1);
    ++m_live;
}

// digits may be more than the eight an id has: from shift 32 up a zero is written, since shifting
// a 32-bit value that far is undefined.
QChar *CThumbNames::putHexId(QChar *out, quint32 id, int digits)
{
    static const char kHex[] = "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        *out++ = QLatin1Char(shift < 32 ? kHex[(id >> shift) & 0xF] : '0');
    return out;
}

QString CThumbNames::pathOf(const Entry &entry) const
{
    const QString &prefix = m_prefixes.at(entry.prefix);
    if (entry.whole)
        return prefix;
    QString path(prefix.size() + kIdDigits, Qt::Uninitialized);
    QChar *out = std::copy(prefix.constBegin(), prefix.constEnd(), path.data());
    putHexId(out, entry.id, kIdDigits);
    return path;
}

QVector<CThumbNames::Entry> CThumbNames::entriesOf(int item) const
{
    QVector<Entry> entries;
    if (!isNear(item)) {
        for (auto it = m_far.constFind(item); it != m_far.constEnd() && it.key() == item; ++it)
            entries.append(it.value());
        return entries;
    }
    if (size_t(item) >= m_heads.size())
        return entries;
    for (int node = m_heads[size_t(item)]; node >= 0; node = m_nodes[size_t(node)].next)
        entries.append(m_nodes[size_t(node)].entry);
    return entries;
}

QList<QString> CThumbNames::values(int item) const
{
    QList<QString> paths;
    for (const Entry &entry : entriesOf(item))
        paths.append(pathOf(entry));
    return paths;
}

QString CThumbNames::value(int item) const
{
    if (!isNear(item)) {
        const auto it = m_far.constFind(item);
        return it == m_far.constEnd() ? QString() : pathOf(it.value());
    }
    if (size_t(item) >= m_heads.size() || m_heads[size_t(item)] < 0)
        return QString();
    return pathOf(m_nodes[size_t(m_heads[size_t(item)])].entry);
}

int CThumbNames::count(int item) const
{
    if (!isNear(item))
        return m_far.count(item);
    int entries = 0;
    if (size_t(item) < m_heads.size()) {
        for (int node = m_heads[size_t(item)]; node >= 0; node = m_nodes[size_t(node)].next)
            ++entries;
    }
    return entries;
}

QList<int> CThumbNames::uniqueKeys() const
{
    QList<int> items;
    for (size_t item = 0; item < m_heads.size(); ++item) {
        if (m_heads[item] >= 0)
            items.append(int(item));
    }
    return items + m_far.uniqueKeys();
}

// Cuts the chain off its head and leaves the nodes where they are; with 1000 entries left,
// compact() runs once there are more than 2 * 1000 + 1024 = 3024 nodes.
void CThumbNames::remove(int item)
{
    if (!isNear(item)) {
        m_far.remove(item);
        return;
    }
    if (size_t(item) >= m_heads.size())
        return;
    const int removed = count(item);
    m_heads[size_t(item)] = -1;
    m_live -= removed;
    // Removed nodes stay in the array until they outnumber the others.
    if (removed > 0 && m_nodes.size() > size_t(m_live) * 2 + 1024)
        compact();
}

// Copies each chain into neighbouring nodes in the same order. With 5 nodes kept, a chain of two
// goes to 5 and 6: node 5 points to 6, the last is then set to -1, and the head becomes 5.
void CThumbNames::compact()
{
    std::vector<Node> kept;
    kept.reserve(size_t(m_live));
    for (int &head : m_heads) {
        const int first = int(kept.size());
        int count = 0;
        for (int node = head; node >= 0; node = m_nodes[size_t(node)].next, ++count)
            kept.push_back(Node{m_nodes[size_t(node)].entry, int(kept.size()) + 1});
        if (count > 0) {
            kept.back().next = -1;
            head = first;
        }
    }
    m_nodes.swap(kept);
}

void CThumbNames::reserve(int entries)
{
    if (entries <= 0)
        return;
    m_nodes.reserve(size_t(entries));
    m_heads.reserve(size_t(qMin(entries, kNearItems)));
    // Filled at once by an open's registration: made memory in one go, not
    // a page fault at a time.
    CHeapGrowth::populate(m_nodes.data(), qint64(m_nodes.capacity() * sizeof(Node)));
    CHeapGrowth::populate(m_heads.data(), qint64(m_heads.capacity() * sizeof(int)));
}

void CThumbNames::clear()
{
    // Swapped with empty vectors because clear() would keep their memory.
    std::vector<int>().swap(m_heads);
    std::vector<Node>().swap(m_nodes);
    m_live = 0;
    m_far.clear();
    m_prefixes.clear();
    m_prefixNumbers.clear();
    m_keyFolder.clear();
    m_prefixOfKey.clear();
}

// Entries hold numbers into their own prefix table, so the tables have to change hands together
// with them.
void CThumbNames::swap(CThumbNames &other)
{
    m_heads.swap(other.m_heads);
    m_nodes.swap(other.m_nodes);
    std::swap(m_live, other.m_live);
    m_far.swap(other.m_far);
    m_prefixes.swap(other.m_prefixes);
    m_prefixNumbers.swap(other.m_prefixNumbers);
    m_keyFolder.swap(other.m_keyFolder);
    m_prefixOfKey.swap(other.m_prefixOfKey);
}

// Closes the gap at item removed: with removed 2, item 3 becomes 2 and item 4 becomes 3. Entries
// still held by removed stay and are joined by those of the item above it.
void CThumbNames::renumberAbove(int removed)
{
    if (removed >= 0 && m_far.isEmpty()) {
        // Every item above removed moves down one place; if both removed and
        // the item above it hold entries, the newer go first.
        const size_t at = size_t(removed);
        if (at + 1 >= m_heads.size())
            return;
        if (m_heads[at] >= 0 && m_heads[at + 1] >= 0) {
            // The chain of the item above is walked to its end and removed's chain is hung on
            // there, so no entry is copied.
            int tail = m_heads[at + 1];
            while (m_nodes[size_t(tail)].next >= 0)
                tail = m_nodes[size_t(tail)].next;
            m_nodes[size_t(tail)].next = m_heads[at];
            m_heads[at] = m_heads[at + 1];
        } else if (m_heads[at + 1] >= 0) {
            m_heads[at] = m_heads[at + 1];
        }
        m_heads.erase(m_heads.begin() + std::ptrdiff_t(at) + 1);
        return;
    }
    // Items out of the table's range move too: every entry is placed anew,
    // each item's in its order.
    const QList<int> items = uniqueKeys();
    QVector<QPair<int, QVector<Entry>>> moved;
    moved.reserve(items.size());
    // Entries are copied out before the tables are emptied; m_prefixes stays, as the copies still
    // hold numbers into it.
    for (const int item : items)
        moved.append(qMakePair(item > removed ? item - 1 : item, entriesOf(item)));
    std::vector<int>().swap(m_heads);
    std::vector<Node>().swap(m_nodes);
    m_live = 0;
    m_far.clear();
    for (const auto &item : qAsConst(moved)) {
        // add() puts each entry first, so the oldest goes in first: c, b, a is added as a, b, c
        // and reads c, b, a again.
        for (int i = item.second.size() - 1; i >= 0; --i)
            add(item.first, item.second.at(i));
    }
}
