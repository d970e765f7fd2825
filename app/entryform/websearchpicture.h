#ifndef WEBSEARCHPICTURE_H
#define WEBSEARCHPICTURE_H

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QUrl>
#include <QWebElement>

class QWebFrame;
class QWebHitTestResult;

// The picture under the pointer in the entry form's browser, as the page
// shows it: the pixels the engine decoded, at the picture's own size; or,
// for an SVG picture, which the engine draws without handing out pixels,
// its element drawn at its shown size (at most kMaxSide pixels a side). An
// SVG <img> is drawn only once its file came whole (CWebSearchSvgPictures):
// until then its box shows the engine's stand-in, which is no picture.
// SVG drawn inside the page itself is taken whole, from its outermost
// <svg> element. Clear parts come out on the colour the page shows behind
// the picture (white where it shows none), and the page's selection is
// never part of a picture. A box whose CSS background picture the user
// sees there (a result card's picture, often) is drawn as the page shows it.
class CWebSearchPicture
{
public:
    static constexpr int kMaxSide = 4096;

    // The picture the user sees at point of frame's view (frame: the page's
    // main frame), under whatever transparent boxes lie over it
    // (CWebSearchLayers).
    CWebSearchPicture(QWebFrame *frame, const QPoint &point);
    // The picture of the element hit, as it is.
    explicit CWebSearchPicture(const QWebHitTestResult &hit);

    // Whether a picture is under the pointer (nothing is drawn to tell).
    bool found() const { return !m_decoded.isNull() || !m_drawn.isNull(); }
    // Whether the pointer is on a picture, shown or not: a picture element
    // (<img>), or a box whose background picture shows nothing.
    bool onPictureElement() const { return m_pictureElement; }
    // The link a click at the point follows (empty: none).
    QUrl link() const { return m_link; }
    // The picture (null: none, or a wholly clear one: the stand-in pages
    // show in an empty picture box).
    QImage image() const;

    // element as the page draws it, at its shown size scaled down to at
    // most maxSide pixels a side, on the colour behind it; the page's
    // selection is cleared first.
    static QImage draw(const QWebElement &element, int maxSide = kMaxSide);
    // The colour the page shows behind element: the first opaque
    // background colour of it or its parents, white when there is none.
    static QColor backdrop(const QWebElement &element);

private:
    void take(const QWebHitTestResult &hit);

    QPixmap m_decoded;
    QWebElement m_drawn;
    QWebElement m_element;
    bool m_pictureElement = false;
    QUrl m_link;
};

#endif // WEBSEARCHPICTURE_H
