#ifndef WCLITEM_H
#define WCLITEM_H

#include "widgets/fieldchipitem.h"

// A chip of the report wizard's field lists (150 x 22).
class CWCLItem : public CFieldChipItem
{
    Q_OBJECT
public:
    CWCLItem(CAppSettings *settings, QWidget *parent) : CFieldChipItem(settings, parent) {}
};

#endif // WCLITEM_H
