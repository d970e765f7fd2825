#ifndef SDLCONTAINER_H
#define SDLCONTAINER_H

#include "widgets/chipcontainer.h"

class CAppSettings;
class CSDLContainerWidget;

// The scroll area of one chip list of the statistic manager; relays the
// list's signalRel() as signalPress().
class CSDLContainer : public CChipContainer
{
    Q_OBJECT
public:
    CSDLContainer(CAppSettings *settings, QWidget *parent, bool acceptsDrops);

    CSDLContainerWidget *m_area; // the chip list, owned by the scroll area
};

#endif // SDLCONTAINER_H
