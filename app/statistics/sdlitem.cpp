/*
 * Carries the properties of one statistic item on a chip and converts them between three forms:
 * the itemStats of a setting, a byte stream and the painted picture. setItem() and item() mirror
 * each other, as do writePayload() and readPayload(). A property added to one side of a pair has
 * to be added to the other, in the stream at the same place.
 */
#include "statistics/sdlitem.h"

#include <QDataStream>
#include <QPainter>

#include "settings/appsettings.h"
#include "settings/appstyle.h"

CSDLItem::CSDLItem(CAppSettings *settings, QWidget *parent)
    : CChipItem(settings, parent),
      m_type(0),
      m_kind(-1),
      m_carried1(0),
      m_carried2(0),
      m_colour(0),
      m_width(0),
      m_style(0),
      m_sort(0),
      m_format(0)
{
    m_timerOnlyWhileMoving = true;
}

// The two carried integers are not part of itemStats, so they keep their values here and item()
// drops them.
void CSDLItem::setItem(const itemStats &item)
{
    m_text = item.name;
    m_kind = item.kind;
    m_type = item.type;
    m_colour = item.colour;
    m_dataField = item.dataField;
    m_width = item.width;
    m_sourceField = item.sourceField;
    m_quantityField = item.quantityField;
    m_format = item.format;
    m_script = item.script;
    m_style = item.style;
    m_sort = item.sort;
}

itemStats CSDLItem::item() const
{
    itemStats item;
    item.name = m_text;
    item.kind = m_kind;
    item.type = m_type;
    item.colour = m_colour;
    item.dataField = m_dataField;
    item.width = m_width;
    item.sourceField = m_sourceField;
    item.quantityField = m_quantityField;
    item.format = m_format;
    item.script = m_script;
    item.style = m_style;
    item.sort = m_sort;
    return item;
}

// Integers go out as qint32, which fixes their size in the stream for the reading side.
void CSDLItem::writePayload(QDataStream &out) const
{
    out << qint32(m_kind) << qint32(m_carried1) << qint32(m_carried2) << m_text << qint32(m_type)
        << qint32(m_colour) << m_dataField << qint32(m_width) << m_sourceField << m_quantityField
        << qint32(m_format) << m_script << qint32(m_style) << qint32(m_sort);
}

// The members are overwritten before the check, so after a false return the chip holds whatever
// was read and must not be used. A kind of 14 passes, 15 and -1 do not.
bool CSDLItem::readPayload(QDataStream &in)
{
    qint32 kind = -1, carried1 = 0, carried2 = 0, type = 0, colour = 0, width = 0, format = 0,
           style = 0, sort = 0;
    in >> kind >> carried1 >> carried2 >> m_text >> type >> colour >> m_dataField >> width
        >> m_sourceField >> m_quantityField >> format >> m_script >> style >> sort;
    m_kind = kind;
    m_carried1 = carried1;
    m_carried2 = carried2;
    m_type = type;
    m_colour = colour;
    m_width = width;
    m_format = format;
    m_style = style;
    m_sort = sort;
    // The kind indexes the icons: a payload with another kind is refused.
    return in.status() == QDataStream::Ok && m_kind >= 0 && m_kind < 15;
}

QPixmap CSDLItem::chipPicture() const
{
    if (m_settings && m_settings->style)
        return m_settings->style->bigChipPixmap;
    return QPixmap();
}

void CSDLItem::drawItem(QPainter *painter, bool background)
{
    painter->setPen(m_selected ? kSelectedColor : kNormalColor);
    if (background)
        painter->drawPixmap(0, 0, chipPicture());
    // A 150 x 44 chip leaves 100 x 39 pixels for the name, to the right of the icon drawn at 5, 5.
    painter->drawText(QRect(42, 1, width() - 50, height() - 5), Qt::AlignLeft | Qt::AlignVCenter,
                      m_text);
    if (m_settings && m_settings->style && m_kind >= 0
        && m_kind < m_settings->style->statisticIcons.size())
        painter->drawPixmap(5, 5, m_settings->style->statisticIcons.at(m_kind));
}
