#ifndef IDNAMEIMG_H
#define IDNAMEIMG_H

#include <QString>

// One picture of a collection: its id in the picture store (the id alone names
// the picture file) and the caption shown with it.
struct idNameImg
{
    int id = -1;
    QString name;

    idNameImg() = default;
    idNameImg(int pictureId, const QString &pictureName) : id(pictureId), name(pictureName) {}
};

#endif // IDNAMEIMG_H
