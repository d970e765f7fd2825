#ifndef TEXTLINES_H
#define TEXTLINES_H

#include <limits>

class QFontMetricsF;
class QTextLayout;

// Text laid out in lines one below the other, by the rule rich text follows
// (a report's record fields, a word-wrapping label): each line stands
// ceil(ascent + descent + leading) below the one before, in whole pixels of
// the layout's device (a negative leading sets lines closer), and ends at its
// own height, ascent and descent and a positive leading rounded up. A line
// fits a box when it starts at or below the box's top and ends within its
// height. Report texts, the entry grid's cells and the PDF table lay out,
// cut and show their text through this class alone, so that they measure,
// cut and draw lines alike.
class CTextLines
{
public:
    struct sLaidOut
    {
        int lines = 0;      // lines laid out (the one past the height among them)
        int fitting = 0;    // lines that end within the height; the first counts always
        bool more = false;  // a line was left past the height
        double height = 0;  // from the top of the first line to the end of the last fitting one
    };

    // Lays layout out from the top in lines of width; stops after the first
    // line that ends below height (laid out, not fitting, for a caller that
    // shows it cut). Text that does not end within the first line still
    // fits when the box is lower than that line: one line always shows.
    static sLaidOut layOut(QTextLayout &layout, double width,
                           double height = std::numeric_limits<double>::infinity());

    // The lines of a layout laid out by layOut() that a box from top down to
    // bottom (in the layout's own coordinates) shows whole: those after the
    // lines that start above it, as long as they end within it. A text taller
    // than one box goes on in the next box, which starts at next.
    struct sBox
    {
        int first = 0;      // the first line that starts within the box
        int fitting = 0;    // lines from first on that end within the box
        double end = 0;     // where the last of them ends (the box's top when none)
        double next = 0;    // where the first line left out starts (the box's bottom when none)
        bool more = false;  // a line from first on was left out
    };
    static sBox inBox(const QTextLayout &layout, double top, double bottom);

    // The lines of a font's own metrics that a box of height holds, at least
    // one, before any text is laid out (to bound the work for a long text).
    static int linesIn(const QFontMetricsF &metrics, double height);
};

#endif // TEXTLINES_H
