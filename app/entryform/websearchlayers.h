#ifndef WEBSEARCHLAYERS_H
#define WEBSEARCHLAYERS_H

#include <QPoint>
#include <QWebElement>
#include <QWebHitTestResult>

class QWebFrame;

// What the entry form's browser shows at one point of its view, found
// through the boxes a page stacks there. Result grids lay a transparent
// link or an empty box over each card as its click target: such a box is
// looked through to the picture under it, as the user sees that picture
// and not the box. A box is looked through when hiding it changes nothing
// the view shows around the point (no background, border, text or
// picture of its own there), or nothing but its own veil over what lies
// behind: a translucent background colour or a gradient (a card's dimming
// layer, a caption's shade); a picture inside it that hit testing passes
// over (pointer-events: none) is the one shown. The picture found is an
// <img> (SVG and a <picture>'s source too), an <input type="image">, SVG
// drawn inside the page, or a box whose CSS background picture shows
// there. The page's root boxes (html, body) are its backdrop, and fields,
// frames and players are what the user works with there: none of them is
// looked through; at most kMaxLayers boxes are.
//
// The search hides boxes from hit testing and drawing for a moment (inline
// style marks, CWebStyleMarks); the page is as it was when it returns.
class CWebSearchLayers
{
public:
    static constexpr int kMaxLayers = 64;
    // Elements looked at inside one box for a picture hit testing passes over.
    static constexpr int kMaxInside = 256;

    struct sFound
    {
        // What a click at the point meets (its link is the one a click follows).
        QWebHitTestResult front;
        // The hit on the picture element found (no element: none).
        QWebHitTestResult picture;
        // Or the box whose background picture is the one there.
        QWebElement background;
        // That box's background picture shows nothing at all: it has not loaded.
        bool backgroundMissing = false;
        // Boxes looked through.
        int layers = 0;
    };

    // point: in the view of frame, the page's main frame.
    static sFound find(QWebFrame *frame, const QPoint &point);
};

#endif // WEBSEARCHLAYERS_H
