#include "online/templateparts.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "platform/filereplace.h"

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

CTemplateParts::~CTemplateParts()
{
    for (const SPart &part : qAsConst(m_parts))
        QFile::remove(part.held);
}

QString CTemplateParts::hold(const QString &target)
{
    const QFileInfo info(target);
    QTemporaryFile file(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                        + QStringLiteral(".XXXXXX.new"));
    if (!file.open())
        return QString();
    file.setAutoRemove(false);
    const QString held = file.fileName();
    file.close();
    m_parts.append({held, target});
    return held;
}

void CTemplateParts::drop(const QString &target)
{
    for (int i = m_parts.size() - 1; i >= 0; --i) {
        if (m_parts.at(i).target == target) {
            QFile::remove(m_parts.at(i).held);
            m_parts.removeAt(i);
        }
    }
}

CTemplateParts::Placed CTemplateParts::putInPlace()
{
    if (m_parts.isEmpty())
        return Unchanged;
    const bool firstIsNew = !QFileInfo::exists(m_parts.first().target);
    bool changed = false;
    bool failed = false;
    for (const SPart &part : qAsConst(m_parts)) {
        if (QFileInfo::exists(part.target) && sameContent(part.held, part.target)) {
            QFile::remove(part.held);
            continue;
        }
        if (duKeepAndReplace(part.held, part.target, QString())) {
            changed = true;
        } else {
            failed = true;
            QFile::remove(part.held);
        }
    }
    m_parts.clear();
    if (failed)
        return Failed;
    if (!changed)
        return Unchanged;
    return firstIsNew ? Added : Replaced;
}
