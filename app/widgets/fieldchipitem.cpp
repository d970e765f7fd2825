/*
 * Writes a field chip to a stream and reads it back in the same order.
 */
#include "widgets/fieldchipitem.h"

#include <QDataStream>

CFieldChipItem::CFieldChipItem(CAppSettings *settings, QWidget *parent)
    : CChipItem(settings, parent), m_fieldIndex(0), m_value1(0), m_value2(0), m_type(0)
{
}

void CFieldChipItem::writePayload(QDataStream &out) const
{
    out << qint32(m_fieldIndex) << qint32(m_value1) << qint32(m_value2) << m_text << qint32(m_type);
}

bool CFieldChipItem::readPayload(QDataStream &in)
{
    qint32 field = 0, value1 = 0, value2 = 0, type = 0;
    in >> field >> value1 >> value2 >> m_text >> type;
    // Taken over even if the stream ran short, so callers must not rely on the chip after a false
    // result.
    m_fieldIndex = field;
    m_value1 = value1;
    m_value2 = value2;
    m_type = type;
    return in.status() == QDataStream::Ok;
}
