/*
 * Keeps rendered sample pictures in a hash under a text key built from what they depend on, and
 * empties the whole hash when an insert finds it at the limit.
 */
#include "designer/tesamplecache.h"

QString CTESampleCache::key(int type, const QSize &size, const QString &styleMod, int align,
                            bool defaultColor, const QColor &color, const QString &dateFormat)
{
    // The style text goes last and is joined with + after the arguments are filled in, so a
    // percent sign in it cannot be taken for a place marker. Type 0 at 128 x 24 starts as
    // "0|128x24|".
    return QStringLiteral("%1|%2x%3|%4|%5|%6|%7|")
               .arg(type)
               .arg(size.width())
               .arg(size.height())
               .arg(align)
               .arg(defaultColor ? 1 : 0)
               .arg(color.isValid() ? color.name(QColor::HexArgb) : QStringLiteral("-"))
               .arg(dateFormat)
           + styleMod;
}

QImage CTESampleCache::find(const QString &key) const
{
    return m_pictures.value(key);
}

void CTESampleCache::insert(const QString &key, const QImage &picture)
{
    if (m_pictures.size() >= kLimit)
        m_pictures.clear();
    m_pictures.insert(key, picture);
}

int CTESampleCache::count() const
{
    return m_pictures.size();
}

void CTESampleCache::clear()
{
    m_pictures.clear();
}
