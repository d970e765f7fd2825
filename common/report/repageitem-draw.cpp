// Drawing of placed objects: frames, pictures, texts, shapes, record fields,
// labels, record pictures, block references and barcodes.
#include "report/repageitem.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "collection/storage.h"
#include "report/drawmode.h"
#include "report/repage.h"
#include "report/reportmath.h"
#include "report/reporttext.h"
#include "report/richtextrenderer.h"
#include "report/style.h"

namespace {

// Used for what the page view adds around the content: slot numbers, block numbers and block
// outlines.
const QColor kMarkColor(50, 50, 50);
const char kHighlightColor[] = "#F6CA29";

// The width is in the painter's own units, so these lines grow with the zoom, unlike those of
// cosmeticPen().
QPen solidPen(const QColor &color, double width = 1)
{
    return QPen(QBrush(color), width, Qt::SolidLine);
}

// A one-device-pixel pen, whatever the zoom.
QPen cosmeticPen(const QColor &color)
{
    QPen pen(color, 0, Qt::SolidLine);
    pen.setCosmetic(true);
    return pen;
}

QFont arial(int points)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(points);
    return font;
}

// Tests for finite values as well as positive ones, because callers divide by these sides or
// truncate them to int, and neither works with an infinity or NaN.
bool usableBox(double w, double h)
{
    return std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0;
}

// The pictures of an Icon field side by side on a transparent strip, 1 pixel
// apart and centred on the tallest one.
QImage composeIcons(const QList<QImage> &pictures)
{
    // One pixel for each picture's gap plus two for the margins, summed in 64 bits so that many
    // wide pictures cannot overflow. Pictures 10 and 20 wide give 2 + 2 + 30 = 34: they are drawn
    // at x = 1 and x = 12, and the last one ends at column 31.
    qint64 width = pictures.size() + 2;
    int tallest = 0;
    for (const QImage &picture : pictures) {
        width += picture.width();
        tallest = std::max(tallest, picture.height());
    }
    // A strip too large in either direction gives a null image, which drawIcons() takes as nothing
    // to draw.
    if (width > 32767 || tallest + 2 > 32767)
        return QImage();
    QImage strip(int(width), tallest + 2, QImage::Format_ARGB32);
    if (strip.isNull())
        return strip;
    // A new QImage holds undefined pixels, so the strip has to be cleared before anything is
    // painted on it.
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    int x = 1;
    for (const QImage &picture : pictures) {
        // The 1 is the top margin. With a tallest picture of 20, one of height 10 starts at 10 - 5
        // + 1 = 6 and covers rows 6 to 15 of the 22.
        painter.drawImage(x, int(tallest / 2.0 - picture.height() / 2.0 + 1), picture);
        x += picture.width() + 1;
    }
    return strip;
}

} // namespace

// Enters the item's own coordinates, then hands over to the code for its kind, which can therefore
// treat its box as (0, 0, w, h). A frame calls this method again for its child. An unknown kind
// draws nothing.
void CREPageItem::draw(QPainter *painter, CDrawMode *mode, CStyle *style,
                       CDataFile::sFormulaElement *highlight, bool highlightOn)
{
    if (!painter || !mode || !style)
        return;
    painter->save();
    // Combined with the painter's transform rather than replacing it: a child's transform is thus
    // relative to its frame, and the frame's to the page.
    painter->setTransform(transform, true);
    // This changes the item's own font, not a copy, so the helpers called below draw with the same
    // strategy.
    font.setStyleStrategy(QFont::PreferAntialias);
    const double w = size.width();
    const double h = size.height();

    switch (kind) {
    case KindFrame:
        drawFrame(painter, mode, style, highlight, highlightOn);
        break;
    case KindPicture:
        if (!image.isNull())
            painter->drawImage(QRectF(0, 0, w, h), image);
        break;
    case KindText:
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->setPen(solidPen(color));
        // Older files' text stands in the middle of its box.
        CReportText::draw(painter, QRectF(0, 0, w, h), font, Qt::AlignCenter, text, false);
        break;
    case KindShape:
        painter->fillPath(shape, QBrush(color));
        // Tested before the width is truncated: 0 means no outline at all, while 0.5 becomes 0 for
        // the pen and still draws a thin line. A pen style outside Qt's simple line styles falls
        // back to a solid line.
        if (penWidth > 0) {
            // Truncated: a width below 1 is Qt's one-device-pixel pen.
            const int style = (penStyle >= Qt::NoPen && penStyle <= Qt::DashDotDotLine) ? penStyle : Qt::SolidLine;
            painter->strokePath(shape, QPen(QBrush(penColor), truncToInt(penWidth), Qt::PenStyle(style)));
        }
        break;
    case KindRecordField:
        drawRecordField(painter, mode, style, highlight, highlightOn);
        break;
    case KindLabel:
        drawLabel(painter, mode, style);
        break;
    case KindImageList:
        drawImageList(painter, mode, style);
        break;
    case KindBlock:
        drawBlockReference(painter, mode, style);
        break;
    case KindIcon:
        drawIcons(painter, mode, style);
        break;
    case KindBarcode:
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        placePicture(painter, drawBarcode(text, barcodeType, color));
        break;
    default:
        break;
    }
    // Also undoes the clip, pen, font and opacity that the helpers leave changed, so they need not
    // restore these themselves.
    painter->restore();
}

// Draws the child inside the outline, then the border on top of it. The outline is in the frame's
// coordinates, which draw() has already set up.
void CREPageItem::drawFrame(QPainter *painter, CDrawMode *mode, CStyle *style,
                            CDataFile::sFormulaElement *highlight, bool highlightOn)
{
    if (!child)
        return;
    // A stroke lies half on each side of its path, so clipping a shape whose edge runs along the
    // outline would cut away the outer half of its line.
    if (child->kind != KindShape)
        painter->setClipPath(shape, Qt::IntersectClip);
    // Has to be set before the child is drawn, because drawRichText() checks the child's own
    // renderScale and not the frame's.
    child->renderScale = renderScale;
    child->draw(painter, mode, style, highlight, highlightOn);

    // The border is centred on the outline too, so with the clip still on only its inner half
    // would show.
    painter->setClipping(false);
    // The border belongs to the content item, not to the frame item. Without one, the page view
    // can show a boundary line instead, but output with data never does.
    if (child->frame != 0)
        painter->strokePath(shape, solidPen(child->frameColor));
    else if (!mode->withData && mode->boundaries)
        painter->strokePath(shape, solidPen(style->page.boundaryColor));
}

void CREPageItem::drawTextBox(QPainter *painter, const QRectF &box)
{
    CReportText::draw(painter, box, font, alignment, text, true);
}

// A preview and a print with data both show the value through drawRichText(). Only the page view
// without data returns early, with the field icon and plain text.
void CREPageItem::drawRecordField(QPainter *painter, CDrawMode *mode, CStyle *style,
                                  CDataFile::sFormulaElement *highlight, bool highlightOn)
{
    painter->setFont(font);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setPen(solidPen(color));
    if (!mode->preview) {
        // Printed text is laid out at 6 times the resolution, then scaled down.
        renderScale = 6;
        if (!mode->withData) {
            painter->drawImage(QPointF(0, 0), style->page.dataFieldIcon);
            // The text starts 18 units in to leave room for the icon, and the width shrinks by the
            // same 18 so that the right edge stays on the frame.
            drawTextBox(painter, QRectF(18, 0, size.width() - 18, size.height()));
            return;
        }
    }
    drawRichText(painter, mode, highlight, highlightOn);
}

void CREPageItem::drawLabel(QPainter *painter, CDrawMode *mode, CStyle *style)
{
    painter->setFont(font);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setPen(solidPen(color));
    const double w = size.width();
    const double h = size.height();
    // Static text is tested first, so it looks the same in each mode. A label that is not static
    // gets the icon in the page view and plain text otherwise.
    if (staticText) {
        drawTextBox(painter, QRectF(2, 2, w - 3, h - 3));
    } else if (!mode->preview && !mode->withData) {
        painter->drawImage(QPointF(0, 0), style->page.dataFieldTitleIcon);
        drawTextBox(painter, QRectF(18, 0, w - 18, h));
    } else {
        drawTextBox(painter, QRectF(1, 0, w - 2, h));
    }
}

// Without data a placeholder and the slot number stand for the picture. With data the picture
// comes from the storage by pictureId, and a negative id draws nothing.
void CREPageItem::drawImageList(QPainter *painter, CDrawMode *mode, CStyle *style)
{
    painter->setFont(arial(36));
    painter->setPen(solidPen(kMarkColor));
    QImage picture;
    if (!mode->withData) {
        picture = style->page.picturePlaceholder;
    } else if (pictureId >= 0) {
        // The file of the current drawing run takes precedence over the one the item was created
        // with.
        CDataFile *source = mode->file ? mode->file : file;
        if (source && source->storage)
            picture = source->storage->getImage(pictureId);
    }
    if (!picture.isNull()) {
        // 0 draws the picture at its own size from the top left corner, 1 scales it into the box.
        // Any other value draws nothing.
        if (fit == 0)
            painter->drawImage(QPointF(0, 0), picture);
        else if (fit == 1)
            placePicture(painter, picture);
    }
    // Slots count from 0 but are shown from 1. The sum is made in 64 bits, so the largest int does
    // not overflow.
    if (!mode->withData)
        painter->drawText(QRectF(0, 0, size.width(), size.height()), Qt::AlignLeft | Qt::AlignTop,
                          QString::number(qint64(slot) + 1));
}

void CREPageItem::drawBlockReference(QPainter *painter, CDrawMode *mode, CStyle *style)
{
    const QRectF box(0, 0, size.width(), size.height());
    if (!mode->withData) {
        painter->setPen(cosmeticPen(kMarkColor));
        if (blockThumbnail && !blockThumbnail->isNull()) {
            // Only the thumbnail is faded. Opacity goes back to full before the number is drawn,
            // so that it stays readable on top.
            painter->setOpacity(0.8);
            painter->drawImage(box, *blockThumbnail);
            painter->setOpacity(1.0);
        }
        painter->setFont(blockNumberFont());
        painter->drawText(blockNumberBox(), Qt::AlignCenter, QStringLiteral("#") + QString::number(qint64(order) + 1));
        // drawFrame() strokes a border only when this value is not 0, so the outline here covers
        // the other case and the block can be seen either way.
        if (frame == 0) {
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(box);
        }
        return;
    }
    if (!blockPage || recordMark < 0)
        return;
    if (blockPage->isDrawing()) {
        // The block is already being drawn further up (a block placed in
        // itself, or two blocks placing each other): its outline only.
        painter->setPen(cosmeticPen(kMarkColor));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(box);
        return;
    }
    // The page is borrowed and keeps the values of its last use, so record and page number are set
    // before each draw. They must precede prefillData(), which must precede draw().
    blockPage->recordIndex = recordIndex;
    blockPage->pageNumber = pageNumber;
    blockPage->prefillData();
    blockPage->draw(painter, mode, style, false);
}

QFont CREPageItem::blockNumberFont() const
{
    // As high as the old 24 points on the screen, less in a low frame.
    const double h = size.height();
    // A height of 40 gives 18 pixels and a height of 100 gives the limit of 32. For a height of 10
    // the result is 4, which the lower limit below raises to 6.
    const double pixels = std::isfinite(h) ? std::min(32.0, h * 0.45) : 32.0;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(std::max(6, int(pixels)));
    return font;
}

// Measures the number in the font it is drawn with and tries the four corners clockwise from the
// top left. A label that does not fit inside the frame, or a missing thumbnail, gives the top left
// corner.
QRectF CREPageItem::blockNumberBox() const
{
    const QFontMetricsF metrics(blockNumberFont());
    const QString number = QStringLiteral("#") + QString::number(qint64(order) + 1);
    const double w = size.width();
    const double h = size.height();
    const QSizeF label(metrics.horizontalAdvance(number) + 4, metrics.height());
    if (!usableBox(w, h) || label.width() >= w || label.height() >= h)
        return QRectF(QPointF(0, 0), label);
    const QRectF corners[] = {QRectF(QPointF(0, 0), label),
                              QRectF(QPointF(w - label.width(), 0), label),
                              QRectF(QPointF(w - label.width(), h - label.height()), label),
                              QRectF(QPointF(0, h - label.height()), label)};
    const QImage *thumb = blockThumbnail;
    if (!thumb || thumb->isNull())
        return corners[0];
    // The thumbnail is the block drawn over the whole frame: the corner with
    // the least ink in it (one pixel around counted too), the first that has
    // none.
    const double sx = thumb->width() / w;
    // Thumbnail pixels per frame unit. The two axes are scaled separately because the thumbnail is
    // stretched over the whole frame.
    const double sy = thumb->height() / h;
    int best = 0;
    // -1 means that no corner has been counted yet, so the first one is always taken.
    qint64 leastInk = -1;
    for (int c = 0; c < 4; ++c) {
        // At scale 1 a label from 10.5 to 30.5 touches pixels 10 to 30. Starting at 10 - 1 = 9
        // with a width of 20 + 3 = 23 covers 9 to 31, one pixel more on each side. The
        // intersection keeps pixel() inside the image.
        const QRect area = QRect(int(std::floor(corners[c].left() * sx)) - 1,
                                 int(std::floor(corners[c].top() * sy)) - 1,
                                 int(std::ceil(corners[c].width() * sx)) + 3,
                                 int(std::ceil(corners[c].height() * sy)) + 3)
                               .intersected(thumb->rect());
        qint64 ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb pixel = thumb->pixel(x, y);
                // Nearly transparent and light pixels do not count, since a number on top of them
                // can still be read.
                if (qAlpha(pixel) > 64 && qGray(pixel) < 200)
                    ++ink;
            }
        }
        // The strict comparison keeps the earlier corner when two have the same amount of ink.
        if (leastInk < 0 || ink < leastInk) {
            leastInk = ink;
            best = c;
        }
        if (ink == 0)
            break;
    }
    return corners[best];
}

// With data, pictureNumber 0 shows the record's pictures side by side and a positive number shows
// a single one, counted from 1. A negative number shows none.
void CREPageItem::drawIcons(QPainter *painter, CDrawMode *mode, CStyle *style)
{
    painter->setFont(arial(36));
    painter->setPen(solidPen(kMarkColor));
    QImage picture;
    if (!mode->withData) {
        picture = style->page.picturePlaceholder;
    } else if (recordIndex != -1 && iconSource && !iconSource->isEmpty()) {
        if (pictureNumber == 0)
            picture = composeIcons(*iconSource);
        else if (pictureNumber > 0)
            picture = iconSource->at(std::min(pictureNumber, iconSource->size()) - 1);
    }
    if (picture.isNull())
        return;
    if (fit == 1)
        placePicture(painter, picture);
    else if (fit == 0)
        painter->drawImage(QPointF(0, 0), picture);
}

// Scales the picture to the box and puts it at the top edge; alignment only decides the horizontal
// place. It is compared as a whole value, so anything but plain left, right or horizontal centre
// draws nothing.
void CREPageItem::placePicture(QPainter *painter, const QImage &picture)
{
    const double w = size.width();
    const double h = size.height();
    if (picture.isNull() || !usableBox(w, h))
        return;
    int offX = 0;
    int offY = 0;
    const double scale = calcFitScale(picture.width(), picture.height(), truncToInt(w), truncToInt(h), offX, offY);
    if (!(scale > 0) || !std::isfinite(scale))
        return;
    // A side never falls below one pixel: a picture of 1000 x 2 at scale 0.1 is drawn as 100 x 1
    // instead of vanishing.
    const int pw = std::max(1, truncToInt(picture.width() * scale));
    const int ph = std::max(1, truncToInt(picture.height() * scale));
    int x = 0;
    if (alignment == Qt::AlignLeft)
        x = 0;
    else if (alignment == Qt::AlignRight)
        x = truncToInt(w - pw);
    else if (alignment == Qt::AlignHCenter)
        x = offX;
    else
        return;
    painter->drawImage(QRect(x, 0, pw, ph), picture);
}

// The condition must not be null; drawRichText() tests that first. It matches if its texts contain
// the field's id, or if its field index leads to a field with that id.
bool CREPageItem::highlightsField(const CDataFile::sFormulaElement *condition) const
{
    if (!fieldId.isEmpty() && condition->texts.contains(fieldId))
        return true;
    // The index is checked against the current field list before it is used, so one out of range
    // simply does not match.
    return file && condition->field >= 0 && condition->field < file->doc.fields.size()
           && file->doc.fields.at(condition->field).fieldId == fieldId;
}

// Turns the text into HTML, lays it out in a box enlarged by s and draws it scaled back down.
// renderScale only decides here whether anything is drawn; the layout itself uses s.
void CREPageItem::drawRichText(QPainter *painter, CDrawMode *mode,
                               CDataFile::sFormulaElement *highlight, bool highlightOn)
{
    if (!(renderScale > 0) || !std::isfinite(renderScale) || !usableBox(size.width(), size.height()))
        return;
    // Laid out at the one scale of every other report text, whatever the
    // scale drawn at: the font's pixel size, its rounded ascent and descent
    // and so the lines that fit are then the same on the screen, in a card
    // and on a printed page, and the same as the sizes measured for it.
    const double s = CReportText::kLayoutScale;
    const QSize box(truncToInt(size.width() * s), truncToInt(size.height() * s));
    if (box.width() <= 0 || box.height() <= 0)
        return;

    // The font at its real size on the page, whatever the resolution of the
    // picture drawn on.
    const QFont scaled = CReportText::pageFont(font, s);

    // A copy, so that cutting it for the preview leaves the item's text whole.
    QString shown = text;
    if (mode->preview) {
        // Only what the box can hold (plus a margin) is laid out.
        const QFontMetrics metrics(scaled);
        const int dot = std::max(1, metrics.horizontalAdvance(QLatin1Char('.')));
        const int line = std::max(1, metrics.lineSpacing());
        // The full stop is a narrow character, so the estimate leans high. A box of 600 x 200 with
        // a dot of 5 and lines of 30 gives 120 * 7 + 200 = 1040 characters.
        const qint64 n = qint64(box.width() / dot) * (box.height() / line + 1) + 200;
        if (n < shown.size())
            shown.truncate(int(n));
    }

    // The value is escaped first; the search mark then goes around the text
    // only, never into the markup.
    QString html = CDataFile::styleToHtml(shown, scaled, color, alignment);
    // A null highlight marks the text of any field; otherwise only fields named by the condition
    // are marked.
    if (highlightOn && (!highlight || highlightsField(highlight)))
        html = CDataFile::addFilterSelectBackground(file, html, QString::fromLatin1(kHighlightColor));

    painter->save();
    // Undoes the enlargement, so that the box in layout pixels lands on the item's size in page
    // units.
    painter->scale(1 / s, 1 / s);
    CRichTextRenderer::render(painter, html, scaled, color, box);
    painter->restore();
}
