#ifndef PREDEFINEDFIELDS_H
#define PREDEFINEDFIELDS_H

#include <QVector>

#include "collection/datafile.h"

// The ready-made book fields that the field definition dialog offers under
// "Predefined", in the order shown. Their value lists are the standard
// collection's lists, except that "stat" adds "Sold" and "subj" holds
// "History" a second time (between "Geography" and "Linguistics").
QVector<CDataFile::sdtype> predefinedFields();

#endif // PREDEFINEDFIELDS_H
