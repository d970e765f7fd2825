#ifndef ITEMTABLEMODEL_H
#define ITEMTABLEMODEL_H

#include <QAbstractTableModel>
#include <QHash>
#include <QVariant>
#include <QVector>

#include <memory>

#include "collection/datafile.h"
#include "platform/pooltask.h"

// The rows of the item list, read straight from the collection: each row is
// an item position (with the item's line number, which identifies the item
// while positions shift under deletions), and a cell's text and sort value
// are made when a view asks for them. No cell is stored, so a hidden column
// costs nothing and a list of 100,000 items holds two numbers per row.
//
// Roles as the item table's cells carry them: display text, text alignment
// (from the field's list alignment), in column 0 the line number
// (MyTableWidgetItem::kLineRole), the typed sort value (kSortRole) and the
// column's field ID (kFieldIdRole). The horizontal header gives the column
// titles and, in Qt::UserRole, the field position of each column.
//
// Sorting is stable and compares as MyTableWidgetItem does, with each row's
// key made once per sort; a long list's keys and sort are worked out in
// parts on several threads at once.
class CItemTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CItemTableModel(CDataFile *dataFile, QObject *parent = nullptr);
    ~CItemTableModel() override;

    // Replaces the whole list: the columns, and the items listed (positions
    // into the collection's items, in this order).
    void setContent(const QVector<CDataFile::snames> &columns, const QVector<int> &positions,
                    bool reverseAuthorNames);
    // Whether the list shows these columns (with this author-name order).
    bool hasColumns(const QVector<CDataFile::snames> &columns, bool reverseAuthorNames) const;
    // The rows are in the order of this column and direction already: the
    // next sort asked for exactly that changes nothing. Any other sort or
    // change of the rows forgets it.
    void keepOrderForNextSort(int column, Qt::SortOrder order);
    // The rows stand for the collection's items in collection order, of
    // which the first `run` rows may be in the order of this column and
    // direction already: the next sort orders the rows as a sort of them in
    // collection order would (equal rows by their item positions), and only
    // sorts the rest and merges it in when the run is in that order. Any
    // change of the rows forgets it.
    void sortByPositionNext(int column, Qt::SortOrder order, int run);
    // Works out the order the next sort(column, order) gives on a worker
    // thread while this thread's event loop runs (paints and timers; input
    // waits), so that the window goes on answering; that sort then only
    // applies it. False when there is nothing
    // to sort or the rows or hints changed meanwhile (the sort then works the
    // order out itself). The caller keeps the collection unchanged until it
    // returns (the worker reads it).
    bool prepareSortOffThread(int column, Qt::SortOrder order);
    // Starts working out on the pool, from now on, the order of a list of
    // every item of the collection in collection order by this column:
    // when a list of exactly those items is then filled and
    // prepareSortOffThread asked for that column's sort, it takes this
    // order instead of sorting (a collection just opened is sorted while
    // the window is made ready for it). Whatever is not taken is dropped by
    // that preparation or dropSortAhead, which wait for the work to end.
    // The caller keeps the collection unchanged until then.
    void sortAhead(const CDataFile::snames &column, Qt::SortOrder order, bool reverseAuthorNames);
    void dropSortAhead();
    // The threads a sort of a long list works on at once (0: one fewer than
    // the processors this process may use; a sort uses at most four, and
    // one for every 4,096 rows). For tests.
    static void setSortThreads(int threads);
    // Empties the list (no rows, no columns).
    void clearContent();
    void setDataFile(CDataFile *dataFile)
    {
        dropSortAhead();
        m_dataFile = dataFile;
    }

    // The item position shown in a row (checked against the row's line number,
    // found again when the items moved); -1 when the row's item is gone.
    int itemPosition(int row) const;
    // itemPosition of every row (-1 for a row whose item is gone), checked
    // in one pass over the items.
    QVector<int> rowPositions() const;
    // The line number a row stands for; false for no such row. Without
    // columns (no cells) rows stand for no item.
    bool lineAt(int row, int &lineNo) const;
    // The first row standing for this line number; -1 for none.
    int rowOfLine(int lineNo) const;
    // Makes a row show an item (its cells change with it).
    void setRowItem(int row, int position);
    // Tells the views that a row's item changed.
    void rowChanged(int row);
    // The field position of a column (-1 for none).
    int columnField(int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The text alignment of a field's list alignment code (0 left, 1 centred,
    // 2 right); invalid for other codes.
    static QVariant alignmentFor(int code);

private:
    // What a sort reads, taken on the window's thread: with it the order can
    // be worked out on any thread.
    struct SortJob
    {
        const CDataFile *data = nullptr;
        QVector<CDataFile::slinedata *> items;
        QVector<int> positions; // per row
        CDataFile::snames column;
        bool reverseAuthorNames = false;
        QVector<int> ties; // per row: equal keys keep the order of these
        bool descending = false;
        int run = 0; // rows at the front already in order
    };
    SortJob sortJob(int column, Qt::SortOrder order) const;
    // Whether two jobs give one order.
    static bool sameJob(const SortJob &a, const SortJob &b);
    // The rows in sorted order.
    static QVector<int> sortedRows(const SortJob &job);

    const CDataFile::slinedata *itemAt(int row) const;
    // Notes every item's position by line number again.
    void resolvePositions() const;
    void forgetOrderHints();
    // The rows in the order of the item positions given per row.
    static QVector<int> rowsByPosition(const QVector<int> &positions, int items);

    CDataFile *m_dataFile; // not owned
    QVector<CDataFile::snames> m_columns;
    QVector<QVariant> m_alignments;
    mutable QVector<int> m_positions; // per row
    QVector<int> m_lines;             // per row
    bool m_reverseAuthorNames = false;
    int m_orderedColumn = -1; // see keepOrderForNextSort
    Qt::SortOrder m_orderedDirection = Qt::AscendingOrder;
    int m_runColumn = -1; // see sortByPositionNext
    Qt::SortOrder m_runDirection = Qt::AscendingOrder;
    int m_run = 0;
    QVector<int> m_prepared; // see prepareSortOffThread
    int m_preparedColumn = -1;
    Qt::SortOrder m_preparedDirection = Qt::AscendingOrder;
    int m_hintChanges = 0; // counts changes of the rows and hints
    // A sort begun by sortAhead: the job, the order it gives and its work.
    struct SAhead
    {
        SortJob job;
        QVector<int> rows;
        CPoolTask task;
    };
    std::unique_ptr<SAhead> m_ahead;
};

#endif // ITEMTABLEMODEL_H
