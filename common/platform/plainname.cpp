/*
 * Checks that a name is one path component without control characters.
 */
#include "platform/plainname.h"

bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        // Both separators are refused on every system, so "a\b" fails on Linux too.
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return false;
    }
    return true;
}
