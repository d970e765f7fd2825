#include "entryform/websearchpicture.h"

#include <cmath>

#include <QPainter>
#include <QTransform>
#include <QWebFrame>
#include <QWebHitTestResult>
#include <QWebPage>

#include "entryform/websearchlayers.h"
#include "entryform/websearchsvgpictures.h"

namespace {
// Parents looked at for the <svg> element that holds a shape.
constexpr int kMaxDepth = 64;
// Parents looked at for the box the drawing starts at and for the colour
// behind a picture (deeper pages are drawn from the picture itself).
constexpr int kMaxAncestors = 512;
// Rows or columns compared to tell on which side of its box a picture lies.
constexpr int kMaxEdge = 2048;

bool isTag(const QWebElement &element, const char *tag)
{
    return element.tagName().compare(QLatin1String(tag), Qt::CaseInsensitive) == 0;
}

// The outermost <svg> element that element lies in (null: none).
QWebElement svgRoot(const QWebElement &element)
{
    QWebElement root;
    QWebElement current = element;
    for (int depth = 0; depth < kMaxDepth && !current.isNull(); ++depth) {
        if (isTag(current, "svg"))
            root = current;
        current = current.parent();
    }
    return root;
}

QString computed(const QWebElement &element, const char *property)
{
    return element.styleProperty(QLatin1String(property), QWebElement::ComputedStyle).trimmed();
}

// A computed length in CSS pixels ("12.5px"); negative when it is none.
double cssPixels(const QWebElement &element, const char *property)
{
    QString value = computed(element, property);
    if (!value.endsWith(QLatin1String("px")))
        return -1;
    value.chop(2);
    bool ok = false;
    const double pixels = value.toDouble(&ok);
    return ok && qIsFinite(pixels) && pixels >= 0 && pixels < 1e7 ? pixels : -1;
}

// A computed colour ("rgb(1, 2, 3)", "rgba(1, 2, 3, 0.5)"); invalid
// unless it is wholly opaque.
QColor opaqueColour(const QString &value)
{
    const int open = value.indexOf(QLatin1Char('('));
    const int close = value.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return QColor();
    const QString function = value.left(open).trimmed();
    const QStringList parts = value.mid(open + 1, close - open - 1).split(QLatin1Char(','));
    const bool withAlpha = function == QLatin1String("rgba");
    if ((function != QLatin1String("rgb") && !withAlpha) || parts.size() != (withAlpha ? 4 : 3))
        return QColor();
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        channels[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok || channels[i] < 0 || channels[i] > 255)
            return QColor();
    }
    if (withAlpha) {
        bool ok = false;
        if (parts.at(3).trimmed().toDouble(&ok) < 1.0 || !ok)
            return QColor();
    }
    return QColor(channels[0], channels[1], channels[2]);
}

// Whether the engine lays element out as one piece inside a line (an
// inline block, table, flex or grid box).
bool isInlineBlock(const QWebElement &element)
{
    return computed(element, "display").contains(QLatin1String("inline-"));
}

// The element the drawing of element starts at. The engine draws a box
// laid out as one piece inside a line only when the drawing starts at that
// box or above it, so a picture in such a card is drawn through the
// outermost one around it, and the part of that drawing the picture fills
// is kept. (Floats, flex items and table cells draw from inside.)
QWebElement paintRoot(const QWebElement &element)
{
    QWebElement root = element;
    QWebElement current = element.parent();
    for (int depth = 0; depth < kMaxAncestors && !current.isNull(); ++depth, current = current.parent()) {
        if (isInlineBlock(current))
            root = current;
    }
    return root;
}

// The part area (frame coordinates) of root's drawing, at scale, on fill.
QImage drawArea(const QWebElement &root, const QRect &area, double scale, const QColor &fill)
{
    const QSize size = QSize(qRound(area.width() * scale), qRound(area.height() * scale)).expandedTo(QSize(1, 1));
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(fill);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    painter.translate(root.geometry().topLeft() - area.topLeft());
    QWebElement drawn = root;
    drawn.render(&painter);
    painter.end();
    return picture;
}

// How much the first and the second column of picture differ.
qint64 columnDifference(const QImage &picture)
{
    qint64 difference = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb a = picture.pixel(0, y);
        const QRgb b = picture.pixel(1, y);
        difference += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b))
                      + qAbs(qAlpha(a) - qAlpha(b));
    }
    return difference;
}

// The engine reports every pixel a box touches, and draws a picture on the
// pixels its edges round to: a box that starts or ends part-way into a pixel
// is reported one pixel longer at that end than the picture it shows. Of a
// box's pixels along one side (start, length), those at its ends that are
// not the picture's are left out: as many as the picture's exact length
// allows, at the ends whose drawing looks like what lies beyond them
// (start and end: how much the drawing differs there).
void keepShownPixels(int &begin, int &length, double exact, qint64 start, qint64 end)
{
    const int fewest = qBound(0, length - int(std::ceil(exact)), 2);
    const int most = qBound(0, length - int(std::floor(exact)), 2);
    if (most == 0 || length <= most)
        return;
    // A drawing that differs by no more than rounding: the same.
    const qint64 same = 4;
    int spare = (start <= same ? 1 : 0) + (end <= same ? 1 : 0);
    spare = qBound(fewest, spare, most);
    if (spare == 2) {
        ++begin;
        length -= 2;
    } else if (spare == 1) {
        // (Half a pixel rounds up: a centred picture starts one pixel in.)
        if (start <= end)
            ++begin;
        --length;
    }
}

// The pixels of box (element's frame coordinates) the picture of element
// fills, judged from its shown size (CSS pixels at the frame's zoom) and
// from root's drawing at the box's ends.
QRect shownBox(const QWebElement &element, const QWebElement &root, const QRect &box)
{
    double width = cssPixels(element, "width");
    double height = cssPixels(element, "height");
    if (width < 0 || height < 0)
        return box;
    if (computed(element, "box-sizing") != QLatin1String("border-box")) {
        for (const char *side : {"padding-left", "padding-right", "border-left-width", "border-right-width"})
            width += qMax(0.0, cssPixels(element, side));
        for (const char *side : {"padding-top", "padding-bottom", "border-top-width", "border-bottom-width"})
            height += qMax(0.0, cssPixels(element, side));
    }
    const QWebFrame *frame = element.webFrame();
    const double zoom = frame ? frame->zoomFactor() : 1.0;
    int left = box.left();
    int shownWidth = box.width();
    if (box.width() > std::floor(width * zoom)) {
        const int rows = qMin(box.height(), kMaxEdge);
        const qint64 start = columnDifference(drawArea(root, QRect(box.left() - 1, box.top(), 2, rows), 1.0, Qt::transparent));
        const qint64 end = columnDifference(drawArea(root, QRect(box.right(), box.top(), 2, rows), 1.0, Qt::transparent));
        keepShownPixels(left, shownWidth, width * zoom, start, end);
    }
    int top = box.top();
    int shownHeight = box.height();
    if (box.height() > std::floor(height * zoom)) {
        const int columns = qMin(box.width(), kMaxEdge);
        const QTransform turn = QTransform().rotate(90);
        const qint64 start = columnDifference(
            drawArea(root, QRect(box.left(), box.top() - 1, columns, 2), 1.0, Qt::transparent).transformed(turn));
        const qint64 end = columnDifference(
            drawArea(root, QRect(box.left(), box.bottom(), columns, 2), 1.0, Qt::transparent).transformed(turn));
        keepShownPixels(top, shownHeight, height * zoom, start, end);
    }
    return QRect(left, top, shownWidth, shownHeight);
}

// The selection of element's page, which the engine draws over what it
// covers, and the caret with it.
void clearSelection(const QWebElement &element)
{
    if (QWebFrame *frame = element.webFrame()) {
        if (QWebPage *page = frame->page())
            page->findText(QString());
    }
}

// Whether a picture has a pixel that is not wholly clear: pages fill empty
// picture boxes with clear stand-ins, which are no picture to add.
bool showsAnything(const QImage &picture)
{
    if (!picture.hasAlphaChannel())
        return true;
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (qAlpha(line[x]) != 0)
                return true;
        }
    }
    return false;
}
}

CWebSearchPicture::CWebSearchPicture(QWebFrame *frame, const QPoint &point)
{
    const CWebSearchLayers::sFound found = CWebSearchLayers::find(frame, point);
    m_link = found.front.linkUrl();
    if (!found.background.isNull()) {
        m_element = found.background;
        m_pictureElement = true;
        if (!found.backgroundMissing)
            m_drawn = found.background;
        return;
    }
    take(found.picture);
}

CWebSearchPicture::CWebSearchPicture(const QWebHitTestResult &hit)
{
    m_link = hit.linkUrl();
    take(hit);
}

void CWebSearchPicture::take(const QWebHitTestResult &hit)
{
    const QWebElement element = hit.element();
    m_element = element;
    m_pictureElement = isTag(element, "img");
    m_decoded = hit.pixmap();
    if (!m_decoded.isNull())
        return;
    const QUrl address = hit.imageUrl();
    if ((m_pictureElement || isTag(element, "input")) && !address.isEmpty()) {
        if (CWebSearchSvgPictures::hasArrived(address))
            m_drawn = element;
        return;
    }
    m_drawn = svgRoot(element);
}

QImage CWebSearchPicture::image() const
{
    if (!m_decoded.isNull()) {
        const QImage decoded = m_decoded.toImage();
        if (!decoded.hasAlphaChannel())
            return decoded;
        if (!showsAnything(decoded))
            return QImage();
        QImage picture(decoded.size(), QImage::Format_RGB32);
        picture.fill(backdrop(m_element));
        QPainter painter(&picture);
        painter.drawImage(0, 0, decoded);
        painter.end();
        return picture;
    }
    if (!m_drawn.isNull())
        return draw(m_drawn);
    return QImage();
}

QColor CWebSearchPicture::backdrop(const QWebElement &element)
{
    QWebElement current = element;
    for (int depth = 0; depth < kMaxAncestors && !current.isNull(); ++depth, current = current.parent()) {
        const QColor colour = opaqueColour(computed(current, "background-color"));
        if (colour.isValid())
            return colour;
    }
    return Qt::white;
}

QImage CWebSearchPicture::draw(const QWebElement &element, int maxSide)
{
    if (element.isNull() || maxSide < 1)
        return QImage();
    const QRect box = element.geometry();
    if (box.isEmpty())
        return QImage();
    clearSelection(element);
    const QWebElement root = paintRoot(element);
    const QRect shown = shownBox(element, root, box);
    const double scale = qMin(1.0, double(maxSide) / qMax(shown.width(), shown.height()));
    return drawArea(root, shown, scale, backdrop(element)).convertToFormat(QImage::Format_RGB32);
}
