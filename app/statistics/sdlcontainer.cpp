/*
 * Builds the chip list inside its scroll area and keeps a typed pointer to it.
 */
#include "statistics/sdlcontainer.h"

#include "statistics/sdlcontainerwidget.h"

CSDLContainer::CSDLContainer(CAppSettings *settings, QWidget *parent, bool acceptsDrops)
    : CChipContainer(new CSDLContainerWidget(settings, acceptsDrops, nullptr), parent)
{
    m_area = static_cast<CSDLContainerWidget *>(chipArea());
}
