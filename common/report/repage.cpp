/*
 * Builds and tears down a page, and looks after its items, icon pictures and background outside
 * drawing and storing. The items lie back to front in one list, which the queries walk to return
 * pointers that the page still owns. Changing the page size moves items through moveToPage, while
 * pictures handed in are copied into the page.
 */
#include "report/repage.h"

#include "report/repageitem.h"
#include "settings/appsettings.h"

CREPage::CREPage(CStyle *style, CDataFile *file)
    : file(file), style(style)
{
    QImage placeholder;
    if (file && file->settings)
        placeholder.load(file->settings->imagesFolder + QStringLiteral("noimage.png"));
    // Added even when loading failed, so the list has one entry, possibly a null picture.
    placeholderPictures.append(placeholder);
}

CREPage::~CREPage()
{
    qDeleteAll(items);
    items.clear();
    delete thumbnail;
}

void CREPage::moveToPage(CREPageItem *item)
{
    if (!item)
        return;
    // The item's bounds in page units, measured once before any shift. An item spanning 800 to 900
    // on a page 840 wide moves by 840 - 900 = -60.
    const QRectF r = item->transform.mapRect(QRectF(0, 0, item->size.width(), item->size.height()));
    if (r.left() < 0)
        item->move(-r.left(), 0);
    if (r.left() + r.width() > width)
        item->move(width - (r.left() + r.width()), 0);
    if (r.top() < 0)
        item->move(0, -r.top());
    if (r.top() + r.height() > height)
        item->move(0, height - (r.top() + r.height()));
}

void CREPage::setPageSize(QSizeF value)
{
    width = value.width();
    height = value.height();
    for (CREPageItem *item : items)
        moveToPage(item);
}

void CREPage::getSelected(QList<CREPageItem *> &out, bool all)
{
    out.clear();
    for (CREPageItem *item : items) {
        if (item->kind == CREPageItem::KindFrame && (all || item->selected))
            out.append(item);
    }
}

QList<CREPageItem *> CREPage::blockReferences() const
{
    QList<CREPageItem *> references;
    for (const CREPageItem *frame : items) {
        CREPageItem *content = frame ? frame->child : nullptr;
        if (content && content->kind == CREPageItem::KindBlock)
            references.append(content);
    }
    return references;
}

bool CREPage::getObjectsList(QPointF point, QList<CREPageItem *> &out)
{
    out.clear();
    for (CREPageItem *item : items) {
        // Later items lie on top, so prepending puts the topmost first.
        if (item->kind == CREPageItem::KindFrame && item->transform.map(item->shape).contains(point))
            out.prepend(item);
    }
    return !out.isEmpty();
}

void CREPage::setThumbImg(QList<QImage *> pictures)
{
    iconPictures.clear();
    for (const QImage *picture : pictures) {
        if (picture)
            iconPictures.append(*picture);
    }
}

void CREPage::setBackground(const ::background &value)
{
    backgroundColor = value.color;
    backgroundImage = value.image;
    // The cast alone maps 255 to -1, and the one in getBackground() maps it back.
    backgroundMode = qint8(value.mode);
}

::background CREPage::getBackground() const
{
    ::background value;
    value.color = backgroundColor;
    value.image = backgroundImage;
    value.mode = quint8(backgroundMode);
    return value;
}
