#ifndef TEXTCOLLECTION_H
#define TEXTCOLLECTION_H

#include <QString>

#include "collection/datafile.h"

// Fills data with fields String fields "f0".."f<fields-1>" and items items
// whose values are short texts naming the item and the field.
inline void fillTextCollection(CDataFile &data, int fields, int items)
{
    for (int f = 0; f < fields; ++f) {
        CDataFile::sdtype field;
        field.type = CDataFile::DT_STRING;
        field.title = QString("Field %1").arg(f);
        field.fieldId = QString("f%1").arg(f);
        data.doc.fields.append(field);
    }
    for (int i = 0; i < items; ++i) {
        auto *item = new CDataFile::slinedata;
        data.construcDataLine(item);
        for (int f = 0; f < fields; ++f)
            item->values[f] = CFieldValue(QString("Item %1, value %2 & more text").arg(i).arg(f));
        item->lineNo = i;
        data.doc.items.append(item);
    }
}

#endif // TEXTCOLLECTION_H
