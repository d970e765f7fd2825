/*
 * Holds one field list's chips, which enter through appendChip() or are made by createItem(), and
 * returns them in display order.
 */
#include "reports/wclcontainerwidget.h"

#include "reports/wclitem.h"

CWCLContainerWidget::CWCLContainerWidget(CAppSettings *settings, bool keep, QWidget *parent)
    : CChipContainerWidget(settings, 24, 150, 22, parent)
{
    m_keep = keep;
}

QList<CWCLItem *> CWCLContainerWidget::wclItems() const
{
    QList<CWCLItem *> items;
    for (CChipItem *item : m_items) {
        // An entry of another type, such as the gap, casts to null and is skipped.
        if (CWCLItem *chip = qobject_cast<CWCLItem *>(item))
            items.append(chip);
    }
    return items;
}

CWCLItem *CWCLContainerWidget::appendChip(int fieldIndex, const QString &text, int type)
{
    CWCLItem *chip = new CWCLItem(m_settings, this);
    chip->m_fieldIndex = fieldIndex;
    chip->m_text = text;
    chip->m_type = type;
    chip->m_value1 = 0;
    chip->m_value2 = 1;
    chip->m_scale = m_chipScale;
    chip->resize(m_chipWidth, m_chipHeight);
    chip->show();
    connect(chip, &CChipItem::itemSel, this, &CChipContainerWidget::OnItemSel);
    m_items.append(chip);
    return chip;
}

CChipItem *CWCLContainerWidget::createItem()
{
    // A bare chip: its field, size and signal connection are not set here, unlike in appendChip().
    return new CWCLItem(m_settings, this);
}
