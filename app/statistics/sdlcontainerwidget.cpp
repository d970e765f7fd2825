/*
 * Makes the chips of one list and hands them back in list order.
 */
#include "statistics/sdlcontainerwidget.h"

#include "statistics/sdlitem.h"

CSDLContainerWidget::CSDLContainerWidget(CAppSettings *settings, bool acceptsDrops, QWidget *parent)
    : CChipContainerWidget(settings, 48, 150, 44, parent)
{
    m_acceptDrag = acceptsDrops;
    m_reportDrops = true;
}

// Null entries and chips of another class fail the cast and are left out.
QList<CSDLItem *> CSDLContainerWidget::sdlItems() const
{
    QList<CSDLItem *> items;
    for (CChipItem *item : m_items) {
        if (CSDLItem *chip = qobject_cast<CSDLItem *>(item))
            items.append(chip);
    }
    return items;
}

// The caller appends the chip to m_items; until then sdlItems() does not find it.
CSDLItem *CSDLContainerWidget::newChip()
{
    CSDLItem *chip = new CSDLItem(m_settings, this);
    chip->resize(m_chipWidth, m_chipHeight);
    chip->show();
    connect(chip, &CChipItem::itemSel, this, &CChipContainerWidget::OnItemSel);
    return chip;
}

CChipItem *CSDLContainerWidget::createItem()
{
    return new CSDLItem(m_settings, this);
}
