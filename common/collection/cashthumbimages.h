#ifndef CASHTHUMBIMAGES_H
#define CASHTHUMBIMAGES_H

#include <QImage>
#include <QList>
#include <QMultiHash>
#include <QString>

// The decoded thumbnails of the items most recently shown, keyed by item
// position. Bounded: before a new item is decoded, whole items are evicted
// while more than kMaxPictures pictures are held.
class CCashThumbImages
{
public:
    static constexpr int kMaxPictures = 64;

    CCashThumbImages();

    // The item's pictures (most recently inserted first); decodes the paths
    // when the item is not held yet, unless decoded gives them (one per path,
    // in path order).
    QList<QImage> getImage(int itemIndex, const QList<QString> &paths,
                           const QList<QImage> *decoded = nullptr);
    // Decodes each path in order and inserts it (an unreadable file gives a
    // null picture, which is kept too so the item is not decoded again).
    void addImage(int itemIndex, const QList<QString> &paths);
    // One cache file decoded as the table decodes it (safe on any thread):
    // an empty file stands for a picture that could not be read.
    static QImage decode(const QString &path);
    // Evicts one whole item.
    void delImage();
    // Drops the item's pictures; with renumber every later item moves down by one.
    void delImageId(int itemIndex, bool renumber);
    void delAllImage();

    // Pictures held (for the bound) and whether an item is held.
    int count() const { return m_images.size(); }
    bool contains(int itemIndex) const { return m_images.contains(itemIndex); }
    QList<int> heldItems() const { return m_images.uniqueKeys(); }

private:
    QMultiHash<int, QImage> m_images;
};

#endif // CASHTHUMBIMAGES_H
