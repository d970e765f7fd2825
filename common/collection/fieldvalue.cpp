/*
 * Puts the three larger records into heap boxes and maps a field's type code to the kind of value
 * it holds. Several codes share a kind: 16 gives Integer and 8 gives Text, while 5 reaches the
 * default, Null.
 */
#include "collection/fieldvalue.h"

CFieldValue::CFieldValue(const SDTIcon &v) : m_v(std::in_place_type<Box<SDTIcon>>, v) {}

CFieldValue::CFieldValue(const SDTFormula &v) : m_v(std::in_place_type<Box<SDTFormula>>, v) {}

CFieldValue::CFieldValue(const SDTLocation &v) : m_v(std::in_place_type<Box<SDTLocation>>, v) {}

CFieldValue::Kind CFieldValue::kindOfType(int type)
{
    switch (type) {
    case 0:
        return Number;
    case 1:
    case 2:
    case 10:
    case 12:
    case 16:
        return Integer;
    case 3:
    case 4:
    case 7:
    case 8:
        return Text;
    case 6:
        return ImageList;
    case 9:
        return CategorySet;
    case 11:
        return Icon;
    case 13:
        return StringList;
    case 14:
        return Formula;
    case 15:
        return Location;
    default:
        return Null;
    }
}
