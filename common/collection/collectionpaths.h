#ifndef COLLECTIONPATHS_H
#define COLLECTIONPATHS_H

#include <QString>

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
};

#endif // COLLECTIONPATHS_H
