#ifndef TSITEM_H
#define TSITEM_H

#include "layouts/chipitem.h"

// A chip of the quick cards creator: one field of the collection (its
// position, short title and type code) and two numbers it passes on.
class CTSItem : public CChipItem
{
    Q_OBJECT
public:
    CTSItem(CAppSettings *settings, QWidget *parent);

    int m_fieldIndex;
    int m_value1;
    int m_value2;
    int m_type;

    // Payload: field position, the two numbers, text, type code.
    void writePayload(QDataStream &out) const override;
    bool readPayload(QDataStream &in) override;
};

#endif // TSITEM_H
