#include "collection/fieldvalue.h"

CFieldValue::CFieldValue(const SDTIcon &v) : m_v(std::in_place_type<Box<SDTIcon>>, v) {}

CFieldValue::CFieldValue(const SDTFormula &v) : m_v(std::in_place_type<Box<SDTFormula>>, v) {}

CFieldValue::CFieldValue(const SDTLocation &v) : m_v(std::in_place_type<Box<SDTLocation>>, v) {}
