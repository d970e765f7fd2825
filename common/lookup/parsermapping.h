#ifndef PARSERMAPPING_H
#define PARSERMAPPING_H

#include <QList>
#include <QString>
#include <QVector>

#include "lookup/datatype.h"

class CDataFile;

// The parser mapping of a collection: which field receives each label that a
// parser reports. It is kept as text in the collection's property map
// (entries "type[,]label[,]fieldId" joined by "[#]") and is read on every
// add and every updater row, so reading it never builds a window and never
// starts a script engine, except once per parser change when a parser
// declares its own labels ("NEW_SCRIPT").
class CParserMapping
{
public:
    static QString addKey();      // "parserSetting"
    static QString updaterKey();  // "parserUpdaterSetting"
    static QString propertyKey(bool updater) { return updater ? updaterKey() : addKey(); }

    // The labels used when a parser declares none of its own.
    static QList<dataType> builtInRows();
    // The rows of a stored mapping; entries of another shape are skipped.
    static QList<dataType> parseStored(const QString &text);
    // The stored form of rows, hidden rows included.
    static QString storedForm(const QList<dataType> &rows);
    // The stored rows brought in line with the labels a parser declares:
    // choices survive for labels that keep their type, a label whose type
    // changed falls back to its proposed field, new labels are added.
    static QList<dataType> reconcile(QList<dataType> stored, const QList<dataType> &declared);
    // Hides the rows whose label parserText does not fill (nothing when it is empty).
    static void markHidden(QList<dataType> &rows, const QString &parserText);
    // "PTools.setXxx" for a label, the empty text for a label without a setter.
    static QString callText(const QString &label);
    // The field type codes a row of type rowType may map to.
    static QVector<int> offeredTypes(int rowType);
    // A label that the stored form can hold ("[#]" and "[,]" would cut it apart).
    static bool isStorableLabel(const QString &label);
    // The labels the parser of parserText declares: the built-in ones, or
    // under "NEW_SCRIPT" those of the installed bundle's "Init" script 1.
    static QList<dataType> declaredRows(const QString &parserText);

    // The reconciled mapping of file for parserText. A field ID that the
    // collection lacks, or whose field the row may not map to, becomes empty.
    // The updater's mapping starts as a copy of the add mapping.
    static QList<dataType> load(CDataFile *file, const QString &parserText, bool updater);
    // Writes rows back under the property of updater; the modified flag stays.
    static void store(CDataFile *file, const QList<dataType> &rows, bool updater);
    // fieldId when file has that field and a row of rowType may map to it, else "".
    static QString offeredFieldId(const CDataFile *file, int rowType, const QString &fieldId);

    // Where the bundle is read from under "NEW_SCRIPT" (tests point it
    // elsewhere); empty means the per-user data folder + "/OstrelPK/".
    static void setBundleFolder(const QString &folder);
    static QString bundleFolderPath();
    // How often a bundle's declared labels were read (once per parser change).
    static int bundleReads();
};

#endif // PARSERMAPPING_H
