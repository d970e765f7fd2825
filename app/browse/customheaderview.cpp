#include "browse/customheaderview.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionHeader>

namespace {
// A section wide enough for any indicator placement the style may use.
const int kProbeWidth = 400;
}

CCustomHeaderView::CCustomHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
}

QRect CCustomHeaderView::sortIndicatorRect() const
{
    // The font and the sheets are those of the header as it will be drawn.
    ensurePolished();
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = QRect(0, 0, kProbeWidth, qMax(qMax(height(), minimumHeight()), sizeHint().height()));
    option.sortIndicator = QStyleOptionHeader::SortDown;
    const QRect arrow = style()->subElementRect(QStyle::SE_HeaderArrow, &option, this);
    return arrow.intersected(option.rect);
}

QFont CCustomHeaderView::titleFont() const
{
    QFont font = this->font();
    font.setBold(true);
    return font;
}

int CCustomHeaderView::titleWidth(int logicalIndex) const
{
    return titleWidth(logicalIndex, sortIndicatorRect(), QFontMetrics(titleFont()));
}

QVector<int> CCustomHeaderView::titleWidths() const
{
    QVector<int> widths(count());
    if (widths.isEmpty())
        return widths;
    const QRect arrow = sortIndicatorRect();
    const QFontMetrics bold(titleFont());
    for (int i = 0; i < widths.size(); ++i)
        widths[i] = titleWidth(i, arrow, bold);
    return widths;
}

int CCustomHeaderView::titleWidth(int logicalIndex, const QRect &arrow, const QFontMetrics &bold) const
{
    const QAbstractItemModel *titles = model();
    if (!titles || logicalIndex < 0 || logicalIndex >= count())
        return 0;
    const QString title = titles->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    if (title.isEmpty())
        return 0;
    const int text = bold.horizontalAdvance(title);
    // The title is centred in the section less the indicator's width and
    // ends before the room the indicator takes at the section's right end;
    // one pixel is the section's edge line.
    const int room = arrow.isEmpty() ? 0 : kProbeWidth - arrow.left();
    return qMax(text + 1, text + 2 * room - arrow.width() + 1);
}

void CCustomHeaderView::mousePressEvent(QMouseEvent *event)
{
    QHeaderView::mousePressEvent(event);
    emit mousePressEventSignal(event);
}
