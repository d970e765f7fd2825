#ifndef PICTURECOLLECTION_H
#define PICTURECOLLECTION_H

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// Collections with pictures for the tests of several programs with one
// collection or one picture folder: the files on disk and what they name.

// A picture file's name: "img" + the id as 8 hex digits + ".jpg".
QString pictureName(int id);
// The id of such a name.
int pictureIdOf(const QString &name);

// A collection with a title field, a picture list field and a text field:
// item i is titled "Item i" with a text of textSize letters and names
// pictures[i].
void writePictureCollection(const QString &path, int items, int textSize,
                            const QList<QList<int>> &pictures = {});

// What a collection file holds: whether it reads whole, its titles, the
// pictures it names, and those of each item.
struct sRead
{
    bool whole = false;
    QStringList titles;
    QSet<int> pictures;
    QVector<QList<int>> itemPictures;
};
sRead readBack(const QString &path);

// The pictures of ids (as file names in folder) that are missing, sorted.
QStringList missingPictures(const QString &folder, const QSet<int> &ids);

#endif // PICTURECOLLECTION_H
