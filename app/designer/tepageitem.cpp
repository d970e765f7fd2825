/*
 * Draws one item of the designer's page: either a title, painted as plain text, or a field,
 * painted as a picture of a sample editor with the field's name on a chip over it. setType() and
 * resizes lead to renderPreview(), which takes the picture from the cache, when one is set, or
 * renders a sample widget into it. Painting then uses only m_preview, and chipRect() reads its
 * pixels to find a free spot for the name. The eight resize handles are siblings of the item on
 * the page, so the item itself must show, hide, move and delete them.
 */
#include "designer/tepageitem.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>

#include "collection/datafile.h"
#include "designer/tepageitemhandle.h"
#include "designer/tesamplecache.h"
#include "dialogs/categorymanager.h"
#include "widgets/combobox.h"
#include "fieldeditors/fieldeditorfactory.h"
#include "widgets/lineedit.h"
#include "fieldeditors/ratingwidget.h"
#include "settings/translate.h"

namespace {
const char kStyleMarker[] = "/*STYLE_MOD*/";
// Room between the chip and what the sample draws beside it.
const int kChipGap = 2;

// The columns of the picture's rows top..bottom where the picture draws
// something: a pixel that stands out from the band's commonest shade (text,
// a border, an arrow). Transparent pixels show the canvas and draw nothing.
QVector<bool> inkColumns(const QImage &picture, int top, int bottom)
{
    QVector<bool> ink(picture.width(), false);
    top = qMax(0, top);
    bottom = qMin(picture.height() - 1, bottom);
    if (picture.isNull() || top > bottom)
        return ink;
    int shades[256] = {};
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            if (qAlpha(pixel) >= 128)
                ++shades[qGray(pixel)];
        }
    // Opaque pixels vote by grey shade: on a tie white wins, then the darkest shade, and with no
    // votes white stays.
    int background = 255;
    for (int g = 0; g < 256; ++g)
        if (shades[g] > shades[background])
            background = g;
    for (int x = 0; x < picture.width(); ++x)
        for (int y = top; y <= bottom && !ink[x]; ++y) {
            const QRgb pixel = picture.pixel(x, y);
            // On a white band (255) a shade of 190 is ink and 191 is not; one such pixel marks the
            // whole column.
            ink[x] = qAlpha(pixel) >= 128 && qAbs(qGray(pixel) - background) > 64;
        }
    return ink;
}
}

CTEPageItem::CTEPageItem(QWidget *parent, CAppSettings *settings, CDataFile *dataFile, bool isTitle)
    : QWidget(parent),
      m_type(-1),
      m_isTitle(isTitle),
      m_selected(false),
      m_text(QString("")),
      m_fieldId(QString("")),
      m_sample(nullptr),
      m_align(0),
      m_defaultColor(false),
      m_settings(settings),
      m_dataFile(dataFile),
      m_cache(nullptr)
{
    setAutoFillBackground(false);
    // The index is the handle type as well, and updateGeometry() places the handles by the same
    // index, so both orders must match.
    for (int i = 0; i < 8; ++i)
        m_handles[i] = new CTEPageItemHandle(this, CTEPageItemHandle::Type(i));
}

CTEPageItem::~CTEPageItem()
{
    for (CTEPageItemHandle *&handle : m_handles) {
        delete handle;
        handle = nullptr;
    }
    deleteWidgetByType(m_sample, m_type);
    m_sample = nullptr;
}

bool CTEPageItem::hasSample(int type)
{
    CFieldEditorFactory factory(nullptr, nullptr, nullptr);
    factory.m_samples = true;
    return factory.hasEditor(type);
}

void CTEPageItem::setType(int type)
{
    if (type == m_type)
        return;
    // The old sample goes while m_type still names its type, because deleteWidgetByType() decides
    // by it.
    if (m_type >= 0) {
        deleteWidgetByType(m_sample, m_type);
        m_sample = nullptr;
    }
    m_type = type;
    m_preview = QImage();
    renderPreview();
}

QWidget *CTEPageItem::createWidgetFromType(int type)
{
    CFieldEditorFactory factory(m_dataFile, m_settings, m_dataFile ? m_dataFile->storage : nullptr);
    factory.m_samples = true;
    QWidget *sample =
        factory.create(type, -1, Qt::Alignment(m_align), m_defaultColor ? QColor() : m_color, nullptr);
    if (!sample)
        return nullptr;
    sample->resize(size());

    // The field's editor font and colour enter the role's sheet at its marker.
    QString sheet = sample->styleSheet();
    sheet.replace(QLatin1String(kStyleMarker), m_styleMod);
    sample->setStyleSheet(sheet);

    // The casts are unchecked: each case relies on the widget class the factory creates for that
    // type, so the two must change together.
    switch (type) {
    case CDataFile::DT_NUMBER:
        static_cast<QLineEdit *>(sample)->setText(QStringLiteral("1.1"));
        break;
    case CDataFile::DT_INTEGER:
        static_cast<QLineEdit *>(sample)->setText(QStringLiteral("1"));
        break;
    case CDataFile::DT_STRING:
        static_cast<QLineEdit *>(sample)->setText(QStringLiteral("Text"));
        break;
    case CDataFile::DT_TEXT:
        static_cast<QPlainTextEdit *>(sample)->insertPlainText(
            QStringLiteral("Multiline text\r\nWith external hyperlinks"));
        break;
    case CDataFile::DT_CATEGORY:
    case CDataFile::DT_FIXEDCATEGORY:
        static_cast<CComboBox *>(sample)->m_line->setText(QStringLiteral("Category"));
        break;
    case CDataFile::DT_TAGS: {
        const QString tag = CTranslate::t("Tag");
        static_cast<CCategoryManager *>(sample)->setCategories(
            {tag + QStringLiteral(" 1"), tag + QStringLiteral(" 2"), tag + QStringLiteral(" 3")},
            {0, 2});
        break;
    }
    case CDataFile::DT_RATING: {
        CRatingWidget *rating = static_cast<CRatingWidget *>(sample);
        rating->m_starColor = m_color;
        rating->m_fixedGreen = m_defaultColor;
        rating->m_starCount = 10;
        rating->update();
        break;
    }
    default:
        break;
    }
    return sample;
}

void CTEPageItem::deleteWidgetByType(QWidget *widget, int type)
{
    if (widget && hasSample(type))
        delete widget;
}

QImage CTEPageItem::genWidgetPreview(QWidget *widget, int type)
{
    if (!widget)
        return QImage();
    if (type != CDataFile::DT_TEXT)
        widget->setAttribute(Qt::WA_TranslucentBackground);
    widget->setAutoFillBackground(false);
    QImage picture(widget->size(), QImage::Format_ARGB32);
    // Parts the widget leaves unpainted stay transparent, and inkColumns() counts them as free.
    picture.fill(Qt::transparent);
    widget->render(&picture, QPoint(0, 0), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return picture;
}

void CTEPageItem::renderPreview()
{
    // A title draws its text itself and an empty size has no pixels, so neither needs a picture.
    if (m_isTitle || !hasSample(m_type) || size().isEmpty()) {
        m_preview = QImage();
        return;
    }
    // The key must name each input that changes the picture; one left out would bring back a
    // picture made with another value.
    const QString key = CTESampleCache::key(
        m_type, size(), m_styleMod, m_align, m_defaultColor, m_color,
        m_dataFile ? m_dataFile->doc.docSettings.dateFormat : QString());
    if (m_cache) {
        const QImage cached = m_cache->find(key);
        if (!cached.isNull()) {
            m_preview = cached;
            return;
        }
    }
    // Built only when the cache gave no picture, then kept for later calls, which just resize it;
    // style, alignment and colour go in when it is built.
    if (!m_sample)
        m_sample = createWidgetFromType(m_type);
    if (!m_sample) {
        m_preview = QImage();
        return;
    }
    m_sample->resize(size());
    m_preview = genWidgetPreview(m_sample, m_type);
    if (m_cache)
        m_cache->insert(key, m_preview);
}

void CTEPageItem::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
    // The handles lie beside the item on the page, so raising them keeps them above neighbouring
    // items.
    for (CTEPageItemHandle *handle : m_handles) {
        if (selected) {
            handle->show();
            handle->raise();
        } else {
            handle->hide();
        }
    }
}

// Hides QWidget::updateGeometry(), which is not virtual, and serves the handles only. Places are
// in page coordinates, each 4 pixels up and left of its point on the edge: an item at (16, 24)
// sized 80 by 40 gives x 12, 52 and 92 and y 20, 40 and 60. The list runs clockwise from the top
// left corner.
void CTEPageItem::updateGeometry()
{
    const int x = this->x();
    const int y = this->y();
    const int w = width();
    const int h = height();
    const int left = x - 4;
    const int centreX = x + w / 2 - 4;
    const int right = x + w - 4;
    const int top = y - 4;
    const int middleY = y + h / 2 - 4;
    const int bottom = y + h - 4;
    const QPoint places[8] = {{left, top},      {centreX, top},   {right, top},
                              {right, middleY}, {right, bottom},  {centreX, bottom},
                              {left, bottom},   {left, middleY}};
    for (int i = 0; i < 8; ++i) {
        if (m_handles[i])
            m_handles[i]->move(places[i]);
    }
}

void CTEPageItem::drawItem(QPainter *painter, bool frame, bool fill)
{
    const int w = width();
    const int h = height();
    // The pen set here colours the frame and the text alike; an unselected title keeps the
    // painter's own.
    if (m_selected)
        painter->setPen(QColor(255, 50, 50));
    else if (!m_isTitle)
        painter->setPen(QColor(50, 50, 255));
    if (!m_preview.isNull())
        painter->drawImage(0, 0, m_preview);
    if (frame && m_selected)
        painter->drawRect(0, 0, w - 2, h - 2);

    if (m_isTitle) {
        if (fill)
            painter->fillRect(0, 0, w, h, Qt::white);
        painter->drawText(QRect(QPoint(1, 1), QPoint(w - 2, h - 2)),
                          m_align | Qt::AlignVCenter, m_text);
        return;
    }
    QString text;
    const QRect chip = chipRect(painter->fontMetrics(), &text);
    // Restoring brings back the red or blue pen for the name.
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(220, 220, 255, 200));
    painter->drawRoundedRect(chip, 4, 4, Qt::AbsoluteSize);
    painter->restore();
    painter->drawText(chip, Qt::AlignCenter, text);
}

// Chooses the chip's rectangle and, when text is given, the name as it fits there, which may be
// cut short; the two belong together when drawing.
QRect CTEPageItem::chipRect(const QFontMetrics &metrics, QString *text) const
{
    const int w = width();
    const int h = height();
    const int chipH = qMax(16, metrics.height() + 2);
    const int top = h / 2 - chipH / 2;
    QString shown = m_text;
    int chipW = metrics.horizontalAdvance(shown) + 8;
    const int centred = (w - chipW) / 2;

    if (m_preview.isNull()) {
        if (text)
            *text = shown;
        return QRect(centred, top, chipW, chipH);
    }
    // The sample's own text (its type label "Text", "Category", ...) stays
    // readable: the chip goes where the sample draws nothing in its rows.
    const QVector<bool> ink = inkColumns(m_preview, top, top + chipH - 1);
    QVector<QPair<int, int>> clear; // [from, to) stretches without ink
    for (int x = 0; x < ink.size();) {
        if (ink.at(x)) {
            ++x;
            continue;
        }
        // Ink on columns 20 to 99 of a 200 wide sample leaves [0, 18) and [102, 200): the gap is
        // kept towards ink, but not at the item's edges. A chip 60 wide would be centred at 70,
        // finds no room in the first stretch and lands at 102 in the second.
        const int from = x;
        while (x < ink.size() && !ink.at(x))
            ++x;
        const int start = from == 0 ? 0 : from + kChipGap;
        const int end = x == ink.size() ? x : x - kChipGap;
        if (end > start)
            clear.append({start, end});
    }
    int bestX = -1;
    int bestDistance = 0;
    int widest = -1;
    for (int i = 0; i < clear.size(); ++i) {
        const int from = clear.at(i).first;
        const int to = clear.at(i).second;
        if (widest < 0 || to - from > clear.at(widest).second - clear.at(widest).first)
            widest = i;
        // Skipping short stretches also keeps qBound()'s lower limit from passing its upper one.
        if (to - from < chipW)
            continue;
        // As near the middle as the stretch allows.
        const int x = qBound(from, centred, to - chipW);
        const int distance = qAbs(x - centred);
        if (bestX < 0 || distance < bestDistance) {
            bestX = x;
            bestDistance = distance;
        }
    }
    if (bestX < 0 && widest >= 0) {
        // No stretch takes the whole name: the widest takes it cut short.
        const int room = clear.at(widest).second - clear.at(widest).first;
        const QString cut = metrics.elidedText(shown, Qt::ElideRight, room - 8);
        // An empty cut or a bare ellipsis names nothing, so the whole name then goes to the
        // middle, over the sample.
        if (!cut.isEmpty() && cut != QStringLiteral("\u2026")) {
            shown = cut;
            chipW = metrics.horizontalAdvance(shown) + 8;
            bestX = clear.at(widest).first + (room - chipW) / 2;
        }
    }
    if (bestX < 0)
        bestX = centred; // no room beside the sample at all
    if (text)
        *text = shown;
    return QRect(bestX, top, chipW, chipH);
}

// Hiding the item does not hide its handles, so they are hidden one by one; m_selected survives,
// and showing the item again brings them back only if it is still selected.
void CTEPageItem::setItemShown(bool shown)
{
    if (shown) {
        show();
        if (m_selected) {
            for (CTEPageItemHandle *handle : m_handles) {
                handle->show();
                handle->raise();
            }
        }
        return;
    }
    for (CTEPageItemHandle *handle : m_handles)
        handle->hide();
    hide();
}

void CTEPageItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawItem(&painter, true, false);
}

void CTEPageItem::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Before setType() there is nothing to render; afterwards each new size needs its own picture.
    if (!m_isTitle && m_type >= 0)
        renderPreview();
    updateGeometry();
}
