/*
 * Builds a zone's scroll area around a new CLMContainerWidget and keeps a typed pointer to it.
 */
#include "layouts/lmcontainer.h"

#include "layouts/lmcontainerwidget.h"

CLMContainer::CLMContainer(CAppSettings *settings, QWidget *parent)
    : CChipContainer(new CLMContainerWidget(settings, nullptr), parent)
{
    m_area = static_cast<CLMContainerWidget *>(chipArea());
}
