#ifndef PICTURECELLS_H
#define PICTURECELLS_H

#include <QColor>
#include <QList>
#include <QSize>
#include <QString>

class CCannedServer;
class QImage;
class QWebFrame;

// Pages for taking pictures out of the boxes result grids put them in.

// One picture on one page: the element with id `id` on the page at `path`
// (or on the page of the frame "#holder" there) shows a picture of `size`
// pixels, `colour` with a white rectangle of a third of each side in its
// middle.
struct sPkPictureCell
{
    QString name;
    QString path;
    QString id;
    QSize size;
    QColor colour;
};

// The cells served by pkServePictureCells: the same 100 x 150 SVG picture in
// a block box, an inline block, a float second on its line (starting half a
// pixel in), inline-block spans second and third on their line, a link
// centred in a card (so that its box starts half-way into a pixel too),
// nested inline blocks, an inline flex box, a table cell, a card far down a
// long page, a frame; and the cards of a result page: a JPEG, a linked SVG
// (through a redirect) and a lazily loaded SVG.
QList<sPkPictureCell> pkPictureCells();
void pkServePictureCells(CCannedServer &server);

// Pictures with clear parts at "/clear/page.html": an SVG with a clear
// background ("#svg-white", "#svg-tinted") and a PNG with alpha
// ("#png-white", "#png-tinted"), each 100 x 150, clear but for a
// pkShapeColour() rectangle in the middle of its middle third; the first
// two on the white page, the others in a card of pkTintColour().
void pkServeClearPictures(CCannedServer &server);
QColor pkShapeColour();
QColor pkTintColour();

// Pictures that carry words, which a double-click would select:
// "/words/page.html" shows, between lines of text, the SVG "#inline"
// (120 x 90, pkSvgColour(), the word "Word" in white) drawn inside the page;
// "/words/picture.svg" is such an SVG as a page of its own.
void pkServeWordPictures(CCannedServer &server);

// The middle of the element of cell as a point of frame's view, after
// scrolling frame so that a third of the element lies above its top (a page
// too short to scroll stays); null when the element is not on the page.
QPoint pkShowCell(QWebFrame *frame, const sPkPictureCell &cell);

// What is wrong with picture as cell's picture (empty: nothing): its size
// (each side within slack pixels of cell's), its colour at its edges and
// corners, its white middle.
QString pkCellPictureFault(const QImage &picture, const sPkPictureCell &cell, int slack = 0);

// How many pixels of two pictures differ by more than pkNearColour allows
// (-1: their sizes differ).
int pkDifferingPixels(const QImage &a, const QImage &b);

#endif // PICTURECELLS_H
