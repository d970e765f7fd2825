#ifndef TSITEM_H
#define TSITEM_H

#include "widgets/fieldchipitem.h"

// A chip of the quick cards creator.
class CTSItem : public CFieldChipItem
{
    Q_OBJECT
public:
    CTSItem(CAppSettings *settings, QWidget *parent) : CFieldChipItem(settings, parent) {}
};

#endif // TSITEM_H
