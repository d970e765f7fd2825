#include "report/textlines.h"

#include <QTextLayout>

#include <cmath>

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
        const double end = y + line.height();
        if (end > height && result.fitting > 0) {
            // Where the box ends: this line and anything after it stay out.
            result.more = true;
            break;
        }
        ++result.fitting;
        result.height = end;
        y += std::ceil(line.ascent() + line.descent() + line.leading());
    }
    layout.endLayout();
    return result;
}
