#ifndef PARSEDCOLLECTION_H
#define PARSEDCOLLECTION_H

#include <QDateTime>
#include <QSize>
#include <QString>

#include <vector>

#include "collection/datafile.h"
#include "collection/storage.h"

// Everything a file holds, read but not yet taken over: the stored document
// in the record the collection keeps it in, and what the reader learns
// besides. The record's run-time members (nextLineNo, tagFilterOn,
// refreshAll) stay unused; the items and the default-values item are owned
// until taken over.
struct CParsedCollection : CDataFile::sdoc
{
    int version = 0;
    int fieldCount = 0;
    QSize storedPictureSize = QSize(-1, -1); // as read, for the picture store
    bool hideEmptyFields = false;

    // Where the file was read from, and what the check of its picture and
    // cache folders needs: whether it is to run, and the items' pictures
    // when they were noted (in parts, each part's items ascending).
    QString folderPath;
    QString fileName;
    QString imageFolder;
    QString thumbFolder;
    QDateTime loadTime;
    bool checkFolders = false;
    std::vector<std::vector<CStorage::NotedPicture>> notedPictures;
    // The highest picture id the items name (0 when none is above 0), when
    // the read noted it; -1 when it did not.
    int itemsHighestPictureId = -1;
    // Whether the read gave the items their line numbers 1, 2, ... already.
    bool itemsNumbered = false;

    // What a file that leaves them out stands for. The reserved text is an
    // empty text, not a missing one: the two are stored differently.
    CParsedCollection()
    {
        statsVersion = QStringLiteral("0");
        reservedText = QString(QLatin1String(""));
        defaultLine = new CDataFile::slinedata;
    }
    CParsedCollection(const CParsedCollection &) = delete;
    CParsedCollection &operator=(const CParsedCollection &) = delete;
    ~CParsedCollection()
    {
        qDeleteAll(items);
        delete defaultLine;
    }
};

#endif // PARSEDCOLLECTION_H
