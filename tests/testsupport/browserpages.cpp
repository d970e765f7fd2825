/*
 * Builds HTML pages and single-colour pictures in memory and registers them on a CCannedServer by
 * path, so a test can load a page and compare what the browser takes with known colours and sizes.
 * The serving functions only fill the server's table; nothing is sent until a client asks. Colours
 * and the card table come from the same functions and constants the served files are made from, so
 * expectation and content change together. Pages with a script let it change the document title,
 * which shows whether scripts ran.
 */
#include "browserpages.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QSize>

#include "cannedserver.h"

// A const at namespace scope is normally private to its file; the extern declaration in the header
// is what lets other files link to this one.
const char kPkBlankPicture[] = "data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";

// The length is checked only before each round, so the page overshoots. A round adds about 25,000
// bytes: a size of 100000 is still just short after four rounds, takes a fifth and ends near
// 125,000. A size of zero or less gives no filler, but "first" and "last" are still there.
QByteArray pkLargeResultPage(int size)
{
    QByteArray page = "<html><head><title>Large</title></head><body style=\"margin:0\">"
                      "<img src=\"/pic.png\" style=\"position:absolute;left:0;top:0\">"
                      "<p style=\"margin-top:150px\" id=\"first\">first</p>\n";
    const QByteArray data = "<script type=\"application/json\">{\"items\":[\"" + QByteArray(20000, 'd')
                            + "\"]}</script>\n";
    const QByteArray row = "<div class=\"row\"><span>item</span> " + QByteArray(200, 'r') + "</div>\n";
    while (page.size() < size)
        page += data + row.repeated(20);
    return page + "<p id=\"last\">last</p></body></html>";
}

// Gives 10, 50, 90, 130 and 170 for boxes 0 to 4. The step of 40 is well above the tolerance of
// pkNearColour(), so a picture in the wrong box is noticed. Box 6 (250) is the last that fits a
// colour channel.
int pkLazyGridRed(int box)
{
    return 10 + 40 * box;
}

void pkServeLazyGrid(CCannedServer &server)
{
    const QByteArray blank(kPkBlankPicture);
    const char *const names[] = {"a", "b", "c", "d", "e"};
    // The files are 80 x 80 while the boxes are styled 100 x 100, so a picture's own size can be
    // told from its shown size.
    for (int i = 0; i < 5; ++i)
        server.page(QStringLiteral("/lazy/%1.png").arg(QLatin1String(names[i])),
                    CCannedServer::png(QColor(pkLazyGridRed(i), 200, 30), QSize(80, 80)), "image/png");
    auto box = [](int i) {
        return "style=\"position:absolute;top:0;width:100px;height:100px;left:" + QByteArray::number(i * 120) + "px\"";
    };
    // Boxes a, c and e start with the blank picture as their source, b and d with no source at
    // all, so both kinds of waiting picture occur. The address in c is relative and resolves to
    // "/lazy/c.png"; its second candidate is a script address beside a usable one. The h pictures
    // each name a kind of address that is not http: script, file, ftp and inline data.
    QByteArray grid =
        "<html><head><title>Grid</title><script>document.title = 'script ran';</script></head>"
        "<body style=\"margin:0\">"
        "<img id=\"a\" src=\"" + blank + "\" data-src=\"/lazy/a.png\" " + box(0) + ">"
        "<img id=\"b\" data-lazy-src=\"http://{HOST}/lazy/b.png\" " + box(1) + ">"
        "<img id=\"c\" src=\"" + blank + "\" data-srcset=\"c.png 1x, javascript:x 2x\" " + box(2) + ">"
        "<picture><source data-srcset=\"/lazy/d.png\"><img id=\"d\" " + box(3) + "></picture>"
        "<div><img id=\"e\" src=\"" + blank + "\" " + box(4) + "><noscript><img src=\"/lazy/e.png\"></noscript></div>"
        "<div style=\"position:absolute;top:200px\">"
        "<img id=\"h1\" data-src=\"javascript:document.title='x'\">"
        "<img id=\"h2\" data-src=\"file:///etc/passwd\">"
        "<img id=\"h3\" data-lazy-src=\"ftp://{HOST}/lazy/ftp.png\">"
        "<img id=\"h4\" data-src=\"data:image/png;base64,AAAA\">"
        "<img id=\"u\" src=\"" + blank + "\" data-original=\"/lazy/u.png\" style=\"width:100px;height:100px\">"
        "</div></body></html>";
    // page() stores the body as given, so the host is put in here. It includes the port, which is
    // known only once the server listens.
    server.page(QStringLiteral("/lazy/grid.html"), grid.replace("{HOST}", server.host().toLatin1()));
}

QColor pkSvgColour()
{
    return QColor(200, 30, 40);
}

// The limit is exclusive: a difference of 11 in a channel passes, 12 fails. Alpha is not compared,
// and an invalid QColor counts as black because its channels are 0.
bool pkNearColour(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 12 && qAbs(a.green() - b.green()) < 12 && qAbs(a.blue() - b.blue()) < 12;
}

void pkServeSvgPage(CCannedServer &server)
{
    // name() gives the "#rrggbb" form, here "#c81e28", which SVG takes as a fill.
    const QByteArray fill = pkSvgColour().name().toLatin1();
    // The white part spans x 40 to 80 and y 30 to 60, the middle third each way. The viewBox makes
    // it scale with the picture: at 60 x 45 it lies at (20, 15) and is 20 x 15.
    const QByteArray picture = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"90\" viewBox=\"0 0 120 90\">"
                               "<rect width=\"120\" height=\"90\" fill=\"" + fill + "\"/>"
                               "<rect x=\"40\" y=\"30\" width=\"40\" height=\"30\" fill=\"#ffffff\"/></svg>";
    server.page(QStringLiteral("/svg/pic.svg"), picture, "image/svg+xml");
    // The redirect has no body, so the picture shows only if the client follows the Location.
    server.answer(QStringLiteral("/svg/moved.svg"), QByteArray(), 302, "/svg/pic.svg");
    server.page(QStringLiteral("/svg/next.html"), "<html><body>next</body></html>");
    auto at = [](int x, int y) {
        return "style=\"position:absolute;left:" + QByteArray::number(x) + "px;top:" + QByteArray::number(y) + "px\"";
    };
    // The relative names "pic.svg" and "moved.svg" resolve under "/svg/", while "/svg/missing.svg"
    // is registered nowhere and so gets a 404. The inline drawing switches off aspect keeping, so
    // 120 x 90 is squeezed into 50 x 50 and its white part becomes a square of about 17 pixels at
    // (17, 17).
    server.page(QStringLiteral("/svg/page.html"),
                "<html><body style=\"margin:0;background:#eeeeee\">"
                "<img id=\"plain\" src=\"pic.svg\" " + at(0, 0) + ">"
                "<img id=\"sized\" src=\"/svg/pic.svg\" width=\"60\" height=\"45\" " + at(200, 0) + ">"
                "<a href=\"/svg/next.html\"><img id=\"linked\" src=\"moved.svg\" " + at(300, 0) + "></a>"
                "<img id=\"missing\" src=\"/svg/missing.svg\" width=\"60\" height=\"60\" " + at(500, 0) + ">"
                "<svg id=\"inline\" width=\"50\" height=\"50\" viewBox=\"0 0 120 90\" preserveAspectRatio=\"none\" " + at(0, 150) + ">"
                "<rect width=\"120\" height=\"90\" fill=\"" + fill + "\"/>"
                "<rect x=\"40\" y=\"30\" width=\"40\" height=\"30\" fill=\"#ffffff\"/></svg>"
                "</body></html>");
}

void pkServeScriptPages(CCannedServer &server)
{
    server.page(QStringLiteral("/scripts/cover.png"), CCannedServer::png(QColor(10, 200, 30), QSize(40, 40)), "image/png");
    const QByteArray head = "<html><head><title>Scripts</title></head><body>";
    // The only picture tag stands inside the script's string. Without scripts the grid stays
    // empty; with them it gets twelve pictures.
    server.page(QStringLiteral("/scripts/grid.html"),
                head + "<h1>Results</h1><div id=\"grid\" class=\"results\"></div>"
                       "<script>document.title = 'ran'; var g = document.getElementById('grid');"
                       "for (var i = 0; i < 12; ++i) g.innerHTML += '<img src=\"/scripts/cover.png\">';</script>"
                       "</body></html>");
    // The picture paths are plain data in a block that browsers do not execute. The script that
    // follows only sets the title and never fills "#app", so no picture appears even when scripts
    // run.
    server.page(QStringLiteral("/scripts/json.html"),
                head + "<h1>Results</h1><div id=\"app\"></div>"
                       "<script type=\"application/json\" id=\"data\">{\"items\":[{\"title\":\"A\","
                       "\"image\":\"/scripts/cover.png\"},{\"title\":\"B\",\"image\":\"/scripts/cover.png\"}]}</script>"
                       "<script src=\"/scripts/app.js\"></script></body></html>");
    server.page(QStringLiteral("/scripts/app.js"), "document.title = 'ran';", "text/javascript");
    server.page(QStringLiteral("/scripts/plain.html"),
                head + "<h1>About</h1><p>Only text here.</p></body></html>");
    // An analytics script as sites paste it: it loads a script of its own
    // and counts the visit, and mentions no picture.
    server.page(QStringLiteral("/scripts/analytics.html"),
                head + "<h1>About us</h1><p>Only text here, and a script that counts visits.</p>"
                       "<script>window.dataLayer = window.dataLayer || [];"
                       "function gtag() { dataLayer.push(arguments); } gtag('js', new Date());"
                       "gtag('config', 'G-TEST123');"
                       "(function(d, s) { var e = d.createElement(s); e.async = true;"
                       "e.src = '/scripts/count.js?id=G-TEST123'; d.head.appendChild(e); })"
                       "(document, 'script'); document.title = 'ran';</script></body></html>");
    // Here the picture is in the markup itself, so it shows with or without the script.
    server.page(QStringLiteral("/scripts/pictured.html"),
                head + "<h1>Results</h1><img src=\"/scripts/cover.png\">"
                       "<script>document.title = 'ran';</script></body></html>");
}

namespace {
// Each colour goes both into a served file and into the card table. Any two of them, and
// pkSvgColour(), differ by 12 or more in at least one channel, so pkNearColour() never takes one
// card's picture for another's. Keep that when adding a colour.
const QColor kOverlayJpeg(10, 200, 30);
const QColor kOverlayBackground(30, 60, 200);
const QColor kOverlaySource(220, 150, 20);
const QColor kOverlayPassedOver(120, 40, 160);
const QColor kOverlayStacked(40, 160, 170);
const QColor kOverlayTinted(200, 180, 40);
const QColor kOverlayGradient(90, 200, 220);
// More boxes over a picture than the browser looks through.
constexpr int kOverlayTooDeep = 80;

// JPEG is lossy, so even at quality 95 the decoded colour may be slightly off; compare it with
// pkNearColour(), not for equality.
QByteArray jpegPicture(const QColor &colour, const QSize &size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 95);
    return bytes;
}
}

QList<sPkOverlayCard> pkOverlayCards()
{
    const QSize shown(200, 150);
    // The entries are filled by position, in the field order of sPkOverlayCard. An empty size has
    // two meanings, told apart by the last value: true for a picture that did not load, false for
    // one that must not be taken. The CSS background is expected at its shown 200 x 150 although
    // its file is 100 x 75; the <img> cards with files of 100 x 75 are expected at the file's
    // size.
    return {
        {QStringLiteral("jpeg"), QStringLiteral("JPEG under a link"), QStringLiteral("/overlay/card.jpg"),
         QStringLiteral("/overlay/detail-jpeg.html"), shown, kOverlayJpeg, false},
        {QStringLiteral("svg"), QStringLiteral("SVG under an empty box"), QStringLiteral("/overlay/card.svg"), QString(),
         shown, pkSvgColour(), false},
        {QStringLiteral("background"), QStringLiteral("CSS background under a link"),
         QStringLiteral("/overlay/background.png"), QStringLiteral("/overlay/detail-background.html"), shown,
         kOverlayBackground, false},
        {QStringLiteral("source"), QStringLiteral("<picture> source under a link"), QStringLiteral("/overlay/source.png"),
         QStringLiteral("/overlay/detail-source.html"), QSize(100, 75), kOverlaySource, false},
        {QStringLiteral("passed-over"), QStringLiteral("picture that hit testing passes over, in a link"),
         QStringLiteral("/overlay/passed-over.png"), QStringLiteral("/overlay/detail-passed-over.html"), QSize(100, 75),
         kOverlayPassedOver, false},
        {QStringLiteral("stacked"), QStringLiteral("picture under many stacked boxes"),
         QStringLiteral("/overlay/stacked.png"), QStringLiteral("/overlay/detail-stacked.html"), QSize(100, 75),
         kOverlayStacked, false},
        {QStringLiteral("missing"), QStringLiteral("picture not found, under a link"),
         QStringLiteral("/overlay/missing.jpg"), QStringLiteral("/overlay/detail-missing.html"), QSize(), QColor(),
         true},
        {QStringLiteral("missing-background"), QStringLiteral("CSS background not found, under a link"),
         QStringLiteral("/overlay/missing-background.png"), QStringLiteral("/overlay/detail-missing-background.html"),
         QSize(), QColor(), true},
        {QStringLiteral("tinted"), QStringLiteral("picture under a translucent layer, in a link"),
         QStringLiteral("/overlay/tinted.png"), QStringLiteral("/overlay/detail-tinted.html"), QSize(100, 75),
         kOverlayTinted, false},
        {QStringLiteral("gradient"), QStringLiteral("picture under the dark part of a gradient link"),
         QStringLiteral("/overlay/gradient.png"), QStringLiteral("/overlay/detail-gradient.html"), QSize(100, 75),
         kOverlayGradient, false},
        {QStringLiteral("veiled-border"), QStringLiteral("picture under the opaque border of a translucent box"),
         QStringLiteral("/overlay/veiled-border.png"), QString(), QSize(), QColor(), false},
        {QStringLiteral("covered"), QStringLiteral("picture under an opaque box"), QStringLiteral("/overlay/covered.png"),
         QString(), QSize(), QColor(), false},
        {QStringLiteral("too-deep"), QStringLiteral("picture under more boxes than are looked through"),
         QStringLiteral("/overlay/stacked.png"), QString(), QSize(), QColor(), false},
    };
}

void pkServeOverlayCards(CCannedServer &server)
{
    const QByteArray svgFill = pkSvgColour().name().toLatin1();
    server.page(QStringLiteral("/overlay/card.jpg"), jpegPicture(kOverlayJpeg, QSize(200, 150)), "image/jpeg");
    server.page(QStringLiteral("/overlay/card.svg"),
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"150\" viewBox=\"0 0 200 150\">"
                "<rect width=\"200\" height=\"150\" fill=\"" + svgFill + "\"/></svg>",
                "image/svg+xml");
    server.page(QStringLiteral("/overlay/background.png"), CCannedServer::png(kOverlayBackground, QSize(100, 75)),
                "image/png");
    server.page(QStringLiteral("/overlay/source.png"), CCannedServer::png(kOverlaySource, QSize(100, 75)), "image/png");
    // Black is no card's expected colour, so taking the <img> fallback instead of the <source> is
    // noticed.
    server.page(QStringLiteral("/overlay/fallback.png"), CCannedServer::png(Qt::black, QSize(100, 75)), "image/png");
    // Its image has pointer-events off, so a hit test at that point finds the link around it, not
    // the image.
    server.page(QStringLiteral("/overlay/passed-over.png"), CCannedServer::png(kOverlayPassedOver, QSize(100, 75)),
                "image/png");
    // Four transparent boxes lie over this card: two divs, a span inside the second, and the link.
    // The "too-deep" card uses the same file, so only the number of boxes differs.
    server.page(QStringLiteral("/overlay/stacked.png"), CCannedServer::png(kOverlayStacked, QSize(100, 75)),
                "image/png");
    // Red marks a picture that must not be taken: this one lies under an opaque white box.
    server.page(QStringLiteral("/overlay/covered.png"), CCannedServer::png(Qt::red, QSize(100, 75)), "image/png");
    server.page(QStringLiteral("/overlay/tinted.png"), CCannedServer::png(kOverlayTinted, QSize(100, 75)), "image/png");
    // The shade reaches 80% black at 45% of the height, about 67 pixels down, so the picture's
    // centre at 75 is already in the dark part, yet the picture is still expected.
    server.page(QStringLiteral("/overlay/gradient.png"), CCannedServer::png(kOverlayGradient, QSize(100, 75)),
                "image/png");
    // The band starts at 30 and is 35 high, so its opaque border runs from 65 to 85, across the
    // picture's centre at 75. Only the band's background is translucent, so this picture is not
    // expected either.
    server.page(QStringLiteral("/overlay/veiled-border.png"), CCannedServer::png(Qt::red, QSize(100, 75)), "image/png");
    // Detail pages follow the table's links, while the page's links are built from the card ids
    // below. Both must give "/overlay/detail-<id>.html", or a click ends in a 404.
    for (const sPkOverlayCard &card : pkOverlayCards()) {
        if (!card.link.isEmpty())
            server.page(card.link, "<html><body>detail of " + card.id.toLatin1() + "</body></html>");
    }

    // A card: its picture, a caption, and what lies over them.
    auto card = [](const char *id, const QByteArray &picture, const QByteArray &over) {
        // The covering markup comes last in a relatively positioned card, so absolutely positioned
        // boxes in it paint above the picture and measure themselves against the card, caption
        // included.
        return "<div class=\"card\" id=\"" + QByteArray(id) + "\"><div class=\"frame\">" + picture
               + "</div><div class=\"caption\">Item " + QByteArray(id) + "</div>" + over + "</div>";
    };
    auto link = [](const char *id) {
        return "<a class=\"overlay\" href=\"/overlay/detail-" + QByteArray(id) + ".html\"></a>";
    };
    QByteArray nested;
    // Each box lies inside the one before and fills it, so all 80 are stacked over every point of
    // the card. The closing tags below must match this count, or the following markup would land
    // inside the boxes.
    for (int i = 0; i < kOverlayTooDeep; ++i)
        nested += "<div class=\"overlay\">";
    nested += QByteArray("</div>").repeated(kOverlayTooDeep);
    const QByteArray page =
        "<html><head><title>Cards</title><style>"
        "body { margin: 8px; background: #ffffff; font: 13px sans-serif; }"
        ".card { display: inline-block; position: relative; width: 200px; margin: 0 10px 10px 0;"
        " vertical-align: top; }"
        ".frame { width: 200px; height: 150px; background: #f0f0f0; }"
        ".frame img { width: 200px; height: 150px; display: block; }"
        ".frame a { display: block; }"
        ".thumb { width: 200px; height: 150px; background-size: cover; background-position: center; }"
        ".caption { height: 20px; color: #333333; }"
        // The click target over the whole card, as result grids lay it.
        ".overlay { position: absolute; left: 0; top: 0; right: 0; bottom: 0; transition: all 0.3s; }"
        ".overlay:hover { background: transparent; }"
        ".sold { position: absolute; left: 0; top: 0; right: 0; bottom: 0; background: #ffffff; }"
        ".nohit { pointer-events: none; }"
        // A card's dimming layer, and a link whose shade darkens the
        // picture's lower part (dark from the middle down).
        ".tint { position: absolute; left: 0; top: 0; width: 200px; height: 150px; }"
        ".shade { position: absolute; left: 0; top: 0; width: 200px; height: 150px;"
        " background: linear-gradient(to bottom, rgba(0, 0, 0, 0) 0%, rgba(0, 0, 0, 0.8) 45%,"
        " rgba(0, 0, 0, 0.9) 100%); }"
        // A translucent box whose own opaque border lies across the
        // picture's middle.
        ".band { position: absolute; left: 0; top: 30px; width: 200px; height: 35px;"
        " border-bottom: 20px solid #000000; background: rgba(255, 255, 255, 0.6); }"
        "</style></head><body>"
        + card("jpeg", "<img id=\"jpeg-picture\" src=\"/overlay/card.jpg\" alt=\"\">", link("jpeg"))
        + card("svg", "<img id=\"svg-picture\" src=\"/overlay/card.svg\" alt=\"\">", "<div class=\"overlay\"></div>")
        + card("background", "<div class=\"thumb\" id=\"background-picture\""
                             " style=\"background-image: url(/overlay/background.png)\"></div>",
               link("background"))
        + card("source", "<picture><source srcset=\"/overlay/source.png\"><img id=\"source-picture\""
                         " src=\"/overlay/fallback.png\" alt=\"\"></picture>",
               link("source"))
        + card("passed-over", "<a href=\"/overlay/detail-passed-over.html\"><img class=\"nohit\""
                              " id=\"passed-over-picture\" src=\"/overlay/passed-over.png\" alt=\"\"></a>",
               QByteArray())
        + card("stacked", "<img id=\"stacked-picture\" src=\"/overlay/stacked.png\" alt=\"\">",
               "<div class=\"overlay\"></div><div class=\"overlay\"><span class=\"overlay\"></span></div>"
                   + link("stacked"))
        + card("missing", "<img id=\"missing-picture\" src=\"/overlay/missing.jpg\" alt=\"\">", link("missing"))
        + card("missing-background", "<div class=\"thumb\" id=\"missing-background-picture\""
                                     " style=\"background-image: url(/overlay/missing-background.png)\"></div>",
               link("missing-background"))
        + card("tinted", "<img id=\"tinted-picture\" src=\"/overlay/tinted.png\" alt=\"\">",
               "<a class=\"overlay\" href=\"/overlay/detail-tinted.html\"><div class=\"tint\""
               " style=\"background: rgba(0,0,0,.35)\"></div></a>")
        + card("gradient", "<img id=\"gradient-picture\" src=\"/overlay/gradient.png\" alt=\"\">",
               "<a class=\"shade\" href=\"/overlay/detail-gradient.html\"></a>")
        + card("veiled-border", "<img id=\"veiled-border-picture\" src=\"/overlay/veiled-border.png\" alt=\"\">",
               "<div class=\"band\"></div>")
        + card("covered", "<img id=\"covered-picture\" src=\"/overlay/covered.png\" alt=\"\">",
               "<div class=\"sold\"></div>")
        + card("too-deep", "<img id=\"too-deep-picture\" src=\"/overlay/stacked.png\" alt=\"\">", nested)
        + "<div style=\"height: 1000px\"></div></body></html>";
    // "/overlay/missing.jpg" and "/overlay/missing-background.png" are named in the page but
    // registered nowhere; the 404 is what makes those two cards. Do not add files for them.
    server.page(QStringLiteral("/overlay/cards.html"), page);
}
