/*
 * Creates the chip list inside its scroll area and keeps a pointer of its own type.
 */
#include "reports/wclcontainer.h"

#include "reports/wclcontainerwidget.h"

CWCLContainer::CWCLContainer(CAppSettings *settings, QWidget *parent, bool keep)
    : CChipContainer(new CWCLContainerWidget(settings, keep, nullptr), parent)
{
    m_area = static_cast<CWCLContainerWidget *>(chipArea());
}
