/*
 * Draws collection items as cards in an item view and caches the pictures. paint reads a row's
 * line number, and cardImage turns it into a position and returns the cached card or draws a new
 * one. The file, document, sizes, zoom and search are pointers that start null and are read at
 * each use; without m_file nothing is painted. clearCache has to follow a change that the cache
 * key does not cover, such as another document.
 */
#include "cards/viewitemdelegate.h"

#include <QPainter>

#include <algorithm>

#include "widgets/mytablewidgetitem.h"
#include "collection/storage.h"
#include "report/carddrawing.h"
#include "settings/appsettings.h"

namespace {
// About 64 MB of drawn cards.
const int kCacheKilobytes = 64 * 1024;
// Cards with stand-ins noted at most (see CStandInCells).
const int kMaxWaitingCards = 4096;
} // namespace

viewItemDelegate::viewItemDelegate(CStorage *storage, QObject *parent)
    : QItemDelegate(parent),
      m_file(nullptr),
      m_document(nullptr),
      m_width(nullptr),
      m_height(nullptr),
      m_zoom(nullptr),
      m_search(nullptr),
      m_storage(storage),
      m_cache(kCacheKilobytes),
      m_standIns(kMaxWaitingCards),
      m_generation(0)
{
}

double viewItemDelegate::effectiveScale() const
{
    const double zoom = m_zoom ? *m_zoom : 1.0;
    const double text = m_file && m_file->settings ? m_file->settings->textScale : 1.0;
    return zoom * text;
}

void viewItemDelegate::clearCache()
{
    m_cache.clear();
    m_standIns.clear();
    m_positions.clear();
    // The generation is part of each key, so a key made before the clearing cannot match a card
    // drawn after it.
    ++m_generation;
}

int viewItemDelegate::positionOf(int lineNo)
{
    const QVector<CDataFile::slinedata *> &items = m_file->doc.items;
    auto valid = [&](int position) {
        return position >= 0 && position < items.size() && items.at(position)
               && items.at(position)->lineNo == lineNo;
    };
    const int known = m_positions.value(lineNo, -1);
    if (valid(known))
        return known;
    m_positions.clear();
    m_positions.reserve(items.size());
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i))
            m_positions.insert(items.at(i)->lineNo, i);
    }
    const int found = m_positions.value(lineNo, -1);
    return valid(found) ? found : -1;
}

// The separator keeps neighbouring parts apart; without it, field 1 with value "2x" and field 12
// with value "x" would give the same key.
QString viewItemDelegate::searchKey() const
{
    QString key;
    if (m_file && m_file->local.activeFilter == 1 && !m_file->local.search.conditions.isEmpty())
        key = m_file->local.search.conditions.first().value;
    if (m_search)
        key += QLatin1Char('\x1f') + QString::number(m_search->field) + QLatin1Char('\x1f')
               + m_search->value + QLatin1Char('\x1f') + m_search->texts.join(QLatin1Char(','));
    return key;
}

QImage viewItemDelegate::cardImage(int lineNo)
{
    if (!m_file)
        return CCardDrawing::blankCard();
    const int position = positionOf(lineNo);
    if (position < 0)
        return CCardDrawing::blankCard();
    const double scale = effectiveScale();
    const CDataFile::slinedata *item = m_file->doc.items.at(position);
    // Whatever changes the picture without a clearCache must show up in this key. A new item
    // stamp, scale or search makes a new entry, and the old one stays until the cache evicts it.
    const QString key = QString::number(lineNo) + QLatin1Char('|') + QString::number(m_generation)
                        + QLatin1Char('|') + QString::number(scale, 'g', 10) + QLatin1Char('|')
                        + QString::number(item->stamp.toMSecsSinceEpoch()) + QLatin1Char('|')
                        + searchKey();
    if (const QImage *cached = m_cache.object(key))
        return *cached;
    QList<QImage> icons;
    // Without a storage the list stays empty, so the null test further down finds nothing and
    // m_storage is not used there.
    if (m_storage)
        icons = m_storage->getThumbImage(position);
    QImage card = CCardDrawing::drawCard(position, m_file, m_document, scale, true, m_search, &icons);
    // The cost is in kilobytes, like the cache's limit. A 400 x 300 card at 4 bytes per pixel
    // costs 468, so about 140 fit. The minimum of 1 makes tiny cards count too.
    const int cost = std::max(1, int(card.sizeInBytes() / 1024));
    // The cache owns this copy and may delete it at once if it exceeds the limit, so the local
    // image is returned.
    m_cache.insert(key, new QImage(card), cost);
    // A thumbnail whose cache file is still to be made stood in blank.
    if (std::any_of(icons.cbegin(), icons.cend(), [](const QImage &icon) { return icon.isNull(); }))
        m_standIns.noteIn(m_cache, m_storage->thumbFilesOf(position), key, lineNo);
    return card;
}

QSet<int> viewItemDelegate::forgetWaiting(const QStringList &cachePaths)
{
    return m_standIns.takeFrom(m_cache, cachePaths);
}

QSize viewItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    const double s = effectiveScale();
    const int w = m_width ? *m_width : 0;
    const int h = m_height ? *m_height : 0;
    return QSize(int(w * s), int(h * s));
}

void viewItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    if (!m_file)
        return;
    const QRect rect = option.rect;
    painter->save();
    painter->translate(rect.topLeft());
    painter->fillRect(QRect(0, 0, rect.width(), rect.height()), Qt::white);
    bool ok = false;
    // The line number is stored in column 0, whichever column is being painted.
    const int lineNo = index.sibling(index.row(), 0).data(MyTableWidgetItem::kLineRole).toInt(&ok);
    // paint is const, but drawing a card fills the cache and the position map.
    const QImage card = ok ? const_cast<viewItemDelegate *>(this)->cardImage(lineNo)
                           : CCardDrawing::blankCard();
    painter->drawImage(0, 0, card);
    if (option.state & QStyle::State_Selected) {
        const double s = effectiveScale();
        const int w = m_width ? *m_width : 0;
        const int h = m_height ? *m_height : 0;
        painter->setBrush(QColor(100, 100, 100, 20));
        painter->setPen(QPen(QColor(150, 150, 150, 255), 1));
        // A one-pixel outline covers one pixel more than the given width: for a 200-pixel card,
        // 198 paints columns 0 to 198 and stays inside the card.
        painter->drawRect(0, 0, int(w * s - 1) - 1, int(h * s - 1) - 1);
    }
    painter->restore();
}
