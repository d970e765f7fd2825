#include "report/textlines.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Where the line after one of these metrics stands below it.
double pitch(double ascent, double descent, double leading)
{
    return std::ceil(ascent + descent + leading);
}

// Where a line of these metrics ends below its top.
double ownHeight(double ascent, double descent, double leading)
{
    return std::ceil(ascent + descent + std::max(0.0, leading));
}

double lineEnd(const QTextLine &line)
{
    return line.y() + ownHeight(line.ascent(), line.descent(), line.leading());
}

} // namespace

CTextLines::sLaidOut CTextLines::layOut(QTextLayout &layout, double width, double height)
{
    sLaidOut result;
    double y = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        ++result.lines;
        const double end = lineEnd(line);
        if (end > height && result.fitting > 0) {
            // Where the box ends: this line and anything after it stay out.
            result.more = true;
            break;
        }
        ++result.fitting;
        result.height = end;
        y += pitch(line.ascent(), line.descent(), line.leading());
    }
    layout.endLayout();
    return result;
}

CTextLines::sBox CTextLines::inBox(const QTextLayout &layout, double top, double bottom)
{
    sBox box;
    box.end = top;
    box.next = bottom;
    // The lines stand one below the other: the first at or below the top is
    // found by halves (a long text has thousands).
    int low = 0, high = layout.lineCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (layout.lineAt(middle).y() < top)
            low = middle + 1;
        else
            high = middle;
    }
    box.first = low;
    for (int i = low; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const double end = lineEnd(line);
        if (end > bottom) {
            box.more = true;
            box.next = line.y();
            break;
        }
        ++box.fitting;
        box.end = end;
    }
    return box;
}

int CTextLines::linesIn(const QFontMetricsF &metrics, double height)
{
    const double own = ownHeight(metrics.ascent(), metrics.descent(), metrics.leading());
    if (!(height >= own))
        return 1;
    // A font whose lines stand less than a pixel apart counts a pixel a line.
    const double step = std::max(1.0, pitch(metrics.ascent(), metrics.descent(), metrics.leading()));
    const double lines = 1 + std::floor((height - own) / step);
    return int(std::min(lines, 1e9));
}
