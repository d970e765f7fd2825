#ifndef BROWSERPAGES_H
#define BROWSERPAGES_H

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QSize>
#include <QString>

class CCannedServer;

// Pages for the tests of the entry form's browser.

// A page of about size bytes, as result pages of shops are: the picture
// "/pic.png" and the line "first" at the top, then mostly data blocks the
// page's scripts would read and rows of text, "last" at the very end.
QByteArray pkLargeResultPage(int size);

// A result grid whose pictures wait for its scripts, served at
// "/lazy/grid.html" with its pictures: five boxes of 100 x 100 pixels in a
// row at the top (box i at x = 120 i), each to show an 80 x 80 picture of
// red pkLazyGridRed(i), named in "data-src", "data-lazy-src", "data-srcset", a
// <source>'s "data-srcset" and a <noscript> copy; below them pictures named
// in addresses the browser must not take, and one ("#u") named only in an
// attribute the browser does not read. Its script would set the title.
void pkServeLazyGrid(CCannedServer &server);
int pkLazyGridRed(int box);

// SVG pictures, served at "/svg/page.html" with their files: "#plain" at
// (0, 0) shown at its own 120 x 90; "#sized" at (200, 0) shown at 60 x 45;
// "#linked" at (300, 0), 120 x 90, inside a link to "/svg/next.html" and
// named by an address that redirects to its file; "#missing" at (500, 0),
// 60 x 60, whose file is not found; and SVG drawn inside the page at
// (0, 150), 50 x 50. Each picture is pkSvgColour() with a white square of a
// third of its size in the middle; the page itself is pale grey.
void pkServeSvgPage(CCannedServer &server);
QColor pkSvgColour();
// Whether two colours differ by little in each channel (stored pictures
// may be JPEG).
bool pkNearColour(const QColor &a, const QColor &b);

// A result grid whose cards lay a box over their picture as the click
// target, served at "/overlay/cards.html" with its pictures and the cards'
// detail pages: inline-block cards of a 200 x 150 picture and a caption,
// each covered whole by a transparent link or empty box. Each card's
// picture element is "#<id>-picture"; the page scrolls far enough to bring
// any card to the top.
struct sPkOverlayCard
{
    QString id;
    QString name;
    QString file;   // the path of its picture's file
    QString link;   // the path a click on the card follows (empty: none)
    QSize size;     // the picture taken there (empty: none)
    QColor colour;  // its colour
    bool notLoaded; // the form says that the picture there has not loaded
};
QList<sPkOverlayCard> pkOverlayCards();
void pkServeOverlayCards(CCannedServer &server);

// Pages with scripts and without pictures at "/scripts/<name>.html": "grid"
// (a grid its script fills), "json" (results as data inside a script),
// "plain" (text, no script, no picture), "pictured" (a script and a
// picture), "analytics" (text and a script that counts visits, no sign of
// a picture). Its script would set the title: each is titled "Scripts".
void pkServeScriptPages(CCannedServer &server);

// The page's clear stand-in picture, a 1 x 1 GIF.
extern const char kPkBlankPicture[];

#endif // BROWSERPAGES_H
