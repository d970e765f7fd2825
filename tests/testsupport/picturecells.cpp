/*
 * Builds the test pages with pictures in different boxes, finds a picture on a loaded page and
 * checks an image taken of it. The table from pkPictureCells names paths and ids that the pages of
 * pkServePictureCells must carry, so the two change together. A test serves the pages, loads a
 * cell's path, calls pkShowCell for a point on the picture and hands the captured image to
 * pkCellPictureFault. The plain fill with a white middle makes a shifted or cropped capture show
 * at its edges.
 */
#include "picturecells.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QWebElement>
#include <QWebFrame>

#include "browserpages.h"
#include "cannedserver.h"

namespace {

// The SVG text, the drawn rectangles and the lazy image's width and height below repeat these
// numbers, so a change here has to be made there as well.
const QSize kCover(100, 150);

QByteArray colourName(const QColor &colour)
{
    // QColor::name() gives "#rrggbb", without alpha, which fits both SVG fills and CSS
    // backgrounds.
    return colour.name().toLatin1();
}

// An SVG picture of kCover: fill behind (none: clear), the middle third
// of each side in middle.
QByteArray svgPicture(const QByteArray &fill, const QByteArray &middle)
{
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"150\" viewBox=\"0 0 100 150\">";
    // Without this rectangle everything outside the middle stays clear and the page's background
    // shows through.
    if (!fill.isEmpty())
        svg += "<rect width=\"100\" height=\"150\" fill=\"" + fill + "\"/>";
    return svg + "<rect x=\"33.333\" y=\"50\" width=\"33.333\" height=\"50\" fill=\"" + middle + "\"/></svg>";
}

// The same picture as a raster file of kCover.
QByteArray rasterPicture(const QColor &fill, const QColor &middle, const char *format)
{
    // ARGB32 keeps the alpha channel, which the transparent fill of the PNG needs.
    QImage picture(kCover, QImage::Format_ARGB32);
    picture.fill(fill);
    QPainter painter(&picture);
    // Covers columns 33 to 66 and rows 50 to 99, the whole-pixel form of the SVG's 33.333 wide
    // rectangle.
    painter.fillRect(QRect(33, 50, 34, 50), middle);
    // The painter has to let go of the picture before it is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // For JPEG, 95 keeps compression from shifting the flat colours much; PNG is lossless whatever
    // the value.
    picture.save(&buffer, format, 95);
    return bytes;
}

QByteArray page(const QByteArray &body, const QByteArray &bodyStyle = "margin:8px;background:#ffffff")
{
    return "<html><head><title>Cells</title></head><body style=\"" + bodyStyle + "\">" + body + "</body></html>";
}

const char kCoverImg[] = "<img id=\"cover\" src=\"/cells/cover.svg\" alt=\"cover\">";

bool near(QRgb a, const QColor &b)
{
    // QColor(QRgb) ignores alpha, so only the red, green and blue of the pixel are compared.
    return pkNearColour(QColor(a), b);
}

} // namespace

QList<sPkPictureCell> pkPictureCells()
{
    const QColor svg = pkSvgColour();
    // Has to equal the fill pkServePictureCells gives cover.jpg.
    const QColor jpeg(10, 200, 30);
    QList<sPkPictureCell> cells;
    // An invalid colour, the default, stands for the SVG colour, so only the JPEG cell names its
    // own.
    auto add = [&](const char *name, const char *file, const char *id = "cover", const QColor &colour = QColor()) {
        cells.append({QLatin1String(name), QStringLiteral("/cells/%1.html").arg(QLatin1String(file)), QLatin1String(id),
                      kCover, colour.isValid() ? colour : svg});
    };
    add("block box", "block");
    add("inline block", "inline-block");
    add("float second on its line", "float");
    add("inline-block span second on its line", "span-second");
    add("inline-block span third on its line", "span-third");
    add("link centred in a card", "centred");
    add("nested inline blocks", "nested");
    add("inline flex box", "inline-flex");
    add("table cell", "table");
    add("card far down a long page", "far-down");
    add("inside a frame", "framed");
    // The three result cells share one page and differ by id.
    add("result card: JPEG", "results", "jpeg", jpeg);
    add("result card: linked SVG", "results", "linked");
    add("result card: lazily loaded SVG", "results", "lazy");
    return cells;
}

void pkServePictureCells(CCannedServer &server)
{
    const QByteArray fill = colourName(pkSvgColour());
    server.page(QStringLiteral("/cells/cover.svg"), svgPicture(fill, "#ffffff"), "image/svg+xml");
    // The same picture under a second address, so that the lazy card asks for something no other
    // card loads.
    server.page(QStringLiteral("/cells/lazy.svg"), svgPicture(fill, "#ffffff"), "image/svg+xml");
    // The body is empty; the browser reaches the picture only by following the 302 to cover.svg.
    server.answer(QStringLiteral("/cells/moved.svg"), QByteArray(), 302, "/cells/cover.svg");
    server.page(QStringLiteral("/cells/cover.jpg"), rasterPicture(QColor(10, 200, 30), Qt::white, "JPG"), "image/jpeg");
    server.page(QStringLiteral("/cells/next.html"), page("next"));

    const QByteArray cover(kCoverImg);
    // A fixed width keeps the boxes after it at a place that does not depend on the font.
    const QByteArray word = "<span style=\"display:inline-block;width:120px\">first</span>";
    server.page(QStringLiteral("/cells/block.html"), page("<div>" + cover + "</div>"));
    server.page(QStringLiteral("/cells/inline-block.html"),
                page("<div style=\"display:inline-block\">" + cover + "</div>"));
    // The left edge falls on half a pixel: 8 of body margin + 130.5 of the first float + 7 of
    // margin = 145.5.
    server.page(QStringLiteral("/cells/float.html"),
                page("<div style=\"float:left;width:130.5px\">first</div>"
                     "<div style=\"float:left;margin-left:7px\">" + cover + "</div>"));
    server.page(QStringLiteral("/cells/span-second.html"),
                page(word + "<span style=\"display:inline-block\">" + cover + "</span>"));
    server.page(QStringLiteral("/cells/span-third.html"),
                page(word + word + "<span style=\"display:inline-block\">" + cover + "</span>"));
    // Centring 100 pixels in 141 leaves 20.5 on each side, so the picture starts at 8 + 20.5 =
    // 28.5.
    server.page(QStringLiteral("/cells/centred.html"),
                page("<div style=\"display:inline-block;width:141px;text-align:center\">"
                     "<a href=\"/cells/next.html\">" + cover + "</a><br>Title</div>"));
    server.page(QStringLiteral("/cells/nested.html"),
                page("<div style=\"display:inline-block;padding:5px\">x<div style=\"display:inline-block\">"
                     "<a href=\"/cells/next.html\">" + cover + "</a></div></div>"));
    server.page(QStringLiteral("/cells/inline-flex.html"),
                page("<div style=\"display:inline-flex\"><div>first</div><div>" + cover + "</div></div>"));
    server.page(QStringLiteral("/cells/table.html"),
                page("<table><tr><td>first</td><td>" + cover + "</td></tr></table>"));
    // The tall blocks on both sides leave room to scroll the picture up to the top of the view, as
    // pkShowCell does.
    server.page(QStringLiteral("/cells/far-down.html"),
                page("<div style=\"height:1500px\">top</div><div style=\"display:inline-block\">" + cover
                     + "</div><div style=\"height:1500px\">bottom</div>"));
    // Reuses the inline-block page inside the frame. The zero border matters to pkShowCell, which
    // takes the corner of the iframe's box as the origin of the page inside.
    server.page(QStringLiteral("/cells/framed.html"),
                page("<p>A frame:</p><iframe id=\"holder\" src=\"/cells/inline-block.html\" "
                     "style=\"border:0;width:300px;height:300px\"></iframe>"));

    // A result page as shops make them: cards as inline blocks, each a
    // linked picture centred above its title and price.
    auto card = [](const QByteArray &picture) {
        return "<div class=\"card\" style=\"display:inline-block;vertical-align:top;width:141px;margin:3px;"
               "text-align:center;background:#ffffff\"><a href=\"/cells/next.html\">" + picture
               + "</a><br><span>A title</span><br><b>12.00</b></div>";
    };
    server.page(QStringLiteral("/cells/results.html"),
                page("<h1>Results</h1><div class=\"grid\">"
                     + card("<img id=\"jpeg\" src=\"/cells/cover.jpg\">")
                     + card("<img id=\"linked\" src=\"/cells/moved.svg\">")
                     + card("<img id=\"lazy\" class=\"lazy\" src=\"" + QByteArray(kPkBlankPicture)
                            + "\" data-src=\"/cells/lazy.svg\" width=\"100\" height=\"150\">")
                     + "</div>"));
}

QColor pkShapeColour()
{
    return QColor(20, 40, 160);
}

QColor pkTintColour()
{
    return QColor(200, 230, 190);
}

void pkServeClearPictures(CCannedServer &server)
{
    // The empty fill leaves out the background rectangle, so only the middle third is painted.
    server.page(QStringLiteral("/clear/clear.svg"), svgPicture(QByteArray(), colourName(pkShapeColour())),
                "image/svg+xml");
    server.page(QStringLiteral("/clear/alpha.png"), rasterPicture(Qt::transparent, pkShapeColour(), "PNG"),
                "image/png");
    // The place becomes the end of both ids, so the same two pictures can stand twice on one page
    // and still be told apart: "svg-white" and "svg-tinted".
    auto pictures = [](const char *place) {
        return "<img id=\"svg-" + QByteArray(place) + "\" src=\"/clear/clear.svg\"> <img id=\"png-" + QByteArray(place)
               + "\" src=\"/clear/alpha.png\">";
    };
    server.page(QStringLiteral("/clear/page.html"),
                page("<div>" + pictures("white") + "</div><div style=\"display:inline-block;padding:10px;background:"
                     + colourName(pkTintColour()) + "\">" + pictures("tinted") + "</div>"));
}

void pkServeWordPictures(CCannedServer &server)
{
    // The same markup serves as a file of its own, where the xmlns is required, and as part of the
    // HTML page.
    const QByteArray svg = "<svg id=\"inline\" xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"90\">"
                           "<rect width=\"120\" height=\"90\" fill=\"" + colourName(pkSvgColour()) + "\"/>"
                           "<text x=\"12\" y=\"55\" font-size=\"30\" fill=\"#ffffff\">Word</text></svg>";
    server.page(QStringLiteral("/words/picture.svg"), svg, "image/svg+xml");
    server.page(QStringLiteral("/words/page.html"),
                page("<p>Some words before the picture.</p><div style=\"display:inline-block\">" + svg
                     + "</div><p>Some words after it.</p>"));
}

// Looks for the element in frame first and then in its first child frame, works out its rectangle
// in frame's page coordinates, scrolls, and turns the centre into view coordinates. A missing or
// empty element gives a null point before anything is scrolled.
QPoint pkShowCell(QWebFrame *frame, const sPkPictureCell &cell)
{
    const QString selector = QLatin1Char('#') + cell.id;
    QWebElement element = frame->findFirstElement(selector);
    QPoint origin;
    QWebElement box = element;
    if (element.isNull()) {
        // Inside the frame "#holder".
        box = frame->findFirstElement(QStringLiteral("#holder"));
        if (box.isNull() || frame->childFrames().isEmpty())
            return QPoint();
        element = frame->childFrames().first()->findFirstElement(selector);
        if (element.isNull())
            return QPoint();
        // Geometry inside the child frame counts from that frame's own page, so the holder's
        // corner is added. For an element found directly the origin stays (0, 0).
        origin = box.geometry().topLeft();
    }
    const QRect shown = element.geometry().translated(origin);
    if (shown.isEmpty())
        return QPoint();
    // For a picture with its top at 1500 and a height of 150 this asks for 1500 + 50 = 1550. The
    // centre row, 1574, then lies at 24 in the view.
    frame->setScrollPosition(QPoint(0, shown.top() + shown.height() / 3));
    // The position is read back instead of reusing the requested one, because the frame limits it
    // to what the page can scroll.
    return shown.center() - frame->scrollPosition();
}

// Checks size, then rim, then middle, and reports only the first fault found, so a wrong size
// hides any colour faults.
QString pkCellPictureFault(const QImage &picture, const sPkPictureCell &cell, int slack)
{
    if (qAbs(picture.width() - cell.size.width()) > slack || qAbs(picture.height() - cell.size.height()) > slack)
        return QStringLiteral("size %1 x %2").arg(picture.width()).arg(picture.height());
    const int w = picture.width();
    const int h = picture.height();
    // The four corners, the middles of the four sides and one point inside the upper left ninth.
    // For 100 x 150 that last one is (16, 25), well clear of the white middle, which starts at
    // (33, 50). Points on the outermost pixels catch a capture that is off by a single row or
    // column.
    const QList<QPoint> edges = {QPoint(0, 0),         QPoint(w - 1, 0),     QPoint(0, h - 1),
                                 QPoint(w - 1, h - 1), QPoint(0, h / 2),     QPoint(w - 1, h / 2),
                                 QPoint(w / 2, 0),     QPoint(w / 2, h - 1), QPoint(w / 6, h / 6)};
    for (const QPoint &at : edges) {
        if (!near(picture.pixel(at), cell.colour))
            return QStringLiteral("%1 at (%2, %3)").arg(QColor(picture.pixel(at)).name()).arg(at.x()).arg(at.y());
    }
    if (!near(picture.pixel(w / 2, h / 2), Qt::white))
        return QStringLiteral("middle %1").arg(QColor(picture.pixel(w / 2, h / 2)).name());
    return QString();
}

int pkDifferingPixels(const QImage &a, const QImage &b)
{
    // Checked first, as the loops read both pictures at the same coordinates.
    if (a.size() != b.size())
        return -1;
    int differ = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            differ += near(a.pixel(x, y), QColor(b.pixel(x, y))) ? 0 : 1;
    }
    return differ;
}
