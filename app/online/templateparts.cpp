#include "online/templateparts.h"

#include <QFile>
#include <QFileInfo>

#include "platform/partfile.h"

namespace {

bool sameContent(const QString &a, const QString &b)
{
    QFile left(a);
    QFile right(b);
    if (!left.open(QIODevice::ReadOnly) || !right.open(QIODevice::ReadOnly) || left.size() != right.size())
        return false;
    while (!left.atEnd()) {
        if (left.read(64 * 1024) != right.read(64 * 1024))
            return false;
    }
    return true;
}

} // namespace

// A part not put in place is removed with it.
CTemplateParts::CTemplateParts() = default;
CTemplateParts::~CTemplateParts() = default;

QString CTemplateParts::hold(const QString &target)
{
    std::unique_ptr<CPartFile> part(new CPartFile(target));
    if (!part->isReady())
        return QString();
    const QString held = part->path();
    m_parts.push_back({target, std::move(part)});
    return held;
}

void CTemplateParts::drop(const QString &target)
{
    for (auto it = m_parts.begin(); it != m_parts.end();) {
        if (it->target == target)
            it = m_parts.erase(it);
        else
            ++it;
    }
}

CTemplateParts::Placed CTemplateParts::putInPlace()
{
    if (m_parts.empty())
        return Unchanged;
    const bool firstIsNew = !QFileInfo::exists(m_parts.front().file->target());
    bool changed = false;
    bool failed = false;
    for (const SPart &held : m_parts) {
        CPartFile *part = held.file.get();
        if (QFileInfo::exists(part->target()) && sameContent(part->path(), part->target()))
            part->discard();
        else if (part->commit())
            changed = true;
        else
            failed = true;
    }
    m_parts.clear();
    if (failed)
        return Failed;
    if (!changed)
        return Unchanged;
    return firstIsNew ? Added : Replaced;
}
