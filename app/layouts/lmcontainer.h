#ifndef LMCONTAINER_H
#define LMCONTAINER_H

#include "widgets/chipcontainer.h"

class CAppSettings;
class CLMContainerWidget;

// The scroll area of one layout-manager zone; relays signalDroped().
class CLMContainer : public CChipContainer
{
    Q_OBJECT
public:
    CLMContainer(CAppSettings *settings, QWidget *parent);

    CLMContainerWidget *m_area; // the zone's chip list, owned by the scroll area
};

#endif // LMCONTAINER_H
