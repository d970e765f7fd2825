/*
 * Keeps new files beside their targets until the whole set can be swapped in. The caller fills the
 * paths it was given, can ask which existing files would change, and then commits; parts go in in
 * the order they were held, and a failure undoes those already placed. The set owns its parts and
 * is empty after a commit, whatever the outcome, so a retry has to hold new ones.
 */
#include "online/templateparts.h"

#include <QFile>
#include <QFileInfo>

#include "platform/partfile.h"

namespace {

// A file that cannot be opened counts as different. Equal sizes keep the two reads in step: 150
// KiB is compared as 64, 64 and 22.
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
// Defined here because unique_ptr needs the complete CPartFile to delete it, and the header only
// declares that class.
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

QStringList CTemplateParts::replacing() const
{
    QStringList targets;
    for (const SPart &held : m_parts) {
        const QString target = held.file->target();
        if (QFileInfo::exists(target) && !sameContent(held.file->path(), target))
            targets.append(held.target);
    }
    return targets;
}

CTemplateParts::Placed CTemplateParts::putInPlace(QStringList *written)
{
    if (m_parts.empty())
        return Unchanged;
    // Read before the loop, which may create this very file.
    const bool firstIsNew = !QFileInfo::exists(m_parts.front().file->target());
    // Each file replaced is kept until the whole set is in place, so that a
    // rename that fails half-way puts the earlier set back.
    struct SDone
    {
        QString target;
        QString named; // as the caller named it
        std::unique_ptr<CPartFile> kept; // null: the target did not exist
    };
    std::vector<SDone> done;
    bool failed = false;
    for (const SPart &held : m_parts) {
        CPartFile *part = held.file.get();
        const bool existed = QFileInfo::exists(part->target());
        if (existed && sameContent(part->path(), part->target())) {
            part->discard();
            continue;
        }
        std::unique_ptr<CPartFile> keep(existed ? new CPartFile(part->target()) : nullptr);
        if ((keep && !keep->isReady()) || !part->commit(true, keep.get())) {
            failed = true;
            break;
        }
        // Only parts actually placed are recorded, so the undo below leaves alone a target that
        // was skipped as equal.
        done.push_back({part->target(), held.target, std::move(keep)});
    }
    m_parts.clear();
    if (failed) {
        // Newest first, so that if one target was held twice, its oldest kept file goes back last.
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            if (it->kept)
                it->kept->commit();
            else
                QFile::remove(it->target);
        }
        return Failed;
    }
    if (written) {
        for (const SDone &placed : done)
            written->append(placed.named);
    }
    if (done.empty())
        return Unchanged;
    return firstIsNew ? Added : Replaced;
}
