#ifndef TESAMPLECACHE_H
#define TESAMPLECACHE_H

#include <QColor>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

// Pictures of sample editors, kept for one run of the designer: every page
// change rebuilds all items, and most of them look exactly as before.
class CTESampleCache
{
public:
    // Everything a sample's picture depends on.
    static QString key(int type, const QSize &size, const QString &styleMod, int align,
                       bool defaultColor, const QColor &color, const QString &dateFormat);

    // The picture stored under key; a null image when there is none.
    QImage find(const QString &key) const;
    void insert(const QString &key, const QImage &picture);
    int count() const;
    void clear();

    // More pictures than this and the cache starts afresh.
    static constexpr int kLimit = 512;

private:
    QHash<QString, QImage> m_pictures;
};

#endif // TESAMPLECACHE_H
