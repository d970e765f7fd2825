#ifndef SCRIPTSTRUCT_H
#define SCRIPTSTRUCT_H

#include <QList>
#include <QString>
#include <QStringList>

// One section of a parser bundle: its name and its scripts; a script's number
// is its position.
struct scrLangLevel
{
    QString name;
    QStringList scripts;
};

// One loaded parser bundle. The empty record (no sections) means that no
// bundle is available; every reader failure gives it.
struct scriptStruct
{
    QString bundleKind;
    QString bundleVersion;
    QString fileName;           // the folder entry it was read from, as listed
    QList<scrLangLevel> sections;
};

#endif // SCRIPTSTRUCT_H
