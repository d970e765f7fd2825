#ifndef FIELDCHIPITEM_H
#define FIELDCHIPITEM_H

#include "widgets/chipitem.h"

// A chip that stands for one field of the collection (its position, short
// title and type code) with two numbers the lists carry along. The report
// wizard's and the quick cards creator's chips are of this kind; each
// family keeps its own class, so lists take chips of their own family only.
class CFieldChipItem : public CChipItem
{
    Q_OBJECT
public:
    CFieldChipItem(CAppSettings *settings, QWidget *parent);

    int m_fieldIndex; // position in the collection's field definitions
    int m_value1;
    int m_value2;
    int m_type;       // the field's type code

    // Payload: field position, value 1, value 2 (32-bit ints), text, type code.
    void writePayload(QDataStream &out) const override;
    bool readPayload(QDataStream &in) override;
};

#endif // FIELDCHIPITEM_H
