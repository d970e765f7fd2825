/*
 * Creates the chip list, hands it to the scroll area and keeps a typed pointer.
 */
#include "cards/tscontainer.h"

#include "cards/tscontainerwidget.h"

CTSContainer::CTSContainer(CAppSettings *settings, QWidget *parent, bool keep)
    : CChipContainer(new CTSContainerWidget(settings, keep, nullptr), parent)
{
    m_area = static_cast<CTSContainerWidget *>(chipArea());
}
