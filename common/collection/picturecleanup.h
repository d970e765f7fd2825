#ifndef PICTURECLEANUP_H
#define PICTURECLEANUP_H

#include <QSet>
#include <QString>
#include <QStringList>

#include "collection/datafile.h"

class CFileIdentity;

// The clean-up of a collection's picture folder and thumbnail cache after a
// save: what the collection no longer names is found beside the writer
// (plan) and removed once the saved file is in place (apply), judged by the
// collection files on disk at that moment.
//
// Deleting is the one step that destroys, so it waits. A picture goes only
// when no collection file beside the collection names it (the collection's
// own file, its kept previous version, every other collection sharing the
// folder; none goes while one of them cannot be read), and
// - at once when this very process stored it and no file it saved ever
//   named it, while its name still stands for the file stored (device and
//   inode): no other program can show it;
// - otherwise once the account's note (CUnnamedPictures) has kept its
//   entry for a week and its file has not changed for a week: a program
//   that shows it, a placement that is copying it in, has had that week.
// The files beside the collection are read without following a link and
// without waiting: a pipe or a device under a collection's name is no
// collection; a link under one keeps every picture this time.
class CPictureCleanUp
{
public:
    // What the collection leaves unnamed, found without deleting anything:
    // the collection and the folders are only read, so this may run on a
    // worker beside the writer of the same collection. ownName is the
    // collection's own file (by default its ownFileName()); readAhead the
    // collection files (the one the save replaces) read now, where
    // pictures are left unnamed, so that the clean-up need not read them.
    static CDataFile::sCleanUpPlan plan(const CDataFile &collection, const QString &ownName,
                                        const QStringList &readAhead);
    // Deletes what plan found and the rules above allow, and writes the
    // account's note of what stays. Two saves of collections of one folder
    // run it one at a time (see CCollectionSaveLock).
    static void apply(CDataFile::sCleanUpPlan &plan);

    // The picture ids the collection file at path names; false when it is
    // no collection that can be read whole. identity, when given, is the
    // file as it was read. Opened without following a link or waiting;
    // anything but a plain file is refused (notPlain, when given, tells
    // that case: a pipe, a folder, a device, a link).
    static bool namedBy(const QString &path, QSet<int> &ids, CFileIdentity *identity = nullptr,
                        bool *notPlain = nullptr);
    // The picture ids the collection files sharing collectionFile's
    // picture folder name as they are on disk now (collectionFile itself
    // among them); false when one named as a collection cannot be read.
    static bool namedBeside(const QString &collectionFile, QSet<int> &ids);

    // The picture store notes each picture file it made in this process,
    // once it has its name: one that no saved version named goes at the
    // clean-up while its name still stands for that very file (device,
    // inode, change time).
    static void noteStored(const QString &path);
    // Whether the file now under path is one this process stored.
    static bool storedHere(const QString &path);
};

#endif // PICTURECLEANUP_H
