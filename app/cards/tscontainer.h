#ifndef TSCONTAINER_H
#define TSCONTAINER_H

#include "widgets/chipcontainer.h"

class CAppSettings;
class CTSContainerWidget;

// The scroll area of one chip list of the quick cards creator; relays the
// list's signalRel() as signalPress().
class CTSContainer : public CChipContainer
{
    Q_OBJECT
public:
    CTSContainer(CAppSettings *settings, QWidget *parent, bool keep);

    CTSContainerWidget *m_area; // the chip list, owned by the scroll area
};

#endif // TSCONTAINER_H
