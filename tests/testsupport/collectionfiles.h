#ifndef COLLECTIONFILES_H
#define COLLECTIONFILES_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "collection/datafile.h"

// Collection files and plain files on disk for the tests of opening, saving,
// backups and the choosers.

// The text field "title", titled "Title"; the rest as a new field has it.
CDataFile::sdtype titleField();
// Gives the default-values item its value holders and appends `items` items
// with empty values for the fields data has.
void addItems(CDataFile &data, int items);
// Fills data with one text field "title" (titled "Title") and `items` items
// named "Item 0", "Item 1", ...; the collection's title and identity as given.
void fillTitleCollection(CDataFile &data, const QString &title, const QString &identity, int items);
// Writes data to path with the program's writer, creating the folder first.
bool saveCollection(CDataFile &data, const QString &path);
// fillTitleCollection and saveCollection in one.
bool writeTitleCollection(const QString &path, const QString &title, const QString &identity,
                          int items);
// Reads the collection file at path into data (no passwords); true when it loaded.
bool loadCollection(CDataFile &data, const QString &path);
// The title stored in the collection file at path; empty when it cannot be read.
QString titleOf(const QString &path);

// The bytes the program's writer would save data as (no clean-up).
QByteArray savedBytes(CDataFile *data);

// Writes bytes to path, creating the folder first.
bool writeFile(const QString &path, const QByteArray &bytes);
// The file's bytes; empty when it cannot be read.
QByteArray readFile(const QString &path);

// Every file below folder (hidden ones too), relative to it, sorted.
QStringList fileTree(const QString &folder);

// "title: text" of every message box asked so far.
QStringList askedTexts();

#endif // COLLECTIONFILES_H
