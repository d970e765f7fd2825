#include "collection/collectionversions.h"

#include "platform/filefingerprint.h"

#include <QDir>

namespace {
// Only the collection file and its kept previous version are ever replaced
// by a save: a few of the newest versions are all that may still be there.
const int kMaxOwnVersions = 8;

QString keyOf(const QString &path)
{
    return QDir::cleanPath(path);
}
} // namespace

void CCollectionVersions::clear()
{
    m_path.clear();
    m_last = CFileIdentity();
    m_content.clear();
    m_other = CFileIdentity();
    m_own.clear();
}

void CCollectionVersions::noteRead(const QString &path, const CFileIdentity &read,
                                   const CFileIdentity &previous, const QByteArray &content)
{
    clear();
    if (!read.exists)
        return;
    m_path = keyOf(path);
    m_last = read;
    m_content = content;
    addOwn(previous);
    addOwn(read);
}

void CCollectionVersions::noteSaved(const QString &path, const CFileIdentity &replaced,
                                    const CFileIdentity &placed, const CFileIdentity &kept,
                                    const QByteArray &content)
{
    if (keyOf(path) != m_path) {
        clear();
        m_path = keyOf(path);
    }
    // A copy of a version of this program's is one too.
    if (replaced.exists && m_own.contains(replaced))
        addOwn(kept);
    m_last = placed;
    m_content = content;
    m_other = CFileIdentity();
    addOwn(placed);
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
        if (seen == now)
            m_other = now;
        return true;
    }
    // Touched, or put back as it was: still this program's version.
    if (seen == now) {
        m_last = now;
        addOwn(now);
    }
    return false;
}

QByteArray CCollectionVersions::content(const QString &path) const
{
    return keyOf(path) == m_path ? m_content : QByteArray();
}

QVector<CFileIdentity> CCollectionVersions::own(const QString &path) const
{
    return keyOf(path) == m_path ? m_own : QVector<CFileIdentity>();
}

void CCollectionVersions::addOwn(const CFileIdentity &version)
{
    if (!version.exists || m_own.contains(version))
        return;
    m_own.append(version);
    if (m_own.size() > kMaxOwnVersions)
        m_own.removeFirst();
}
