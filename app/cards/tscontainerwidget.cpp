/*
 * Stores the creator's chips in m_items, whose order decides the order of the fields on the card,
 * and supplies the base class with chips of the matching type through createItem.
 */
#include "cards/tscontainerwidget.h"

#include "cards/tsitem.h"

CTSContainerWidget::CTSContainerWidget(CAppSettings *settings, bool keep, QWidget *parent)
    : CChipContainerWidget(settings, 24, 150, 22, parent)
{
    m_keep = keep;
    m_reportDrops = true;
}

QList<CTSItem *> CTSContainerWidget::tsItems() const
{
    QList<CTSItem *> items;
    for (CChipItem *item : m_items) {
        // Entries that are not a CTSItem give null here and are skipped.
        if (CTSItem *chip = qobject_cast<CTSItem *>(item))
            items.append(chip);
    }
    return items;
}

CTSItem *CTSContainerWidget::appendChip(int fieldIndex, const QString &text, int type, bool pool)
{
    CTSItem *chip = new CTSItem(m_settings, this);
    chip->m_fieldIndex = fieldIndex;
    chip->m_text = text;
    chip->m_value1 = 0;
    chip->m_value2 = 1;
    chip->m_type = type;
    chip->m_pool = pool;
    chip->resize(m_chipWidth, m_chipHeight);
    // A child added to an already visible parent stays hidden until shown.
    chip->show();
    m_items.append(chip);
    return chip;
}

CChipItem *CTSContainerWidget::createItem()
{
    return new CTSItem(m_settings, this);
}
