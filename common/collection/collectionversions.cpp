/*
 * Remembers one file's identity and byte digest, so that a file with other bytes can be told from
 * one merely touched. noteRead() and noteSaved() set what later calls compare with, changedSince()
 * keeps its finding in m_last or m_other, and the getters answer only for the noted path.
 */
#include "collection/collectionversions.h"

#include "platform/filefingerprint.h"

#include <QDir>

namespace {
QString keyOf(const QString &path)
{
    // Only the text is normalised: "/a//b" and "/a/./b" match, but a symbolic link to the same
    // file counts as another path.
    return QDir::cleanPath(path);
}
} // namespace

void CCollectionVersions::clear()
{
    m_path.clear();
    m_last = CFileIdentity();
    m_content.clear();
    m_other = CFileIdentity();
    m_named.clear();
    m_namedKnown = false;
}

void CCollectionVersions::noteRead(const QString &path, const CFileIdentity &read, const QByteArray &content)
{
    clear();
    if (!read.exists)
        return;
    m_path = keyOf(path);
    m_last = read;
    m_content = content;
}

void CCollectionVersions::noteSaved(const QString &path, const CFileIdentity &placed, const QByteArray &content)
{
    if (keyOf(path) != m_path) {
        clear();
        m_path = keyOf(path);
    }
    m_last = placed;
    m_content = content;
    m_other = CFileIdentity();
    m_named.clear();
    m_namedKnown = false;
}

bool CCollectionVersions::changedSince(const QString &path, const CFileIdentity &now)
{
    if (keyOf(path) != m_path || !m_last.exists || !now.exists || now == m_last)
        return false;
    // Another program's version found before is not read again.
    if (now == m_other)
        return true;
    CFileIdentity seen;
    if (!CFileFingerprint::isVersion(path, m_last, m_content, &seen)) {
        // Remembered only if the file just checked is the one the caller saw; one replaced in
        // between is checked again next time.
        if (seen == now)
            m_other = now;
        return true;
    }
    // Touched, or put back as it was: still this program's version.
    if (seen == now)
        m_last = now;
    return false;
}

QByteArray CCollectionVersions::content(const QString &path) const
{
    return keyOf(path) == m_path ? m_content : QByteArray();
}

void CCollectionVersions::noteNamed(const QSet<int> &ids)
{
    if (m_path.isEmpty())
        return;
    m_named = ids;
    m_namedKnown = true;
}

const QSet<int> *CCollectionVersions::named(const QString &path) const
{
    // A noted empty set gives a non-null pointer; it points into this object, so later notes
    // change what it shows.
    return m_namedKnown && keyOf(path) == m_path ? &m_named : nullptr;
}
