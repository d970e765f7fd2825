#ifndef WEBSEARCHLAZYPICTURES_H
#define WEBSEARCHLAZYPICTURES_H

#include <QString>
#include <QUrl>

class QWebElement;
class QWebFrame;

// Pictures that a page leaves to its scripts, shown without running any:
// result grids name a picture in "data-src" or "data-lazy-src" (and its
// sizes in "data-srcset" or "data-lazy-srcset") and let a script copy it to
// "src" once it comes into view; others put a plain copy in <noscript>
// after an empty picture. The browser runs no page script, so the program
// copies these addresses itself, once the page has loaded, through the
// document's own interface (no script of ours runs either). Only these
// attributes are read; an address is resolved against the frame's base
// address and taken only for http and https; each picture then loads
// through the browser's own, bounded network access. The walk is bounded:
// at most maxElements elements, maxPictures pictures changed, maxMs of the
// window's time. The walk also counts the page's scripts, those whose code
// or data names a picture (at most maxScriptChars of their text read), and
// the pictures the page shows without them: a page that fills its grid from
// a script, or keeps its results as data inside one, shows no picture here
// at all, while a page that only counts its visits has nothing to show.
class CWebSearchLazyPictures
{
public:
    struct sResult
    {
        int visited = 0;     // elements looked at
        int revealed = 0;    // pictures given an address
        int unresolved = 0;  // pictures left empty that a script would have filled
        int scripts = 0;     // script elements (code or data a script reads)
        int pictureSigns = 0; // scripts whose code or data names a picture
        int pictures = 0;    // elements that show a picture without any script
        bool stoppedShort = false; // a bound ended the walk
    };

    int maxElements = 200000;
    int maxPictures = 2000;
    int maxMs = 300;
    int maxFrames = 50;
    int maxScriptChars = 2 * 1024 * 1024;

    // Walks frame and its child frames.
    sResult reveal(QWebFrame *frame) const;

    // value as a picture address (resolved against base); empty unless it
    // is an http or https address.
    static QUrl address(const QString &value, const QUrl &base);
    // A "srcset" value with every address resolved against base; candidates
    // whose address is not http or https are left out (empty: none is left).
    static QString sourceSet(const QString &value, const QUrl &base);

private:
    // One element: true when it was given an address.
    bool revealOne(QWebElement &element, const QUrl &base, sResult &result) const;
    // Counts element among the scripts or the pictures it shows (after
    // revealOne); scriptChars is what may still be read of scripts' text.
    static void count(const QWebElement &element, sResult &result, qint64 &scriptChars);
};

#endif // WEBSEARCHLAZYPICTURES_H
