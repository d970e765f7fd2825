/*
 * Makes paths fit to stand in a message: path() escapes what would not show, ownerNote() asks the
 * file system who owns the entry, and list() puts both together. Line breaks inside a name are
 * escaped before list() joins the lines with its own, so each path stays on one line. Account
 * names go through path() as well.
 */
#include "settings/shownpaths.h"

#include "settings/translate.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

// The account's name as the system knows it, bounded and printable; its
// number where it has none.
QString accountName(uint uid)
{
#ifdef Q_OS_UNIX
    struct passwd entry;
    struct passwd *found = nullptr;
    char buffer[4096];
    // The strings found points to lie in buffer, so they are copied into a QString before it goes.
    // A record too long for the buffer makes the call fail, and the number is shown.
    if (::getpwuid_r(uid_t(uid), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return CShownPaths::path(QString::fromLocal8Bit(found->pw_name).left(64));
#endif
    return tr_("user number %1").arg(uid);
}
} // namespace

QString CShownPaths::path(const QString &path)
{
    const QString native = QDir::toNativeSeparators(path);
    QString shown;
    shown.reserve(native.size());
    for (const QChar ch : native) {
        // Where a backslash is an ordinary character it is doubled, so that a name really holding
        // "\x0a" shows as "\\x0a" and is not taken for an escaped line break.
        if (ch == QLatin1Char('\\') && QDir::separator() != QLatin1Char('\\')) {
            shown += QStringLiteral("\\\\");
        } else if (ch.unicode() < 0x20 || ch.unicode() == 0x7f) {
            shown += QStringLiteral("\\x%1").arg(ch.unicode(), 2, 16, QLatin1Char('0'));
        } else if (ch.category() == QChar::Other_Control || ch.category() == QChar::Other_Format
                   || ch.category() == QChar::Separator_Line || ch.category() == QChar::Separator_Paragraph) {
            shown += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            shown += ch;
        }
    }
    return shown;
}

QString CShownPaths::ownerNote(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || st.st_uid == ::geteuid())
        return QString();
    return QStringLiteral(" (") + tr_("another account's: %1").arg(accountName(uint(st.st_uid)))
           + QLatin1Char(')');
#else
    Q_UNUSED(path)
    return QString();
#endif
}

QString CShownPaths::list(const QStringList &paths, bool withOwners, int maxLines)
{
    QStringList lines;
    // A negative limit counts as 0 and leaves just the count. With 25 paths and a limit of 20, 20
    // lines are followed by "and 5 more".
    const int shown = qMin(paths.size(), qMax(maxLines, 0));
    for (int i = 0; i < shown; ++i)
        lines << path(paths.at(i)) + (withOwners ? ownerNote(paths.at(i)) : QString());
    if (paths.size() > shown)
        lines << tr_("and %1 more").arg(paths.size() - shown);
    return lines.join(QStringLiteral("\r\n"));
}
