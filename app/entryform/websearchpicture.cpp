#include "entryform/websearchpicture.h"

#include <QPainter>
#include <QWebHitTestResult>

#include "entryform/websearchsvgpictures.h"

namespace {
// Parents looked at for the <svg> element that holds a shape.
constexpr int kMaxDepth = 64;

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
}

CWebSearchPicture::CWebSearchPicture(const QWebHitTestResult &hit)
{
    const QWebElement element = hit.element();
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
    if (!m_decoded.isNull())
        return m_decoded.toImage();
    if (!m_drawn.isNull())
        return draw(m_drawn);
    return QImage();
}

QImage CWebSearchPicture::draw(const QWebElement &element, int maxSide)
{
    const QSize shown = element.geometry().size();
    if (shown.isEmpty() || maxSide < 1)
        return QImage();
    const double scale = qMin(1.0, double(maxSide) / qMax(shown.width(), shown.height()));
    const QSize size = QSize(qRound(shown.width() * scale), qRound(shown.height() * scale)).expandedTo(QSize(1, 1));
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    QWebElement drawn = element;
    drawn.render(&painter);
    painter.end();
    return picture.convertToFormat(QImage::Format_ARGB32);
}
