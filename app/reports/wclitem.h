#ifndef WCLITEM_H
#define WCLITEM_H

#include "layouts/chipitem.h"

// A chip of the report wizard's field lists: one field of the collection
// (its position, short title and type code) and two numbers the lists carry
// along without reading them. Size 150 x 22.
class CWCLItem : public CChipItem
{
    Q_OBJECT
public:
    CWCLItem(CAppSettings *settings, QWidget *parent);

    int m_fieldIndex; // position in the collection's field definitions
    int m_value1;
    int m_value2;
    int m_type;       // the field's type code

    // Payload: field position, value 1, value 2 (32-bit ints), text, type code.
    void writePayload(QDataStream &out) const override;
    bool readPayload(QDataStream &in) override;
};

#endif // WCLITEM_H
