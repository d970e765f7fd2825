/*
 * Builds a row around one value and turns its button press or box choice into a single signal that
 * carries the row itself, so the receiver knows which row acted.
 */
#include "reports/pwitem.h"

CPWItem::CPWItem(QString label, QString text) : CPWItem(label, int(KindText))
{
    m_text = text;
}

CPWItem::CPWItem(QString label, QColor color) : CPWItem(label, int(KindColor))
{
    m_color = color;
}

CPWItem::CPWItem(QString label, QFont font) : CPWItem(label, int(KindFont))
{
    m_font = font;
}

CPWItem::CPWItem(QString label, int kind)
    : m_align(1), m_kind(kind), m_label(label), m_index(0), m_button(nullptr), m_combo(nullptr)
{
}

void CPWItem::OnItemButton()
{
    emit itemButtonClicked(this);
}

void CPWItem::OnItemCombo(int)
{
    emit itemButtonClicked(this);
}
