/*
 * Carries one field placement with its settings and streams it in a fixed order, so a chip can be
 * rebuilt from its payload.
 */
#include "layouts/lmitem.h"

#include <QDataStream>

CLMItem::CLMItem(CAppSettings *settings, QWidget *parent)
    : CChipItem(settings, parent),
      m_fieldIndex(-1),
      m_spare(0),
      m_titleVisible(true),
      m_valueVisible(true),
      m_carried(0)
{
}

void CLMItem::writePayload(QDataStream &out) const
{
    // Order and 32-bit widths must match readPayload, as the stream names no fields.
    out << qint32(m_fieldIndex) << qint32(m_spare) << qint32(m_carried) << m_text << m_titleFont
        << m_valueFont << m_titleColor << m_titleVisible << m_valueVisible << m_separator
        << m_valueColor << m_alignment << m_picturePos;
}

bool CLMItem::readPayload(QDataStream &in)
{
    qint32 field = -1;
    qint32 spare = 0;
    qint32 carried = 0;
    in >> field >> spare >> carried >> m_text >> m_titleFont >> m_valueFont >> m_titleColor
        >> m_titleVisible >> m_valueVisible >> m_separator >> m_valueColor >> m_alignment
        >> m_picturePos;
    m_fieldIndex = field;
    m_spare = spare;
    m_carried = carried;
    // Checked once, after the members were assigned: on false the chip may be partly overwritten
    // and must not be used.
    return in.status() == QDataStream::Ok;
}
