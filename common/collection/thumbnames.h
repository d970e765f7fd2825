#ifndef THUMBNAMES_H
#define THUMBNAMES_H

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QString>
#include <QVector>

#include <vector>

// The thumbnail cache files registered for each item: item position -> cache
// file paths, most recently inserted first (the order of a QMultiHash, which
// this table replaces). A large collection registers 100,000 of them, and
// their paths differ only in the picture id: cache folder + "ij" + key is
// shared by every picture saved in the same second. So an entry keeps the id
// and the number of its shared prefix, and the path is built only when a
// row is drawn. A path of another form is kept whole.
// Item positions are dense, so entries hang off a table indexed by position
// and sit side by side in one array: an open registers every item without a
// heap block per entry.
class CThumbNames
{
public:
    // Registers path for the item (before the item's earlier entries).
    void insert(int item, const QString &path);
    // The same for prefix + the id as 16 hex digits, prefix coming from
    // prefixNumber: what the open registers without building a path.
    void insert(int item, int prefix, quint32 id);
    // The number of a shared prefix (cache folder + "ij" + key), made on
    // first use.
    int prefixNumber(const QString &prefix);
    // The number of the prefix folder + "ij" + key; calls for one folder
    // find it by the key alone, without building the prefix.
    int prefixNumber(const QString &folder, const QString &key);
    // Makes the prefixes folder + "ij" + key for every key at once (an
    // open meets as many keys as pictures saved one by one), numbered from
    // the number returned, in the keys' order. They are not looked up by
    // text: prefixNumber makes another of the same text.
    int addKeyPrefixes(const QString &folder, const QVector<QString> &keys);
    // Whether a cache path or name ends in a picture id the way cache files
    // name one (16 lowercase hex digits, the first 8 of them zero); the id
    // goes to id.
    static bool idOfCacheName(const QString &pathOrName, quint32 *id);
    // Writes id as digits (up to 16) lowercase hexadecimal digits, zero-filled,
    // at out and returns the place after them: an open builds a path per
    // picture, which formatting through QString::arg makes several times dearer.
    static QChar *putHexId(QChar *out, quint32 id, int digits);

    // The item's paths, newest first; empty when none is registered.
    QList<QString> values(int item) const;
    // The item's newest path; empty when none is registered.
    QString value(int item) const;
    bool contains(int item) const { return count(item) > 0; }
    int count(int item) const;
    int size() const { return m_live + m_far.size(); }
    bool isEmpty() const { return size() == 0; }
    QList<int> uniqueKeys() const;

    void remove(int item);
    void clear();
    // Room for entries spread over as many items from position 0.
    void reserve(int entries);
    void swap(CThumbNames &other);
    // Every item above removed moves down by one; an item's paths keep
    // their order.
    void renumberAbove(int removed);

private:
    struct Entry
    {
        quint32 id;  // picture id; unused for a whole path
        int prefix;  // index into m_prefixes
        bool whole;  // m_prefixes[prefix] is the whole path
    };
    struct Node
    {
        Entry entry;
        int next; // the item's next older node, -1 at its oldest
    };
    QString pathOf(const Entry &entry) const;
    // Registers entry as the item's newest.
    void add(int item, const Entry &entry);
    // Whether an item is kept in the position table (the others, negative
    // or beyond any collection's size, in m_far).
    static bool isNear(int item) { return item >= 0 && item < kNearItems; }
    // The item's entries, newest first.
    QVector<Entry> entriesOf(int item) const;
    // Rebuilds the node array without the nodes of removed entries.
    void compact();

    static constexpr int kNearItems = 1 << 24;
    std::vector<int> m_heads;  // item -> its newest node, -1 when none
    std::vector<Node> m_nodes; // every item's entries, removed ones too
    int m_live = 0;            // nodes in m_nodes not removed
    QMultiHash<int, Entry> m_far;
    QVector<QString> m_prefixes;
    QHash<QString, int> m_prefixNumbers;
    QString m_keyFolder;                 // the folder m_prefixOfKey is for
    QHash<QString, int> m_prefixOfKey;   // key -> prefix number
};

#endif // THUMBNAMES_H
