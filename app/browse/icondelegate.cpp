#include "browse/icondelegate.h"

#include <climits>

#include <algorithm>

#include <QPainter>
#include <QSet>
#include <QStyle>
#include <QAbstractItemView>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "collection/datafile.h"
#include "browse/griddelegate.h"
#include "browse/itemtablemodel.h"
#include "widgets/mytablewidgetitem.h"
#include "collection/storage.h"

namespace {

// Fitted pictures kept, in KiB.
constexpr int kCacheKiB = 32 * 1024;
// Cells with stand-ins noted at most (pictures that cannot be read stay
// stand-ins for good): beyond, those cells are drawn afresh when shown.
constexpr int kMaxWaitingCells = 4096;

// The part of a fitted picture's key that names the cell's geometry.
QString cellTag(const QSize &cell, int alignment, qreal ratio)
{
    return QStringLiteral("|%1x%2|%3|%4").arg(cell.width()).arg(cell.height()).arg(alignment).arg(ratio);
}

// The thumbnails that could be decoded.
QList<QImage> decodedOnly(QList<QImage> thumbnails)
{
    thumbnails.erase(std::remove_if(thumbnails.begin(), thumbnails.end(), [](const QImage &t) { return t.isNull(); }),
                     thumbnails.end());
    return thumbnails;
}

// The aspect-fit scale of a picture into a box (it enlarges as well).
double fitScale(int width, int height, int boxWidth, int boxHeight, int &offsetX, int &offsetY)
{
    const double s = qMin(double(boxWidth) / width, double(boxHeight) / height);
    offsetX = int((boxWidth - width * s) / 2);
    offsetY = int((boxHeight - height * s) / 2);
    return s;
}

} // namespace

iconDelegate::iconDelegate(CDataFile *dataFile, QAbstractItemView *table, CStorage *storage, QItemDelegate *parent)
    : QItemDelegate(parent)
    , m_dataFile(dataFile)
    , m_table(table)
    , m_storage(storage)
    , m_textDelegate(nullptr)
    , m_cache(kCacheKiB)
    , m_standIns(kMaxWaitingCells)
{
    // A picture drawn before its cache file was made shows the placeholder
    // under the same key (the file's name does not change when it is
    // made): what the worker made replaces it.
    if (storage && table)
        connect(storage, &CStorage::thumbnailsMade, this, &iconDelegate::thumbnailsMade);
}

void iconDelegate::thumbnailsMade(const QStringList &cachePaths)
{
    if (!m_table || !m_dataFile)
        return;
    if (cachePaths.isEmpty()) {
        clearCache();
        m_table->viewport()->update();
        return;
    }
    // The maker reports every tenth of a second while it works through a
    // whole collection: only the cells that wait for what it made are drawn
    // again, each once.
    const QSet<int> lines = m_standIns.takeFrom(m_cache, cachePaths);
    if (lines.isEmpty())
        return;
    const auto *list = qobject_cast<const CItemTableModel *>(m_table->model());
    if (!list) {
        m_table->viewport()->update();
        return;
    }
    // The rows shown, from the top one to the bottom one.
    const QRect shown = m_table->viewport()->rect();
    const int top = m_table->indexAt(shown.topLeft()).row();
    if (top < 0)
        return;
    int bottom = m_table->indexAt(QPoint(shown.left(), shown.bottom())).row();
    if (bottom < 0)
        bottom = list->rowCount() - 1;
    const QVector<CDataFile::slinedata *> &items = m_dataFile->doc.items;
    for (int row = top; row <= bottom; ++row) {
        const int pos = list->itemPosition(row);
        if (pos >= 0 && pos < items.size() && items.at(pos) && lines.contains(items.at(pos)->lineNo))
            m_table->viewport()->update(m_table->visualRect(list->index(row, 1)));
    }
}

QSize iconDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(10, 10);
}

void iconDelegate::clearCache()
{
    m_cache.clear();
    m_standIns.clear();
}

int iconDelegate::itemPosition(int lineNo) const
{
    // Line numbers are unique while a collection is open, so a remembered
    // position is right exactly when the item there still has that number.
    // Otherwise all positions are noted again in one pass (what
    // CDataFile::getIndex would find, without a search per painted row).
    const QVector<CDataFile::slinedata *> &items = m_dataFile->doc.items;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto known = m_positions.constFind(lineNo);
        if (known != m_positions.constEnd() && known.value() < items.size() && items.at(known.value())
            && items.at(known.value())->lineNo == lineNo)
            return known.value();
        if (attempt == 1)
            break;
        m_positions.clear();
        m_positions.reserve(items.size());
        for (int i = items.size() - 1; i >= 0; --i) {
            if (items.at(i))
                m_positions.insert(items.at(i)->lineNo, i); // the first of equal numbers wins
        }
    }
    return -1;
}

QColor iconDelegate::fillColor(const QColor &color) const
{
    if (m_dataFile && m_dataFile->settings && m_dataFile->settings->style)
        return m_dataFile->settings->style->updateColor(color);
    return color;
}

bool iconDelegate::showsPictures(int row) const
{
    if (!m_dataFile || m_dataFile->doc.fields.size() < 2)
        return false;
    const CDataFile::sdtype &field = m_dataFile->doc.fields.at(1);
    if (field.type != CDataFile::DT_ICON)
        return false;
    const QAbstractItemModel *model = m_table ? m_table->model() : nullptr;
    const QModelIndex cell = model ? model->index(row, 1) : QModelIndex();
    const QString id = CGridDelegate::hasCell(m_table, cell)
                           ? cell.data(MyTableWidgetItem::kFieldIdRole).toString()
                           : QString();
    return id.isEmpty() || id == field.fieldId;
}

QImage iconDelegate::makeStrip(const QList<QImage> &thumbnails)
{
    QByteArray own;
    return makeStrip(thumbnails, own).copy();
}

QSize iconDelegate::stripSize(const QList<QImage> &thumbnails)
{
    int width = thumbnails.size() + 2;
    int maxHeight = 0;
    for (const QImage &t : thumbnails) {
        width += t.width();
        maxHeight = qMax(maxHeight, t.height());
    }
    return QSize(width, maxHeight + 2);
}

QImage iconDelegate::makeStrip(const QList<QImage> &thumbnails, QByteArray &scratch)
{
    const QSize size = stripSize(thumbnails);
    const int width = size.width();
    const int maxHeight = size.height() - 2;
    // Lines of whole pixels, as the picture's own memory would hold them.
    const qint64 bytes = qint64(width) * 4 * (maxHeight + 2);
    if (bytes > INT_MAX / 2)
        return QImage();
    if (bytes > scratch.size())
        scratch.resize(int(bytes));
    QImage strip(reinterpret_cast<uchar *>(scratch.data()), width, maxHeight + 2, width * 4,
                 QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    int x = 1;
    for (const QImage &t : thumbnails) {
        const int y = int(maxHeight / 2.0 - t.height() / 2.0 + 1);
        if (!t.isNull())
            p.drawImage(x, y, t);
        x += t.width() + 1;
    }
    return strip;
}

QRect iconDelegate::pictureRect(const QSize &picture, const QRect &cell, int textAlignment)
{
    if (picture.width() <= 0 || picture.height() <= 0 || cell.width() <= 0 || cell.height() <= 0)
        return QRect();
    int offsetX = 0;
    int offsetY = 0;
    const double s = fitScale(picture.width(), picture.height(), cell.width(), cell.height(), offsetX, offsetY);
    const int gw = qMax(1, int(picture.width() * s));
    const int gh = qMax(1, int(picture.height() * s));
    const int left = cell.left();
    const int right = left + cell.width() - 1;
    int x = left + 1;
    if (textAlignment & 0x01)
        x = left + 1;
    else if ((textAlignment & 0x80) && (textAlignment & 0x04))
        x = left + (right - left - gw + 3) / 2 + 1;
    else if (textAlignment & 0x02)
        x = right - gw + 4;
    return QRect(x, cell.top() + offsetY + 1, gw - 2, gh - 2);
}

QImage iconDelegate::fitPicture(const QImage &picture, const QSize &cell, int textAlignment, qreal ratio, QRect *rect)
{
    *rect = pictureRect(picture.size(), QRect(QPoint(0, 0), cell), textAlignment);
    if (rect->isEmpty())
        return QImage();
    QImage scaled = picture.scaled(rect->size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

CThumbPrefetch::SFinish iconDelegate::cellFinish(const QSize &cell, int textAlignment, qreal ratio)
{
    CThumbPrefetch::SFinish finish;
    finish.tag = cellTag(cell, textAlignment, ratio);
    finish.make = [cell, textAlignment, ratio](const QList<QImage> &decoded) {
        const QList<QImage> thumbnails = decodedOnly(decoded);
        if (thumbnails.isEmpty())
            return QImage(); // the placeholder is drawn by the paint
        // A strip of its own: this runs beside the paint and other decodes.
        QByteArray scratch;
        QRect rect;
        const QImage fitted = fitPicture(makeStrip(thumbnails, scratch), cell, textAlignment, ratio, &rect);
        // A strip drawn at its own size is not scaled: it must not keep the
        // scratch memory, which goes now.
        return fitted.constBits() == reinterpret_cast<const uchar *>(scratch.constData()) ? fitted.copy() : fitted;
    };
    return finish;
}

void iconDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!painter || !m_table || !m_dataFile)
        return;
    const int row = index.row();
    if (!showsPictures(row)) {
        if (m_textDelegate)
            m_textDelegate->paint(painter, option, index);
        return;
    }
    const QModelIndex first = index.sibling(row, 0);
    if (!first.isValid() || !CGridDelegate::hasCell(m_table, first))
        return;
    bool ok = false;
    const int lineNo = first.data(MyTableWidgetItem::kLineRole).toInt(&ok);
    if (!ok)
        return;
    // The item list's model knows its rows' items; other tables' rows are
    // found by their line numbers.
    const auto *list = qobject_cast<const CItemTableModel *>(first.model());
    const int pos = list ? list->itemPosition(row) : itemPosition(lineNo);
    if (pos < 0 || pos >= m_dataFile->doc.items.size())
        return;
    const CDataFile::slinedata *item = m_dataFile->doc.items.at(pos);
    if (!item)
        return;

    const QRect rect = option.rect;
    painter->save();
    const QVariant background = first.data(Qt::BackgroundRole);
    QColor color;
    if (background.userType() == QMetaType::QColor)
        color = background.value<QColor>();
    else if (background.userType() == QMetaType::QBrush)
        color = background.value<QBrush>().color();
    if (color.isValid())
        painter->fillRect(rect, fillColor(color));
    if (option.state & QStyle::State_Selected)
        painter->fillRect(rect, fillColor(QColor(143, 186, 231)));
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);

    // Which pictures: the Icon value's thumbnails, else the store's for the
    // item, else the placeholder. The key names them without decoding any:
    // the store's cache file names change whenever a picture changes.
    const SDTIcon *icon = item->values.size() > 1 ? item->values.at(1).icon() : nullptr;
    QString key;
    QStringList paths;
    const bool iconThumbs = icon && !icon->thumbnails.isEmpty();
    if (!iconThumbs && m_storage)
        paths = m_storage->thumbFilesOf(pos);
    if (iconThumbs) {
        key = QStringLiteral("i");
        for (const QImage &t : icon->thumbnails)
            key += QLatin1Char(':') + QString::number(t.cacheKey());
    } else if (!paths.isEmpty()) {
        key = QStringLiteral("s:") + paths.join(QLatin1Char('\n'));
    } else {
        key = QStringLiteral("n:") + QString::number(m_dataFile->noImage.cacheKey());
    }
    const QModelIndex pictureCell = index.sibling(row, 1);
    const int alignment = CGridDelegate::hasCell(m_table, pictureCell)
                              ? pictureCell.data(Qt::TextAlignmentRole).toInt()
                              : 0;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QString tag = cellTag(rect.size(), alignment, ratio);
    key += tag;

    sDrawn drawn;
    if (const sDrawn *kept = m_cache.object(key)) {
        drawn = *kept;
    } else {
        ++m_cellsDrawn;
        QList<QImage> thumbnails;
        QImage fitted; // made ahead with the decode, for a cell of this geometry
        if (icon && !icon->thumbnails.isEmpty())
            thumbnails = icon->thumbnails;
        else if (!paths.isEmpty() && m_storage)
            thumbnails = m_storage->getThumbImage(pos, tag, &fitted);
        // Pictures that could not be decoded are left out; with none left
        // the placeholder stands in. Their cache files may still be made.
        const int decoded = thumbnails.size();
        thumbnails = decodedOnly(thumbnails);
        if (!iconThumbs && thumbnails.size() != decoded)
            m_standIns.noteIn(m_cache, paths, key, lineNo);
        if (!fitted.isNull()) {
            drawn.rect = pictureRect(stripSize(thumbnails), QRect(QPoint(0, 0), rect.size()), alignment);
            if (thumbnails.isEmpty() || fitted.size() != drawn.rect.size() * ratio)
                fitted = QImage();
            else
                ++m_fittedAheadDrawn;
        }
        if (fitted.isNull()) {
            const QImage picture = thumbnails.isEmpty() ? m_dataFile->noImage
                                                        : makeStrip(thumbnails, m_stripScratch);
            fitted = fitPicture(picture, rect.size(), alignment, ratio, &drawn.rect);
        }
        if (!fitted.isNull())
            drawn.pixmap = QPixmap::fromImage(fitted);
        const int cost = qMax(1, int(qint64(drawn.pixmap.width()) * drawn.pixmap.height() * 4 / 1024));
        m_cache.insert(key, new sDrawn(drawn), cost);
    }
    if (!drawn.pixmap.isNull()) {
        // A right-aligned picture reaches one pixel past the cell; the
        // neighbouring cell keeps it.
        const QRect target = drawn.rect.translated(rect.topLeft());
        if (!rect.contains(target))
            painter->setClipRect(rect, Qt::IntersectClip);
        painter->drawPixmap(target.topLeft(), drawn.pixmap);
    }
    painter->restore();
}
