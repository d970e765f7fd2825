/*
 * Adapts the generic chip list to layout chips: it sets the sizes, creates CLMItem objects for the
 * base class and returns them typed.
 */
#include "layouts/lmcontainerwidget.h"

#include "layouts/lmitem.h"

CLMContainerWidget::CLMContainerWidget(CAppSettings *settings, QWidget *parent)
    : CChipContainerWidget(settings, 24, 150, 22, parent)
{
    m_reportDragEnd = true;
}

QList<CLMItem *> CLMContainerWidget::lmItems() const
{
    QList<CLMItem *> items;
    for (CChipItem *item : m_items) {
        // Entries of another type fail the cast and are skipped.
        if (CLMItem *chip = qobject_cast<CLMItem *>(item))
            items.append(chip);
    }
    return items;
}

CChipItem *CLMContainerWidget::createItem()
{
    return new CLMItem(m_settings, this);
}
