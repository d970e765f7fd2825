#include "reports/blockreferences.h"

#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <cmath>

#include "report/repage.h"
#include "report/repageitem.h"

namespace {
// Page units within which edges count as touching.
const double kTouch = 0.5;

struct sReference
{
    CREPageItem *frame = nullptr;
    QRectF before;   // on the page, before the change
    QSizeF growth;   // of its box
    QPointF shift;   // of its place
};

QRectF placeOf(const CREPageItem *frame)
{
    return frame->transform.mapRect(frame->shape.boundingRect());
}

bool overlaps(const QRectF &a, const QRectF &b)
{
    const QRectF common = a.intersected(b);
    return common.width() > kTouch && common.height() > kTouch;
}

bool refersTo(const CREPageItem *frame, const CREPage *block, const QString &key)
{
    const CREPageItem *content = frame ? frame->child : nullptr;
    return content && content->kind == CREPageItem::KindBlock
           && (content->blockPage == block || (!key.isEmpty() && content->fieldId == key));
}
} // namespace

QStringList CBlockReferences::fitToBlock(const QVector<CREPage *> &pages, const CREPage *block,
                                         const QString &key, QSizeF oldSize)
{
    QStringList crowded;
    if (!block || !(oldSize.width() > 0) || !(oldSize.height() > 0))
        return crowded;
    for (CREPage *page : pages) {
        if (!page)
            continue;
        QVector<sReference> references;
        QVector<QRectF> before;
        for (CREPageItem *frame : qAsConst(page->items)) {
            before.append(frame ? placeOf(frame) : QRectF());
            // Only upright references can follow a column; turned ones keep
            // their place and are checked below like any other object.
            if (!refersTo(frame, block, key) || frame->transform.type() > QTransform::TxTranslate)
                continue;
            sReference reference;
            reference.frame = frame;
            reference.before = before.last();
            // A reference made smaller to fit its page keeps that proportion.
            const double fx = reference.before.width() / oldSize.width();
            const double fy = reference.before.height() / oldSize.height();
            reference.growth = QSizeF(block->width * fx - reference.before.width(),
                                      block->height * fy - reference.before.height());
            references.append(reference);
        }
        if (references.isEmpty())
            continue;

        // Each reference moves by the growth of those before it in its
        // column (above it) and in its row (left of it).
        for (sReference &r : references) {
            for (const sReference &other : qAsConst(references)) {
                if (&other == &r)
                    continue;
                const QRectF a = other.before;
                const QRectF b = r.before;
                const bool sameColumn = a.left() < b.right() && b.left() < a.right();
                const bool sameRow = a.top() < b.bottom() && b.top() < a.bottom();
                if (sameColumn && a.bottom() <= b.top() + kTouch)
                    r.shift.ry() += other.growth.height();
                if (sameRow && a.right() <= b.left() + kTouch)
                    r.shift.rx() += other.growth.width();
            }
        }
        for (const sReference &r : qAsConst(references)) {
            const QSizeF box(r.before.width() + r.growth.width(), r.before.height() + r.growth.height());
            QPainterPath outline;
            outline.addRect(QRectF(QPointF(0, 0), box));
            r.frame->setShape(outline);
            r.frame->setBoundSize(box);
            r.frame->child->setBoundSize(box);
            r.frame->move(r.shift.x(), r.shift.y());
        }

        // What the change made collide, or pushed off the page.
        const QRectF sheet(0, 0, page->width, page->height);
        bool bad = false;
        for (const sReference &r : qAsConst(references)) {
            const QRectF now = placeOf(r.frame);
            if (!sheet.adjusted(-kTouch, -kTouch, kTouch, kTouch).contains(now))
                bad = true;
            for (int i = 0; i < page->items.size() && !bad; ++i) {
                CREPageItem *other = page->items.at(i);
                if (!other || other == r.frame)
                    continue;
                if (overlaps(now, placeOf(other)) && !overlaps(r.before, before.at(i)))
                    bad = true;
            }
        }
        if (bad)
            crowded << page->name;
    }
    return crowded;
}
