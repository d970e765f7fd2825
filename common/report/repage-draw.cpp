// Drawing a page, its thumbnail, and binding a record to its objects.
#include "report/repage.h"

#include <QDate>
#include <QPainter>

#include <climits>
#include <cmath>

#include "platform/systemsources.h"
#include "report/drawmode.h"
#include "report/repageitem.h"
#include "report/reportmath.h"

namespace {

// More grid lines than this are not drawn (a damaged page size).
const int kMaxGridLines = 20000;

const int kThumbnailBox = 256;

// Whether a page side can be cast to int and still cover at least one unit; NaN and infinity fail.
bool drawableSide(double side)
{
    return std::isfinite(side) && side >= 1 && side <= double(INT_MAX);
}

// Marks a page as being drawn for the length of one draw.
class CDrawingMark
{
public:
    // Raised here and lowered by the destructor, so the flag is cleared on whichever path draw()
    // is left.
    explicit CDrawingMark(bool &flag) : m_flag(flag) { m_flag = true; }
    ~CDrawingMark() { m_flag = false; }

private:
    bool &m_flag;
};

} // namespace

// Modes 1 and 2 need a picture: without one they fall through to the plain colour, as any other
// mode except -1 does. Mode 1 paints the picture unscaled from the top left corner, mode 2
// stretches it over the sheet.
void CREPage::drawBackground(QPainter *painter)
{
    const QRectF sheet(0, 0, width, height);
    if (backgroundMode == -1)
        return;
    if (backgroundMode == 1 && !backgroundImage.isNull())
        painter->drawImage(QPointF(0, 0), backgroundImage);
    else if (backgroundMode == 2 && !backgroundImage.isNull())
        painter->drawImage(sheet, backgroundImage);
    else
        painter->fillRect(sheet, backgroundColor);
}

void CREPage::drawGrid(QPainter *painter, CDrawMode *mode)
{
    const double stepX = mode->gridStepX;
    const double stepY = mode->gridStepY;
    // Written as a negated test so that a NaN step is refused too. A step above 1 also guarantees
    // that the loops below advance.
    if (!(stepX > 1 && stepY > 1) || !std::isfinite(width) || !std::isfinite(height))
        return;
    if (width / stepX > kMaxGridLines || height / stepY > kMaxGridLines)
        return;
    QPen pen(QColor(222, 222, 222), 1);
    // A cosmetic pen stays one device pixel wide at any zoom.
    pen.setCosmetic(true);
    painter->setPen(pen);
    // Starts one step in and stops short of the far edge, so the sheet's own edges get no line: a
    // height of 1188 with a step of 10 gives 118 lines, from 10 to 1180.
    for (double y = stepY; y < height; y += stepY)
        painter->drawLine(QPointF(0, y), QPointF(width, y));
    for (double x = stepX; x < width; x += stepX)
        painter->drawLine(QPointF(x, 0), QPointF(x, height));
}

// Paints from back to front: white sheet, background, grid, then the items in list order. The
// guard comes before save(), so a refused call leaves the painter untouched.
void CREPage::draw(QPainter *painter, CDrawMode *mode, CStyle *pageStyle, bool whiteSheet)
{
    if (!painter || !mode || m_drawing)
        return;
    CDrawingMark mark(m_drawing);
    painter->save();
    if (whiteSheet) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::white);
        painter->drawRect(QRectF(0, 0, width, height));
    }
    drawBackground(painter);
    drawGrid(painter, mode);
    painter->setRenderHint(QPainter::Antialiasing);
    // Replaces the clip the painter came with, so that items are cut off at the page edge;
    // restore() below brings the old one back.
    painter->setClipRect(QRect(0, 0, truncToInt(width), truncToInt(height)), Qt::ReplaceClip);
    for (CREPageItem *item : items) {
        item->renderScale = renderScale;
        item->draw(painter, mode, pageStyle, highlight, highlightOn);
    }
    painter->restore();
}

QTransform CREPage::targetTransform(double pageWidth, double pageHeight, const QRectF &target, bool *ok)
{
    // The smaller ratio keeps the whole page inside target, and the rest is split evenly on both
    // sides. A page of 840 x 1188 in a target of 420 x 600 gets min(0.5, 0.505) = 0.5, is 420 x
    // 594 there and starts 3 below the top.
    const double s = std::min(target.width() / pageWidth, target.height() / pageHeight);
    const bool usable = std::isfinite(s) && s > 0;
    if (ok)
        *ok = usable;
    if (!usable)
        return QTransform();
    const double ox = cround((target.width() - pageWidth * s) / 2, 5);
    const double oy = cround((target.height() - pageHeight * s) / 2, 5);
    return QTransform(s, 0, 0, s, target.x() + ox, target.y() + oy);
}

void CREPage::draw(QPainter *painter, QRectF target, CDrawMode *mode, CStyle *pageStyle, bool whiteSheet)
{
    if (!painter)
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    bool ok = false;
    const QTransform mapping = targetTransform(width, height, target, &ok);
    if (!ok)
        return; // a page without area has nothing to show
    painter->save();
    // Replaces the painter's transform instead of adding to it, which is why target counts in
    // device coordinates.
    painter->setTransform(mapping);
    draw(painter, mode, pageStyle, whiteSheet);
    painter->restore();
}

void CREPage::generateThumbnail(bool border)
{
    QSize thumbSize(1, 1);
    const bool drawable = drawableSide(width) && drawableSide(height);
    if (drawable) {
        int offX = 0;
        int offY = 0;
        const double s = calcFitScale(int(width), int(height), kThumbnailBox, kThumbnailBox, offX, offY);
        // A long, narrow page can truncate to 0 pixels on its short side; at least 1 is kept
        // because a null image cannot be painted on.
        thumbSize = QSize(std::max(1, truncToInt(width * s)), std::max(1, truncToInt(s * height)));
    }
    // The image is kept while its size stays the same. A change of size deletes it, so a pointer
    // to the old thumbnail must not be held across this call.
    if (!thumbnail || thumbnail->size() != thumbSize) {
        delete thumbnail;
        thumbnail = new QImage(thumbSize, QImage::Format_ARGB32);
    }
    thumbnail->fill(Qt::white);
    if (!drawable)
        return; // a blank thumbnail for a page without a usable size

    QPainter painter(thumbnail);
    CDrawMode mode(true, false, true, file);
    draw(&painter, QRectF(0, 0, thumbSize.width(), thumbSize.height()), &mode, style, true);
    if (border) {
        painter.resetTransform();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setClipping(false);
        painter.setBrush(Qt::NoBrush);
        QPen pen(Qt::black, 1);
        pen.setCosmetic(true);
        painter.setPen(pen);
        // A one pixel outline reaches one pixel beyond the rectangle's size, hence the - 1: for
        // 256 pixels it covers columns 0 to 255.
        painter.drawRect(QRect(0, 0, thumbSize.width() - 1, thumbSize.height() - 1));
    }
}

// Relies on prefillData for a file and a record that are not null. What it cannot resolve differs
// by kind: texts with an unknown field keep what they had, while pictures are reset.
void CREPage::bindItem(CREPageItem *content, const CDataFile::slinedata *record)
{
    const int field = file->indexByFieldID(content->fieldId);
    const bool known = field >= 0 && field < file->doc.fields.size();
    const int type = known ? file->doc.fields.at(field).type : -1;
    switch (content->kind) {
    case CREPageItem::KindRecordField:
    case CREPageItem::KindBarcode:
        if (known)
            content->text = file->fieldToText(record, field, true);
        break;
    case CREPageItem::KindLabel:
        if (content->fieldId == QLatin1String("#pagenumber")) {
            content->text = QString::number(pageNumber);
        } else if (content->fieldId == QLatin1String("#date")) {
            // The date is taken after the change to local time: at 23:30 UTC, two hours ahead of
            // UTC, the card already shows the next day.
            const QDate today = CSystemSources::currentDateTimeUtc().toLocalTime().date();
            content->text = CDataFile::dateToString(today.year(), today.month(), today.day(),
                                                    file->doc.docSettings.dateFormat);
        } else if (content->fieldId == QLatin1String("#dbname")) {
            content->text = file->doc.title;
        } else if (known) {
            content->text = file->doc.fields.at(field).title;
        }
        break;
    case CREPageItem::KindImageList: {
        // Cleared first so that the picture of a record bound earlier does not linger when this
        // one has none in the slot; slot 2 of a list of two pictures stays at -1.
        content->pictureId = -1;
        // A record may hold fewer values than the file has fields, so the index is tested against
        // the record as well.
        if (type != CDataFile::DT_IMAGELIST || field >= record->values.size())
            break;
        const SDTImageList *list = record->values.at(field).imageList();
        if (list && content->slot >= 0 && content->slot < list->images.size())
            content->pictureId = list->images.at(content->slot).id;
        break;
    }
    case CREPageItem::KindIcon:
        if (type == CDataFile::DT_ICON) {
            content->recordIndex = recordIndex;
            // Points into this page's own lists, so the content must not use it after the page is
            // gone. The choice is made now: pictures have to be set before binding.
            content->iconSource = iconPictures.isEmpty() ? &placeholderPictures : &iconPictures;
        } else {
            content->recordIndex = -1;
        }
        break;
    default:
        break;
    }
}

void CREPage::prefillData()
{
    // Without a valid record nothing is bound, not even the page number or date labels; the
    // contents keep their earlier values.
    if (!file || recordIndex < 0 || recordIndex >= file->doc.items.size() || items.isEmpty())
        return;
    const CDataFile::slinedata *record = file->doc.items.at(recordIndex);
    if (!record)
        return;
    for (CREPageItem *frame : items) {
        if (frame->child)
            bindItem(frame->child, record);
    }
}
