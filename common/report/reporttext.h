#ifndef REPORTTEXT_H
#define REPORTTEXT_H

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// Text of report objects at its real size: a font of n points stands n / 72
// inch high on the page (page units are quarter millimetres), whatever the
// resolution of the screen or picture the page is drawn on, so that a page
// prints alike on every machine. Text is laid out in its object's box in
// whole lines (CTextLines): a line that does not fit is left out, and the
// last line shown ends in an ellipsis when text remains. The first line
// shows even in a box lower than it, so that a value that fits the width is
// never cut to an ellipsis. The layout is made at one scale, kLayoutScale,
// whatever the scale drawn at, so that measures and drawings agree.
class CReportText
{
public:
    // Page units per typographic point (101.6 units to the inch).
    static constexpr double kUnitsPerPoint = 101.6 / 72.0;
    // Text is laid out at this many times its size and drawn scaled down, so
    // that glyph positions do not snap to whole page units.
    static constexpr double kLayoutScale = 6.0;

    // font as a pixel-size font of its real size on the page, times scale.
    // A pixel-size font counts its pixels as page units.
    static QFont pageFont(const QFont &font, double scale = 1.0);
    // The height of one line of font on the page as the layout gives it (not
    // the font's line spacing), in page units.
    static double lineHeight(const QFont &font);
    // The width of text set in font on one line, in page units.
    static double textWidth(const QFont &font, const QString &text);

    // Draws text in box (painter coordinates in page units): wrapped at word
    // boundaries when wrap is set, placed by alignment (the toolkit's flags;
    // without a vertical flag at the top). Returns the rectangle the drawn
    // lines take; a null painter only measures.
    static QRectF draw(QPainter *painter, const QRectF &box, const QFont &font, int alignment,
                       const QString &text, bool wrap);
};

#endif // REPORTTEXT_H
