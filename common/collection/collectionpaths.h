#ifndef COLLECTIONPATHS_H
#define COLLECTIONPATHS_H

#include <QString>
#include <QStringList>

// Where the parts of a collection lie on disk. The collection file
// "F/abc.qvd" keeps its pictures in the folder "F/abc/" beside it; every
// place that needs that folder asks here, so the new-collection command, the
// template copy and the picture store agree on it.
class CCollectionPaths
{
public:
    // The base name of a collection file name: the name without its folder,
    // up to its first "." (as the collection reader and writer name the
    // picture folder).
    static QString baseName(const QString &collectionFile);

    // The picture folder of a collection file: its folder + "/" + baseName +
    // "/". Empty for an empty path.
    static QString pictureFolder(const QString &collectionFile);

    // The name without a final ".qvd" (exact case).
    static QString stripSuffix(const QString &name);

    // A name that can become a new collection's folder, file and picture
    // folder: without a final ".qvd", it is a plain file name (isPlainFileName)
    // and holds no "." (so no hidden name and no second suffix that would give
    // the picture folder another name than the one the file suggests).
    static bool isPlainName(const QString &name);

    // The files beside collectionFile that keep their pictures in its
    // picture folder: "b.qvd", "b.other.qvd", "b.qvd.000" all use "b/". A
    // file of its folder named "<base name>.…" holding ".qvd" is one when
    // its name says so (isCollectionName) or its first bytes start as a
    // collection's ("b.qvd.bak"); a save's work file is none. File names,
    // collectionFile's own among them when it is there.
    static QStringList filesSharingPictures(const QString &collectionFile);
    // A name that is a collection file's by its ending: ".qvd" or ".qvd.000"
    // (a kept previous version).
    static bool isCollectionName(const QString &name);
};

#endif // COLLECTIONPATHS_H
