/*
 * Keeps decoded thumbnails in a multi-hash, one key per item with one entry per picture.
 * getImage() serves held items directly and otherwise makes room, then fills the item from ready
 * pictures or its files.
 */
#include "collection/cashthumbimages.h"

#include "collection/renumberabove.h"
#include "collection/storage.h"

#include <QFileInfo>

CCashThumbImages::CCashThumbImages() = default;

QList<QImage> CCashThumbImages::getImage(int itemIndex, const QList<QString> &paths,
                                         const QList<QImage> *decoded)
{
    if (!m_images.contains(itemIndex)) {
        // The limit is checked before inserting, so it can be exceeded: with 64 held, five more
        // make 69, and the next new item triggers the eviction.
        while (m_images.size() > kMaxPictures)
            delImage();
        // Ready pictures are used only if their number matches the paths.
        if (decoded && decoded->size() == paths.size()) {
            for (const QImage &picture : *decoded)
                m_images.insert(itemIndex, picture);
        } else {
            addImage(itemIndex, paths);
        }
    }
    return m_images.values(itemIndex);
}

void CCashThumbImages::addImage(int itemIndex, const QList<QString> &paths)
{
    for (const QString &path : paths)
        m_images.insert(itemIndex, decode(path));
}

QImage CCashThumbImages::decode(const QString &path)
{
    // An empty cache file stands for a picture that could not be read.
    return QFileInfo(path).size() <= 0 ? QImage() : CStorage::readThumbFile(path);
}

void CCashThumbImages::delImage()
{
    // Any whole item will do; the hash's first one is as good as another.
    if (!m_images.isEmpty())
        delImageId(m_images.constBegin().key(), false);
}

// Eviction passes false, since the other items keep their positions.
void CCashThumbImages::delImageId(int itemIndex, bool renumber)
{
    m_images.remove(itemIndex);
    if (!renumber)
        return;

    renumberAbove(m_images, itemIndex);
}

void CCashThumbImages::delAllImage()
{
    m_images.clear();
}
