#include "designer/tepageitem.h"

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
    picture.fill(Qt::transparent);
    widget->render(&picture, QPoint(0, 0), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return picture;
}

void CTEPageItem::renderPreview()
{
    if (m_isTitle || !hasSample(m_type) || size().isEmpty()) {
        m_preview = QImage();
        return;
    }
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
    for (CTEPageItemHandle *handle : m_handles) {
        if (selected) {
            handle->show();
            handle->raise();
        } else {
            handle->hide();
        }
    }
}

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
    const int tw = painter->fontMetrics().horizontalAdvance(m_text);
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(220, 220, 255, 200));
    painter->drawRoundedRect(QRect((w - tw) / 2 - 4, h / 2 - 8, tw + 8, 16), 4, 4,
                             Qt::AbsoluteSize);
    painter->restore();
    painter->drawText(QRect(QPoint(1, 1), QPoint(w - 2, h - 2)), Qt::AlignHCenter | Qt::AlignVCenter,
                      m_text);
}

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
    if (!m_isTitle && m_type >= 0)
        renderPreview();
    updateGeometry();
}
