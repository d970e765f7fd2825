#include "collection/cashthumbimages.h"

#include "collection/storage.h"

#include <QFileInfo>

CCashThumbImages::CCashThumbImages() = default;

QList<QImage> CCashThumbImages::getImage(int itemIndex, const QList<QString> &paths)
{
    if (!m_images.contains(itemIndex)) {
        while (m_images.size() > kMaxPictures)
            delImage();
        addImage(itemIndex, paths);
    }
    return m_images.values(itemIndex);
}

void CCashThumbImages::addImage(int itemIndex, const QList<QString> &paths)
{
    for (const QString &path : paths) {
        // An empty cache file stands for a picture that could not be read.
        const bool empty = QFileInfo(path).size() <= 0;
        m_images.insert(itemIndex, empty ? QImage() : CStorage::readPictureFile(path));
    }
}

void CCashThumbImages::delImage()
{
    // Any whole item will do; the hash's first one is as good as another.
    if (!m_images.isEmpty())
        delImageId(m_images.constBegin().key(), false);
}

void CCashThumbImages::delImageId(int itemIndex, bool renumber)
{
    m_images.remove(itemIndex);
    if (!renumber)
        return;

    // Rebuilt key by key so the pictures of one item keep their order.
    QMultiHash<int, QImage> renumbered;
    renumbered.reserve(m_images.size());
    const QList<int> keys = m_images.uniqueKeys();
    for (const int key : keys) {
        const QList<QImage> pictures = m_images.values(key); // newest first
        const int newKey = key > itemIndex ? key - 1 : key;
        for (int i = pictures.size() - 1; i >= 0; --i)
            renumbered.insert(newKey, pictures.at(i));
    }
    m_images.swap(renumbered);
}

void CCashThumbImages::delAllImage()
{
    m_images.clear();
}
