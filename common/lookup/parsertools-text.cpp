// The text functions that page scripts use to cut, search, split and clean
// the texts they read from page elements. The flags of similar functions
// mean different things on purpose: scripts in the field rely on them.

#include "lookup/parsertools.h"

#include <QRegularExpression>
#include <QtDebug>

namespace {

// Mode 0 keeps empty parts and mode 1 drops them: "a,,b" cut at "," gives three parts or two. Any
// other mode clears known, so callers can tell a wrong mode from a text without parts.
QStringList splitByMode(const QString &str, const QString &separator, int mode, bool *known)
{
    *known = mode == 0 || mode == 1;
    if (!*known)
        return QStringList();
    return str.split(separator, mode == 0 ? Qt::KeepEmptyParts : Qt::SkipEmptyParts, Qt::CaseSensitive);
}

} // namespace

int CParserTools::indexOf(const QString &str, const QString &val, int m) const
{
    // Any m other than 0 starts the search at the second character: "a" in "abab" is found at 0
    // or, with m 1, at 2. Without a match the result is -1.
    return str.indexOf(val, m == 0 ? 0 : 1, Qt::CaseSensitive);
}

bool CParserTools::strContains(const QString &str, const QString &val, int CaseSensitivity) const
{
    // Here 1 means ignoring case, while a nonzero flag in isAddVal means respecting it.
    return str.contains(val, CaseSensitivity == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

int CParserTools::startsWith(const QString &str, const QString &with) const
{
    return str.startsWith(with, Qt::CaseInsensitive) ? 1 : 0;
}

int CParserTools::endsWith(const QString &str, const QString &with) const
{
    return str.endsWith(with, Qt::CaseInsensitive) ? 1 : 0;
}

QString CParserTools::replace(const QString &str, const QString &before, const QString &after) const
{
    return QString(str).replace(before, after, Qt::CaseInsensitive);
}

// The separator comes first and the text second, the reverse of splitAt. An empty text counts as
// one part in mode 0 and none in mode 1.
int CParserTools::splitSize(const QString &val, const QString &str, int mode) const
{
    bool known = false;
    const QStringList parts = splitByMode(str, val, mode, &known);
    return known ? parts.size() : 0;
}

QString CParserTools::splitAt(const QString &str, const QString &val, int i, int mode) const
{
    bool known = false;
    const QStringList parts = splitByMode(str, val, mode, &known);
    if (!known || i < 0 || i >= parts.size())
        return QString();
    return parts.at(i);
}

QString CParserTools::strAt(const QString &str, int i) const
{
    if (i < 0 || i >= str.size())
        return QString("");
    return QString(str.at(i));
}

int CParserTools::chrIsDigit(const QString &str) const
{
    // Only the first character counts, and isDigit also accepts digits of other scripts, which
    // strNumOnly would remove.
    return !str.isEmpty() && str.at(0).isDigit() ? 1 : 0;
}

QString CParserTools::strChop(const QString &str, int val) const
{
    QString out = str;
    // A val of the text's length or more leaves an empty text; zero or less changes nothing.
    out.chop(val);
    return out;
}

QString CParserTools::truncate(const QString &str, int pos) const
{
    QString out = str;
    // A pos past the end changes nothing; a negative one empties the text.
    out.truncate(pos);
    return out;
}

QString CParserTools::strNumOnly(const QString &str) const
{
    static const QRegularExpression notNumber(QStringLiteral("[^0-9,.]"));
    return QString(str).remove(notNumber);
}

void CParserTools::outDebug(const QString &str) const
{
    qDebug() << str;
}

void CParserTools::outDebug(int number) const
{
    qDebug() << QString::number(number);
}
