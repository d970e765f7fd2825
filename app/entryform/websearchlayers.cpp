#include "entryform/websearchlayers.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <QWebFrame>
#include <QWebPage>

#include "entryform/webelementwalk.h"
#include "entryform/webstylemarks.h"

namespace {
// Pixels either side of the point compared when a box is hidden.
constexpr int kSpotRadius = 1;

bool isTag(const QWebElement &element, const char *tag)
{
    return element.tagName().compare(QLatin1String(tag), Qt::CaseInsensitive) == 0;
}

QString computed(const QWebElement &element, const char *property)
{
    return element.styleProperty(QLatin1String(property), QWebElement::ComputedStyle).trimmed();
}

bool inSvg(const QWebElement &element)
{
    return element.namespaceUri() == QLatin1String("http://www.w3.org/2000/svg");
}

// The hit is on an element that shows a picture of its own, loaded or not.
bool onPicture(const QWebHitTestResult &hit)
{
    const QWebElement element = hit.element();
    return !hit.pixmap().isNull() || isTag(element, "img") || inSvg(element)
           || (isTag(element, "input") && !hit.imageUrl().isEmpty());
}

bool hasBackgroundPicture(const QWebElement &element)
{
    return computed(element, "background-image").contains(QLatin1String("url("), Qt::CaseInsensitive);
}

// The page's own backdrop, behind every box.
bool isRoot(const QWebElement &element)
{
    return isTag(element, "html") || isTag(element, "body");
}

// A field the user types in or a frame or player: what it shows (typed
// text, a caret, another page, a film) is drawn apart from the page's
// boxes and may change between two looks, and hiding it for a moment
// would take its focus or stop it.
bool isControl(const QWebHitTestResult &hit)
{
    if (hit.isContentEditable())
        return true;
    const QWebElement element = hit.element();
    for (const char *tag : {"input", "textarea", "select", "option", "iframe", "frame", "object", "embed",
                            "video", "audio"}) {
        if (isTag(element, tag))
            return true;
    }
    return false;
}

// area of the main frame's view as it is drawn now.
QImage viewAt(QWebFrame *frame, const QRect &area)
{
    if (area.isEmpty())
        return QImage();
    QImage shown(area.size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::white);
    QPainter painter(&shown);
    painter.translate(-area.topLeft());
    frame->render(&painter, QWebFrame::ContentsLayer, QRegion(area));
    painter.end();
    return shown;
}

QRect viewRect(QWebFrame *frame)
{
    return QRect(QPoint(0, 0), frame->page() ? frame->page()->viewportSize() : QSize());
}

// element's box in the main frame's view.
QRect inView(const QWebElement &element, QWebFrame *main)
{
    QRect box = element.geometry();
    QWebFrame *frame = element.webFrame();
    for (int depth = 0; frame && depth < CWebSearchLayers::kMaxLayers; ++depth, frame = frame->parentFrame()) {
        box.translate(-frame->scrollPosition());
        if (frame == main)
            return box;
        box.translate(frame->geometry().topLeft());
    }
    return QRect();
}

enum Background { NoBackground, BackgroundHere, BackgroundElsewhere, BackgroundMissing };

// Whether element's background picture shows at the spot, elsewhere in its
// box, or nowhere (not loaded).
Background backgroundOf(QWebFrame *main, const QWebElement &element, const QRect &spot, const QImage &shown)
{
    if (!hasBackgroundPicture(element))
        return NoBackground;
    const QRect box = inView(element, main) & viewRect(main);
    CWebStyleMarks marks;
    // (A picture of no size is not drawn; the picture itself stays, so
    // that it is drawn again at once.)
    marks.set(element, {{QStringLiteral("background-size"), QStringLiteral("0px 0px")}});
    if (viewAt(main, spot) != shown)
        return BackgroundHere;
    const QImage without = viewAt(main, box);
    marks.restore();
    return viewAt(main, box) != without ? BackgroundElsewhere : BackgroundMissing;
}

// Whether hiding element changes nothing at the spot.
bool showsNothing(QWebFrame *main, const QWebElement &element, const QRect &spot, const QImage &shown)
{
    CWebStyleMarks marks;
    marks.set(element, {{QStringLiteral("visibility"), QStringLiteral("hidden")}});
    return viewAt(main, spot) == shown;
}

// The alpha of a computed colour ("rgba(0, 0, 0, 0.35)": 0.35; "rgb(...)":
// 1); negative when it is no colour of these forms.
double colourAlpha(const QString &value)
{
    if (value.startsWith(QLatin1String("rgb("), Qt::CaseInsensitive))
        return 1.0;
    if (!value.startsWith(QLatin1String("rgba("), Qt::CaseInsensitive) || !value.endsWith(QLatin1Char(')')))
        return -1.0;
    const QStringList parts = value.mid(5, value.size() - 6).split(QLatin1Char(','));
    bool ok = false;
    const double alpha = parts.size() == 4 ? parts.at(3).trimmed().toDouble(&ok) : -1.0;
    return ok ? alpha : -1.0;
}

// Whether element's own paint is a veil the user sees the page through: a
// translucent background colour or a gradient (and no picture file).
bool paintsVeil(const QWebElement &element)
{
    const QString image = computed(element, "background-image");
    const bool gradient = image.contains(QLatin1String("gradient("), Qt::CaseInsensitive)
                          && !image.contains(QLatin1String("url("), Qt::CaseInsensitive);
    const double alpha = colourAlpha(computed(element, "background-color"));
    const bool translucent = alpha > 0.0 && alpha < 1.0;
    const bool opaque = alpha >= 1.0;
    return (gradient && !opaque) || (translucent && (gradient || image == QLatin1String("none")));
}

// Whether element shows nothing at the spot but such a veil: without its
// background, hiding it changes nothing there either.
bool showsOnlyVeil(QWebFrame *main, const QWebElement &element, const QRect &spot)
{
    if (!paintsVeil(element))
        return false;
    CWebStyleMarks marks;
    marks.set(element, {{QStringLiteral("background-color"), QStringLiteral("transparent")},
                        {QStringLiteral("background-image"), QStringLiteral("none")}});
    const QImage bare = viewAt(main, spot);
    marks.set(element, {{QStringLiteral("visibility"), QStringLiteral("hidden")}});
    return viewAt(main, spot) == bare;
}

bool isPictureKind(const QWebElement &element)
{
    if (isTag(element, "img") || isTag(element, "svg"))
        return true;
    if (isTag(element, "input"))
        return element.attribute(QStringLiteral("type")).compare(QLatin1String("image"), Qt::CaseInsensitive) == 0;
    return hasBackgroundPicture(element);
}

// A picture inside box at at (box's page coordinates) that hit testing
// passes over (and that was not tried): the last one in document order,
// which lies in front.
QWebElement passedOver(const QWebElement &box, const QPoint &at, const QList<QWebElement> &tried)
{
    QWebElement found;
    int visited = 0;
    for (CWebElementWalk walk(box.firstChild()); !walk.atEnd() && visited < CWebSearchLayers::kMaxInside;
         walk.next(), ++visited) {
        const QWebElement &element = walk.current();
        if (!element.geometry().contains(at) || tried.contains(element) || !isPictureKind(element))
            continue;
        if (computed(element, "pointer-events") == QLatin1String("none")
            && computed(element, "visibility") == QLatin1String("visible"))
            found = element;
    }
    return found;
}
}

CWebSearchLayers::sFound CWebSearchLayers::find(QWebFrame *frame, const QPoint &point)
{
    sFound found;
    if (!frame)
        return found;
    const QRect spot = QRect(point - QPoint(kSpotRadius, kSpotRadius),
                             QSize(2 * kSpotRadius + 1, 2 * kSpotRadius + 1)) & viewRect(frame);
    // What the user sees there, before anything is hidden.
    QImage shown;
    CWebStyleMarks marks;
    QList<QWebElement> tried;
    for (int layer = 0; layer <= kMaxLayers; ++layer) {
        const QWebHitTestResult hit = frame->hitTestContent(point);
        if (layer == 0)
            found.front = hit;
        const QWebElement element = hit.element();
        if (element.isNull() || spot.isEmpty())
            break;
        if (onPicture(hit)) {
            found.picture = hit;
            break;
        }
        if (isRoot(element) || isControl(hit) || layer == kMaxLayers)
            break;
        if (shown.isNull())
            shown = viewAt(frame, spot);
        const Background background = backgroundOf(frame, element, spot, shown);
        if (background == BackgroundHere || background == BackgroundMissing) {
            found.background = element;
            found.backgroundMissing = background == BackgroundMissing;
            break;
        }
        // Hit testing passes over such a picture, the user does not.
        const QWebElement inside = passedOver(element, hit.pos(), tried);
        if (!inside.isNull()) {
            tried.append(inside);
            marks.set(inside, {{QStringLiteral("pointer-events"), QStringLiteral("auto")}});
            continue;
        }
        if (!showsNothing(frame, element, spot, shown)) {
            if (!showsOnlyVeil(frame, element, spot))
                break;
            // The user looks through the veil: the boxes behind it (the
            // link that holds it, too) are judged as they show without it.
            marks.set(element, {{QStringLiteral("background-color"), QStringLiteral("transparent")},
                                {QStringLiteral("background-image"), QStringLiteral("none")}});
            shown = viewAt(frame, spot);
        }
        marks.set(element, {{QStringLiteral("pointer-events"), QStringLiteral("none")}});
        ++found.layers;
    }
    return found;
}
