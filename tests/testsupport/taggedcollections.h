#ifndef TAGGEDCOLLECTIONS_H
#define TAGGEDCOLLECTIONS_H

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// Collections whose pictures say whose they are: the tests of putting one
// collection in another's place, where the pictures of both share numbers
// and differ in content, so that a picture of the wrong collection shows.
// The collections have the fields of CItemCommandsFixture; item n (from 1)
// names one picture, whose bytes are taggedPictureBytes(tag, n).

// The bytes of picture n of a collection tagged tag.
QByteArray taggedPictureBytes(const QString &tag, int n);

// Writes file with title and identity and items items naming pictures 1 to
// items, and those pictures into its picture folder. With defaultPicture
// the default values name picture items + 1 too (what a template takes).
// False when anything could not be written.
bool writeTaggedCollection(const QString &file, const QString &title, const QString &identity, int items,
                           const QString &tag, bool defaultPicture = false);

// Why file is not the whole collection expected (the title, the item
// count, and item n's picture in its picture folder with the bytes of
// picture n of tag); empty when it is.
QString taggedCollectionFault(const QString &file, const QString &title, int items, const QString &tag);

// Every file below folder with its bytes (hidden ones too), but the lock
// files programs leave beside what they open and the notes of a picture
// folder (".pk…").
QMap<QString, QByteArray> pkFilesBelow(const QString &folder);

// The hidden names below folder that are neither lock files nor the notes
// of a picture folder: what a stopped program left.
QStringList pkHiddenLeftBelow(const QString &folder);

#endif // TAGGEDCOLLECTIONS_H
