#include "collection/thumbnames.h"

#include "collection/renumberabove.h"

#include <algorithm>

namespace {

const int kIdDigits = 16;

} // namespace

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

void CThumbNames::insert(int item, const QString &path)
{
    quint32 id = 0;
    if (idOfCacheName(path, &id)) {
        insert(item, prefixNumber(path.left(path.size() - kIdDigits)), id);
        return;
    }
    m_entries.insert(item, Entry{0, prefixNumber(path), true});
}

void CThumbNames::insert(int item, int prefix, quint32 id)
{
    m_entries.insert(item, Entry{id, prefix, false});
}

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

QList<QString> CThumbNames::values(int item) const
{
    QList<QString> paths;
    for (auto it = m_entries.constFind(item); it != m_entries.constEnd() && it.key() == item; ++it)
        paths.append(pathOf(it.value()));
    return paths;
}

QString CThumbNames::value(int item) const
{
    const auto it = m_entries.constFind(item);
    return it == m_entries.constEnd() ? QString() : pathOf(it.value());
}

void CThumbNames::clear()
{
    m_entries.clear();
    m_prefixes.clear();
    m_prefixNumbers.clear();
    m_keyFolder.clear();
    m_prefixOfKey.clear();
}

void CThumbNames::swap(CThumbNames &other)
{
    m_entries.swap(other.m_entries);
    m_prefixes.swap(other.m_prefixes);
    m_prefixNumbers.swap(other.m_prefixNumbers);
    m_keyFolder.swap(other.m_keyFolder);
    m_prefixOfKey.swap(other.m_prefixOfKey);
}

void CThumbNames::renumberAbove(int removed)
{
    ::renumberAbove(m_entries, removed);
}
