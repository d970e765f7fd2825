#ifndef CELLTEXT_H
#define CELLTEXT_H

#include <QString>
#include <QStringList>
#include <QVariant>

#include "collection/datafile.h"

// How an item's value reads in a list column: the display text and the
// typed value the column sorts by.
class CCellText
{
public:
    static void cellContent(const CDataFile &data, const CDataFile::slinedata *item,
                            const CDataFile::snames &column, bool reverseAuthorNames,
                            QString &text, QVariant &sortValue);
    // The typed value alone, without making the shown text where it is not
    // part of it (sorting many rows).
    static QVariant sortValue(const CDataFile &data, const CDataFile::slinedata *item,
                              const CDataFile::snames &column);
    // The text sortValue holds when it is the item's own text as stored
    // (text and category columns; an empty text for an item that holds
    // none), without copying it; null for other columns, and for an item or
    // field that shows an empty cell.
    static const QString *sortText(const CDataFile &data, const CDataFile::slinedata *item,
                                   const CDataFile::snames &column);
    // Whether a sort value compares on its own; otherwise rows compare by
    // their shown texts.
    static bool sortsWithoutText(const QVariant &sortValue);
    // "First Middle Last" shown as "Last First Middle" when reverse is set.
    static QString authorsText(const QStringList &names, bool reverse);
    // The sort key of an Authors cell: the first author's last name first.
    static QString authorsSortKey(const QStringList &names);

private:
    static void content(const CDataFile &data, const CDataFile::slinedata *item,
                        const CDataFile::snames &column, bool reverseAuthorNames,
                        QString *shownText, QVariant &sortValue);
};

#endif
