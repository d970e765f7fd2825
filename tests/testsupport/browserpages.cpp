#include "browserpages.h"

#include <QColor>
#include <QSize>

#include "cannedserver.h"

const char kPkBlankPicture[] = "data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";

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

int pkLazyGridRed(int box)
{
    return 10 + 40 * box;
}

void pkServeLazyGrid(CCannedServer &server)
{
    const QByteArray blank(kPkBlankPicture);
    const char *const names[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i)
        server.page(QStringLiteral("/lazy/%1.png").arg(QLatin1String(names[i])),
                    CCannedServer::png(QColor(pkLazyGridRed(i), 200, 30), QSize(80, 80)), "image/png");
    auto box = [](int i) {
        return "style=\"position:absolute;top:0;width:100px;height:100px;left:" + QByteArray::number(i * 120) + "px\"";
    };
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
    server.page(QStringLiteral("/lazy/grid.html"), grid.replace("{HOST}", server.host().toLatin1()));
}
