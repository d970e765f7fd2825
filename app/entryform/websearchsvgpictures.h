#ifndef WEBSEARCHSVGPICTURES_H
#define WEBSEARCHSVGPICTURES_H

#include <QString>
#include <QUrl>

// The SVG pictures the entry form's browser received whole, by address,
// and the addresses that redirected to them. The engine draws an SVG
// picture but hands out no pixels for it, nor says whether it came: the
// form takes such a picture by drawing its element, and only once it is
// known here, so that the box of a picture still loading or failed (where
// the engine draws its own stand-in) is never taken for the picture.
// Process-wide, as the engine's memory cache is (it shows a picture again
// without asking the network); the newest kMaxKept addresses are kept.
class CWebSearchSvgPictures
{
public:
    static constexpr int kMaxKept = 4096;

    // A reply to a request for requested ended whole at address: an SVG
    // picture (by its type, or by its name when it has none, as the engine
    // judges), or a redirect.
    static void replyEnded(const QUrl &requested, const QUrl &address, const QString &contentType,
                           int status, const QUrl &redirectTarget);
    // Whether the SVG picture at address came whole (one written into its
    // own "data:" address has).
    static bool hasArrived(const QUrl &address);
    static bool isSvg(const QString &contentType, const QUrl &address);
};

#endif // WEBSEARCHSVGPICTURES_H
