#ifndef DATATYPE_H
#define DATATYPE_H

#include <QString>

// One field that a parser declares, and one row of a parser mapping.
struct dataType
{
    // 0 number, 1 rating, 2 text, 3 picture, 4 text list, 5 category,
    // 7 date, -1 unknown.
    int type = -1;
    QString idName;   // the collection field proposed or chosen for it
    QString name;     // the label under which the parser reports the value
    bool isHide = false;
};

#endif // DATATYPE_H
