#ifndef BROWSEFIXTURE_H
#define BROWSEFIXTURE_H

#include <memory>

#include <QList>
#include <QString>
#include <QStringList>

class CDataFile;
class CVuzerized;
class PK;
class QTreeView;

// "All (n)" then one "Node (c): leaf, leaf" line per value node of a
// category tree, read through the view's model as the view shows them.
QStringList pkTreeLines(const QTreeView *tree);

// A small collection for the item browser's tests, in field order:
//   0 title (String)      1 thumb (Icon)        2 authors (Authors)
//   3 year (Integer)      4 tags (Tags: Fiction, Science Fiction, Poetry)
//   5 rating (Rating)     6 kind (Category)     7 date (Date)
//   8 price (Number, currency)                  9 place (Location)
//  10 time (Time)        11 calc (Formula)     12 pics (Image List)
//  13 notes (Text, not a list column)
// Every field but notes is a list column at position index + 1, 90 pixels
// wide.
struct sBrowseItem
{
    QString title;
    int year = 2000;
    QList<int> tags;
    QStringList authors;
    int rating = 0;
    QString kind = QString("");
};

// Five small items over the Tags values 0 Fiction, 1 Science Fiction and
// 2 Poetry; kind is the Category field. pkTagLibraryTitles() lists their
// titles in order.
QList<sBrowseItem> pkTagLibrary();
QStringList pkTagLibraryTitles();

// Fills data (an empty collection object) with the fields above and the
// items, and names a file so that it counts as open; the list columns are
// made (genLocalData).
void pkBuildBrowseCollection(CDataFile *data, const QList<sBrowseItem> &items,
                             const QString &folder = QStringLiteral("/tmp/browse"));

// Items that have only a title.
QList<sBrowseItem> pkTitledItems(const QStringList &titles);
// Builds the items into the window's collection as a freshly opened one
// (not modified) and fills the list and the commands' states.
void pkLoadBrowseItems(CVuzerized *controller, const QList<sBrowseItem> &items);

// The main window with its start-up timer and status animation stopped;
// the choosers and boxes must already be scripted by the caller.
PK *pkMakeBrowseWindow();
// That window at 1000 x 700, shown; null when the window system did not
// expose it within the event ceiling.
std::unique_ptr<PK> pkShowBrowseWindow();

// The display texts of one table column (logical index), row by row.
QStringList pkColumnTexts(const CVuzerized *controller, int column);
// The logical column of a field ID; -1 when no column has it.
int pkColumnOf(const CVuzerized *controller, const QString &fieldId);

#endif // BROWSEFIXTURE_H
