#ifndef TEXTLINES_H
#define TEXTLINES_H

#include <limits>

class QTextLayout;

// Text laid out in lines one below the other, by the rule rich text follows
// (a report's record fields, a word-wrapping label): each line stands
// ceil(ascent + descent + leading) below the one before, in whole pixels of
// the layout's device (a negative leading sets lines closer), and ends at its
// own height, ascent and descent and a positive leading rounded up. A line
// fits a box when its end lies within the box's height. Report texts, the
// entry grid's cells and the PDF table lay their text out through it, so that
// they measure and set lines alike.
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
};

#endif // TEXTLINES_H
