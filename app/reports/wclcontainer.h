#ifndef WCLCONTAINER_H
#define WCLCONTAINER_H

#include "widgets/chipcontainer.h"

class CAppSettings;
class CWCLContainerWidget;

// The scroll area of one field list of the report wizard.
class CWCLContainer : public CChipContainer
{
    Q_OBJECT
public:
    CWCLContainer(CAppSettings *settings, QWidget *parent, bool keep);

    CWCLContainerWidget *m_area; // the chip list, owned by the scroll area
};

#endif // WCLCONTAINER_H
