#ifndef THUMBNAMES_H
#define THUMBNAMES_H

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QString>
#include <QVector>

// The thumbnail cache files registered for each item: item position -> cache
// file paths, most recently inserted first (the order of a QMultiHash, which
// this table replaces). A large collection registers 100,000 of them, and
// their paths differ only in the picture id: cache folder + "ij" + key is
// shared by every picture saved in the same second. So an entry keeps the id
// and the number of its shared prefix, and the path is built only when a
// row is drawn. A path of another form is kept whole.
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
    bool contains(int item) const { return m_entries.contains(item); }
    int count(int item) const { return m_entries.count(item); }
    int size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    QList<int> uniqueKeys() const { return m_entries.uniqueKeys(); }

    void remove(int item) { m_entries.remove(item); }
    void clear();
    void reserve(int entries) { m_entries.reserve(entries); }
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
    QString pathOf(const Entry &entry) const;

    QMultiHash<int, Entry> m_entries;
    QVector<QString> m_prefixes;
    QHash<QString, int> m_prefixNumbers;
    QString m_keyFolder;                 // the folder m_prefixOfKey is for
    QHash<QString, int> m_prefixOfKey;   // key -> prefix number
};

#endif // THUMBNAMES_H
